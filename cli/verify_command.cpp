// orvane verify RECORD [--key PUBKEY.pem]: is a dispatch record whole, and signed by the key?

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "files/atomic_file.h"
#include "files/dispatch_record.h"
#include "files/signing_key.h"
#include "options.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

struct VerifyArguments {
    std::string recordPath;
    std::string keyPath;
};

// A bad --key ends with kExitUsage before the record is parsed or anything is printed, while an
// unreadable, malformed or failing record ends with kExitRoute.
int RunVerify(const VerifyArguments& a) {
    // These limits bound both steps: the read stops at maxTotalBytes plus 1 MiB, and
    // ReadDispatchRecord gets the same object.
    const RecordLimits limits;
    std::string bytes, error;
    // The whole archive is read into memory within the limits; nothing of it is unpacked.
    if (!ReadWholeFile(a.recordPath, &bytes, &error, size_t(limits.maxTotalBytes) + (1u << 20))) {
        Error(error);
        return kExitRoute;
    }
    // Stays empty without --key, and CheckDispatchRecord is then called with the empty string.
    std::string trustedKey;
    if (!a.keyPath.empty()) {
        if (!ReadWholeFile(a.keyPath, &trustedKey, &error, 64 * 1024) ||
            PublicKeyFingerprint(trustedKey).empty()) {
            // A failed read reports through error; a file that reads but yields no fingerprint
            // leaves it empty, so the PEM message is used instead.
            Error("--key: " + (error.empty() ? a.keyPath + " is not a public key in PEM" : error));
            return kExitUsage;
        }
    }
    DispatchRecord record;
    if (!ReadDispatchRecord(bytes, limits, &record, &error)) {
        Error(a.recordPath + ": " + error);
        return kExitRoute;
    }
    const RecordHeader& h = record.header;
    // The header is printed before the check, so these lines also appear for a record that then
    // fails. Its strings come from the record file and go through TerminalText first.
    std::cout << "Record: " << TerminalText(a.recordPath) << "\n"
              << "Command: orvane";
    for (const std::string& argument : h.commandLine)
        std::cout << " " << TerminalText(argument);
    std::cout << "\nNow: " << TerminalText(h.now) << "\n"
              << "Created: " << TerminalText(h.created) << " by orvane "
              << TerminalText(h.version) << " (" << TerminalText(h.buildId) << ")\n"
              << "Signer: " << TerminalText(h.signer.empty() ? "(none given)" : h.signer)
              << "\n";
    const RecordCheck check = CheckDispatchRecord(record, trustedKey);
    std::cout << "Key: " << check.keyFingerprint
              << (check.keyTrusted ? " (the key given)"
                                   : " (the key the record carries: give --key to know who "
                                     "signed it)")
              << "\n";
    if (!check.ok) {
        for (const std::string& problem : check.problems)
            std::cout << "FAILED " << TerminalText(problem) << "\n";
        return kExitRoute;
    }
    std::cout << "Members: " << record.members.size() - 3
              << " checked against the manifest; signature good\n";
    return kExitOk;
}

}  // namespace

std::vector<Command> AddVerifyCommand(CLI::App& program) {
    // Parsing fills these fields after this function has returned, so the struct is shared: the
    // lambda's copy of the pointer keeps alive the strings the options are bound to.
    auto a = std::make_shared<VerifyArguments>();
    CLI::App* parser = program.add_subcommand(
        "verify", "check a dispatch record: every member against its signed manifest");
    parser->add_option("record", a->recordPath, "the record (.zip)")
        ->required()
        ->check(NonEmpty());
    parser->add_option("--key", a->keyPath, "the signer's public key (from orvane keys export)")
        ->type_name("PUBKEY.pem")
        ->check(NonEmpty());
    return {Command{parser, [a] { return RunVerify(*a); }}};
}

}  // namespace orvane::cli
