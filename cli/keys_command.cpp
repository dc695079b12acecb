// orvane keys init / export: the operator's key for signing dispatch records.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "dispatch_recording.h"
#include "files/atomic_file.h"
#include "files/signing_key.h"
#include "options.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

// Makes the operator's key pair and hands out its public half. AddKeysCommands binds each
// subcommand's options to its own KeysArguments and returns the parser with a callback; main
// parses the command line first and then runs the callback of the subcommand that was given. Both
// callbacks find the folder through KeyFolder, so export reads what an earlier init left in the
// same folder. Signer and passphraseFile are filled only for init, outputPath only for export.
struct KeysArguments {
    std::string folder;  // default: the settings folder
    std::string signer;
    std::string passphraseFile;
    std::string outputPath;
};

std::filesystem::path KeyFolder(const KeysArguments& a) {
    return a.folder.empty() ? SettingsFolder() : std::filesystem::path(a.folder);
}

int RunInit(const KeysArguments& a) {
    std::string passphrase, error;
    // Comes before any key is made, so an unreadable passphrase leaves the folder untouched. The
    // message is already printed on failure. Without the option the passphrase stays empty.
    if (!ReadPassphrase(a.passphraseFile, "--passphrase-file", &passphrase))
        return kExitUsage;
    const std::filesystem::path folder = KeyFolder(a);
    if (!CreateSigningKey(folder, a.signer, passphrase, &error)) {
        Error(error);
        return kExitOutput;
    }
    SigningKey key;
    // Reads the new key back with the same passphrase, so success is reported only for a key that
    // opens, and the fingerprint below comes from the stored key.
    if (!LoadSigningKey(folder, passphrase, &key, &error)) {
        Error(error);
        return kExitOutput;
    }
    std::cout << "Signing key made: " << (folder / kPrivateKeyFileName).string()
              << " (owner only" << (passphrase.empty() ? "" : ", under a passphrase") << ")\n"
              << "Public key: " << (folder / kPublicKeyFileName).string() << "\n"
              << "Fingerprint: " << PublicKeyFingerprint(key.PublicKeyPem()) << "\n"
              << "Signer: " << TerminalText(a.signer.empty() ? "(none given)" : a.signer) << "\n";
    return kExitOk;
}

int RunExport(const KeysArguments& a) {
    const std::filesystem::path folder = KeyFolder(a);
    std::string pem, error;
    // Only the public file is opened, so export needs no passphrase.
    if (!ReadWholeFile(folder / kPublicKeyFileName, &pem, &error, 64 * 1024)) {
        Error(error + " (\"orvane keys init\" makes a key)");
        return kExitRoute;
    }
    // An empty fingerprint means the text did not parse as a public key; testing it here keeps a
    // wrong file from being passed on.
    if (PublicKeyFingerprint(pem).empty()) {
        Error((folder / kPublicKeyFileName).string() + " is not a public key in PEM");
        return kExitRoute;
    }
    if (a.outputPath.empty()) {
        // The PEM goes out alone, with no label, so redirected output is a usable key file.
        std::cout << pem;
        return kExitOk;
    }
    if (!WriteFileAtomically(a.outputPath, pem, &error)) {
        Error(error);
        return kExitOutput;
    }
    return kExitOk;
}

}  // namespace

std::vector<Command> AddKeysCommands(CLI::App& program) {
    CLI::App* keysParser =
        program.add_subcommand("keys", "make or export the key that signs dispatch records");
    keysParser->require_subcommand(1);
    // The options write into this object during parsing, after this function has returned. The
    // callback's copy of the shared pointer keeps it alive until then; a local struct would
    // dangle.
    auto init = std::make_shared<KeysArguments>();
    CLI::App* initParser = keysParser->add_subcommand(
        "init", "make an Ed25519 key pair in the settings folder (never replacing one)");
    initParser->footer(
        "The private key is written readable by its owner alone and refused later if that\n"
        "changes. The settings folder is $ORVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/Orvane, else\n"
        "~/.config/Orvane.");
    initParser->add_option("--signer", init->signer,
                           "who signs: a name and role, written into every record")
        ->type_name("TEXT");
    initParser
        ->add_option("--passphrase-file", init->passphraseFile,
                     "encrypt the private key with the first line of FILE (- for standard input)")
        ->type_name("FILE")
        ->check(NonEmpty());
    initParser->add_option("--folder", init->folder, "keep the key here instead")
        ->type_name("DIR")
        ->check(NonEmpty());

    auto exportArguments = std::make_shared<KeysArguments>();
    CLI::App* exportParser =
        keysParser->add_subcommand("export", "print the public key (PEM) for those who verify");
    exportParser->add_option("--output", exportArguments->outputPath, "file (default stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    exportParser->add_option("--folder", exportArguments->folder, "the key's folder")
        ->type_name("DIR")
        ->check(NonEmpty());
    // Returns the two leaf parsers, not "keys" itself, since main runs the command whose parser
    // was parsed.
    return {Command{initParser, [init] { return RunInit(*init); }},
            Command{exportParser,
                    [exportArguments] { return RunExport(*exportArguments); }}};
}

}  // namespace orvane::cli
