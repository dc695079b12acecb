// orvane verify RECORD [--key PUBKEY.pem]: is a dispatch record whole, and signed by the key?

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "build_identity.h"
#include "dispatch_recording.h"
#include "files/atomic_file.h"
#include "files/dispatch_record.h"
#include "files/signing_key.h"
#include "options.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

// Checks a dispatch record in two stages: its members and signature, then the recorded computation
// run again. AddVerifyCommand binds the options to a shared VerifyArguments and returns the action
// that calls RunVerify, which stops at the first stage that fails. The replay therefore runs only
// on a record whose check was good.
struct VerifyArguments {
    std::string recordPath;
    std::string keyPath;
    bool noReplay = false;
};

// kExitUsage is for a bad --key alone; an unreadable record, a failed check and a replay that
// fails or differs all give kExitRoute. kExitOk without --no-replay means that the result was
// reproduced as well.
int RunVerify(const VerifyArguments& a) {
    const RecordLimits limits;
    std::string bytes, error;
    // The whole archive is read into memory within the limits; nothing of it is unpacked.
    if (!ReadWholeFile(a.recordPath, &bytes, &error, size_t(limits.maxTotalBytes) + (1u << 20))) {
        Error(error);
        return kExitRoute;
    }
    std::string trustedKey;
    if (!a.keyPath.empty()) {
        // Two failures share this branch: the file cannot be read, which fills error, or it was
        // read but yields no fingerprint, which leaves error empty. The message below picks its
        // wording by that.
        if (!ReadWholeFile(a.keyPath, &trustedKey, &error, 64 * 1024) ||
            PublicKeyFingerprint(trustedKey).empty()) {
            Error("--key: " + (error.empty() ? a.keyPath + " is not a public key in PEM" : error));
            return kExitUsage;
        }
    }
    DispatchRecord record;
    if (!ReadDispatchRecord(bytes, limits, &record, &error)) {
        Error(a.recordPath + ": " + error);
        return kExitRoute;
    }
    // The header is printed before the check, so these lines are what the record says of itself,
    // and they appear even when the check then fails.
    const RecordHeader& h = record.header;
    std::cout << "Record: " << TerminalText(a.recordPath) << "\n"
              << "Command: orvane";
    for (const std::string& argument : h.commandLine)
        std::cout << " " << TerminalText(argument);
    std::cout << "\nNow: " << TerminalText(h.now) << "\n"
              << "Created: " << TerminalText(h.created) << " by orvane "
              << TerminalText(h.version) << " (" << TerminalText(h.buildId) << ")\n"
              << "Signer: " << TerminalText(h.signer.empty() ? "(none given)" : h.signer)
              << "\n";
    // trustedKey is empty when no --key was given. The signature is then checked with the key
    // inside the record, which shows that the record is whole but not who signed it.
    const RecordCheck check = CheckDispatchRecord(record, trustedKey);
    std::cout << "Key: " << check.keyFingerprint
              << (check.keyTrusted ? " (the key given)"
                                   : " (the key the record carries: give --key to know who "
                                     "signed it)")
              << "\n";
    // Lists every problem found, not just the first, and returns before the replay.
    if (!check.ok) {
        for (const std::string& problem : check.problems)
            std::cout << "FAILED " << TerminalText(problem) << "\n";
        return kExitRoute;
    }
    std::cout << "Members: " << record.members.size() - 3
              << " checked against the manifest; signature good\n";
    if (a.noReplay)
        return kExitOk;

    // The computation again, on the record's own inputs and "now", by this build.
    const std::string thisBuild = std::string(ORVANE_VERSION) + " (" + kBuildIdentity + ")";
    // The builds are compared only to word the result. A different build is no failure in itself:
    // if the output is the same, the replay counts as reproduced.
    const std::string recordedBuild = h.version + " (" + h.buildId + ")";
    const ReplayOutcome replay = ReplayRecord(record);
    // A replay that could not run has a reason but no differences, so it is reported apart from
    // one that ran and gave another result.
    if (!replay.ran) {
        std::cout << "FAILED replay: " << TerminalText(replay.why) << "\n";
        return kExitRoute;
    }
    if (replay.reproduced) {
        std::cout << "Replay: reproduced (exit status " << h.exitCode
                  << ", standard output and every file written the same, byte for byte)"
                  << (recordedBuild == thisBuild ? "" : " by orvane " + TerminalText(thisBuild))
                  << "\n";
        return kExitOk;
    }
    for (const std::string& difference : replay.differences)
        std::cout << "DIFFERS " << TerminalText(difference) << "\n";
    std::cout << "Replay: not reproduced";
    // Names both builds when they differ, as a change of program may account for the differences
    // listed above.
    if (recordedBuild != thisBuild)
        std::cout << ": recorded by orvane " << TerminalText(recordedBuild) << ", replayed by orvane "
                  << TerminalText(thisBuild);
    std::cout << "\n";
    return kExitRoute;
}

}  // namespace

// The action shares ownership of the arguments, because the parser writes into them and RunVerify
// reads them only after this function has returned.
std::vector<Command> AddVerifyCommand(CLI::App& program) {
    auto a = std::make_shared<VerifyArguments>();
    CLI::App* parser = program.add_subcommand(
        "verify", "check a dispatch record: every member against its signed manifest, then the computation "
        "run again on its inputs");
    parser->add_option("record", a->recordPath, "the record (.zip)")
        ->required()
        ->check(NonEmpty());
    parser->add_option("--key", a->keyPath, "the signer's public key (from orvane keys export)")
        ->type_name("PUBKEY.pem")
        ->check(NonEmpty());
    parser->add_flag("--no-replay", a->noReplay,
                     "check the members and the signature only, without running the recorded "
                     "computation again");
    return {Command{parser, [a] { return RunVerify(*a); }}};
}

}  // namespace orvane::cli
