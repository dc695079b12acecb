#pragma once
// --record FILE: a run of predict, scan, tracks, batch, airport or adsb kept as a signed dispatch
// record, written with the command's other files, all of them or none; and the replay that
// orvane verify runs on a record.

#include <functional>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/dispatch_record.h"

namespace CLI {
class App;
}

namespace orvane::cli {

/// The commands a record can be kept of, and so replayed.
bool IsRecordableCommand(const std::string& command);

struct RecordOptions {
    std::string path;            // --record FILE
    std::string passphraseFile;  // --key-passphrase-file FILE
    bool withHost = false;       // --record-host
};

/// --record, --key-passphrase-file and --record-host.
void AddRecordOptions(CLI::App& command, RecordOptions* options);

/// The command line as recorded: argv after the program's name without the record's own
/// options (which a replay must not repeat).
std::vector<std::string> RecordedArguments(int argc, char** argv);

/// Runs a command keeping a record of it. The signing key is loaded first (no key: nothing is
/// run). While the command runs, every file it reads and its standard output are kept, and the
/// files it writes are held back (CommitOutputs); at its end they are written together with the
/// record, or none of them. Returns the command's exit status, or kExitOutput when the record
/// or the files could not be written (then none was).
int RunRecorded(const RecordOptions& options, const std::string& command,
                std::vector<std::string> arguments, const std::function<int()>& run);

/// What every recordable command does with its output files in place of outputs.Commit: while
/// a record is kept, the files are held back to be written with it (true); otherwise they are
/// written at once.
bool CommitOutputs(FileGroup& outputs, std::string* error);

/// The first line of a passphrase file (or standard input for "-"); empty when source is
/// empty. False with the message printed (option names the option). A passphrase comes from a
/// file or standard input, never from the command line, where anyone listing the processes
/// would read it.
bool ReadPassphrase(const std::string& source, const std::string& option, std::string* passphrase);

/// The outcome of running a record's command again on its own inputs.
struct ReplayOutcome {
    bool ran = false;          // false: refused or could not run (why says)
    std::string why;
    bool reproduced = false;   // every output and the exit status the same, byte for byte
    std::vector<std::string> differences;  // each names the output and where it differs
};

/// Unpacks a checked record's inputs into a temporary folder, runs this program's own command
/// there with the recorded arguments and "now", and compares the exit status, standard output
/// and every file written with the record's. Only the recordable commands are run, with no
/// argument that names a path outside the folder; nothing is written outside the temporary
/// folder, which is removed.
ReplayOutcome ReplayRecord(const DispatchRecord& record);

}  // namespace orvane::cli
