/*
 * Runs a command so that its inputs, standard output and files end up in one signed archive, and
 * later runs such an archive again to compare results. While a recorded run is on, a global
 * session collects what the read observer reports, what passes through standard output and the
 * files handed to CommitOutputs, which are held back instead of written. RunRecorded then turns
 * the session into members, builds the archive and commits it together with the held outputs.
 * ReplayRecord goes the other way: it vets the arguments, unpacks the inputs into a temporary
 * folder, spawns this same program there and compares what it produces.
 */
#include "dispatch_recording.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <streambuf>

#include "base/clock.h"
#include "base/iso_time.h"
#include "build_identity.h"
#include "files/settings_folder.h"
#include "files/sha256.h"
#include "files/signing_key.h"
#include "options.h"
#include "predict_command.h"

extern char** environ;

namespace fs = std::filesystem;

namespace orvane::cli {
namespace {

// Handed to ReadInput as the bound on the source, before ReadPassphrase cuts the text down to its
// first line.
constexpr size_t kMaxPassphraseBytes = 1024;

// What a recorded run has read and written so far. Only the command line's thread touches it,
// except the reads, which workers may make at once.
struct Session {
    // Guards reads and changed while the observer is installed. RunMembers goes without it,
    // because by then the observer has been taken away.
    std::mutex mutex;
    // Keyed by the name as given, so "a.csv" and "./a.csv" are two entries here; RunMembers merges
    // them once both have become the same member name.
    std::vector<RecordMember> reads;  // by the name read, in the order first read
    // Holds the first such name and stays empty otherwise. RunMembers refuses the run when it is
    // set, since one member cannot stand for two contents.
    std::string changed;              // a file read twice with different bytes
    // Set by CommitOutputs, even for an empty group. It tells RunRecorded that the command got as
    // far as its results rather than stopping early.
    bool staged = false;
    // Files the command wanted to write, kept back until the archive is built, so that a failure
    // before the commit leaves none of them on disk.
    FileGroup outputs;
    std::string standardOutput;
};

// Null except during the lifetime of a RecordingScope. CommitOutputs tests it to choose between
// writing at once and staging. There is one slot and the scope's destructor sets it to null, so
// recorded runs must not be nested.
Session* g_session = nullptr;

// Standard output as it goes to the terminal, and a copy for the record.
class TeeBuffer : public std::streambuf {
public:
    // Both pointers are borrowed: the wrapped buffer and the string must outlive this object.
    TeeBuffer(std::streambuf* out, std::string* copy) : m_out(out), m_copy(copy) {}

protected:
    // This class sets up no put area of its own, so single characters arrive here and longer runs
    // in xsputn, and the copy is complete without a flush. An eof argument carries no character;
    // not_eof answers it with a value that means success.
    int overflow(int c) override {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        m_copy->push_back(char(c));
        return m_out->sputc(char(c));
    }
    // The copy is taken first and in full, so the record holds what the command printed even if
    // the terminal accepts fewer bytes.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        m_copy->append(s, size_t(n));
        return m_out->sputn(s, n);
    }
    int sync() override { return m_out->pubsync(); }

private:
    std::streambuf* m_out;
    std::string* m_copy;
};

// Puts standard output, the read observer and the session back however the run ends.
class RecordingScope {
public:
    // rdbuf(tee) installs the tee and returns the buffer it replaces, which the destructor needs.
    // The tee must have been built on that old buffer beforehand, or it would forward to itself.
    RecordingScope(Session* session, TeeBuffer* tee) : m_previous(std::cout.rdbuf(tee)) {
        g_session = session;
        // Workers may call this at the same time, hence the lock. The first bytes seen under a
        // name are the ones kept: a repeat with equal bytes adds nothing, and a repeat with other
        // bytes marks the name as changed. The view is copied into a string because the session
        // needs the bytes after the call has returned.
        SetReadObserver([session](const std::string& name, std::string_view bytes) {
            std::lock_guard<std::mutex> lock(session->mutex);
            for (const RecordMember& read : session->reads) {
                if (read.name == name) {
                    if (read.bytes != bytes && session->changed.empty())
                        session->changed = name;
                    return;
                }
            }
            session->reads.push_back({name, std::string(bytes)});
        });
    }
    ~RecordingScope() {
        // The flush comes before the swap, while the tee is still in place, so it reaches the
        // terminal through TeeBuffer::sync.
        std::cout.flush();
        std::cout.rdbuf(m_previous);
        SetReadObserver({});
        g_session = nullptr;
    }

private:
    std::streambuf* m_previous;
};

// Whether a relative path stays where it is put: not absolute, and no ".." once normalised.
bool StaysInside(const fs::path& normal) {
    // An empty path is what lexically_relative gives when there is no relative path between two
    // names, and "." is the folder itself, not a file in it.
    if (normal.empty() || normal.is_absolute() || normal == ".")
        return false;
    // Expects normalised input. "a/../b" has already become "b" and passes, while "../b" keeps its
    // ".." and is refused.
    return std::none_of(normal.begin(), normal.end(), [](const fs::path& part) {
        return part == "..";
    });
}

// The member a file read goes in: by its path within the working folder, within the settings
// folder, or standard input. False for a path that a replay could not put back.
bool InputMemberName(const std::string& name, const fs::path& settings, std::string* member) {
    if (name == "-") {
        *member = kRecordStandardInput;
        return true;
    }
    // The settings folder is tried first and with absolute paths, so a file in it is recognised
    // however it was named, even when that folder lies inside the working folder.
    std::error_code ignored;
    const fs::path absolute = fs::absolute(name, ignored).lexically_normal();
    const fs::path inSettings =
        absolute.lexically_relative(fs::absolute(settings, ignored).lexically_normal());
    if (StaysInside(inSettings)) {
        *member = kRecordSettingsPrefix + inSettings.generic_string();
        return true;
    }
    // Works on the name as typed, not on the absolute form: "data/../a.csv" becomes the work
    // prefix plus "a.csv", but an absolute name outside the settings folder is refused even if it
    // points into the working folder.
    const fs::path normal = fs::path(name).lexically_normal();
    if (!StaysInside(normal))
        return false;
    *member = kRecordWorkPrefix + normal.generic_string();
    return true;
}

// weakly_canonical resolves links and also accepts paths whose last parts do not exist yet, which
// matters because the record and the outputs are usually not there when they are compared.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ignored;
    return fs::weakly_canonical(a, ignored) == fs::weakly_canonical(b, ignored);
}

// One takes the singular and zero the plural: "1 byte", "0 bytes".
std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The members of a finished run, or false with why.
bool RunMembers(Session& session, const std::string& recordPath,
                std::vector<RecordMember>* members, std::string* why) {
    // Called after the run has ended and before anything is committed, so each false return leaves
    // the held outputs unwritten. The order of members is inputs as first read, then output files,
    // then standard output.
    if (!session.changed.empty()) {
        *why = session.changed + " changed while the command ran";
        return false;
    }
    const fs::path settings = SettingsFolder();
    for (RecordMember& read : session.reads) {
        std::string member;
        if (!InputMemberName(read.name, settings, &member)) {
            *why = read.name +
                   " was read from outside the folder the command runs in; a record replays "
                   "its command in a folder of its own, so name the files by paths inside this "
                   "one";
            return false;
        }
        // Standard input has no path to compare, so "-" is left out of this test.
        if (read.name != "-" && SameFile(read.name, recordPath)) {
            *why = "the record would replace " + read.name + ", an input of the run";
            return false;
        }
        // Different spellings can lead to one member name, such as "a.csv" and "./a.csv". Equal
        // bytes are stored once; different bytes mean that the file changed between the two reads.
        const auto same = std::find_if(members->begin(), members->end(),
                                       [&](const RecordMember& m) { return m.name == member; });
        if (same != members->end()) {
            if (same->bytes != read.bytes) {
                *why = read.name + " changed while the command ran";
                return false;
            }
            continue;
        }
        // The bytes are moved out of the session, so session.reads has names but no usable
        // contents from here on, and this function can be run on a session once.
        members->push_back({member, std::move(read.bytes)});
    }
    for (const FileGroup::File& file : session.outputs.files()) {
        const std::string label = file.label.empty() ? "" : file.label + " ";
        const fs::path normal = file.target.lexically_normal();
        if (!StaysInside(normal)) {
            *why = label + file.target.string() +
                   " is written outside the folder the command runs in; a record replays its "
                   "command in a folder of its own, so write the outputs by paths inside this "
                   "one";
            return false;
        }
        if (SameFile(file.target, recordPath)) {
            *why = label + file.target.string() + " is the record's own file";
            return false;
        }
        // Copied, not moved, because session.outputs still has to be committed. A file staged by
        // its source is read here, so that source must still exist after the command has returned.
        std::string bytes = file.bytes;
        if (!file.source.empty() && !ReadWholeFile(file.source, &bytes, why))
            return false;
        members->push_back({kRecordOutputPrefix + normal.generic_string(), std::move(bytes)});
    }
    members->push_back({kRecordStandardOutput, session.standardOutput});

    // A record this program could not read back is refused here, not found out by the auditor.
    const RecordLimits limits;
    uint64_t total = 0;
    for (const RecordMember& m : *members) {
        if (m.bytes.size() > limits.maxMemberBytes) {
            *why = m.name + " is larger than a record holds (" +
                   std::to_string(limits.maxMemberBytes >> 20) + " MB a file)";
            return false;
        }
        total += m.bytes.size();
    }
    // Three places under the member limit are kept free, and the message takes the same three off
    // the number it gives. Both the count and the sum of sizes must fit.
    if (members->size() + 3 > limits.maxMembers || total > limits.maxTotalBytes) {
        *why = "the run read and wrote more than a record holds (" +
               std::to_string(limits.maxMembers - 3) + " files, " +
               std::to_string(limits.maxTotalBytes >> 20) + " MB)";
        return false;
    }
    return true;
}

std::string HostName() {
    // The buffer starts zeroed and gethostname is told it is one byte shorter, so the name ends in
    // a null byte even when it had to be cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

// ---- The replay ----

// An argument a replay refuses to pass on: a path outside the folder, the record's own options,
// or a download.
std::string RefusedArgument(const std::string& argument) {
    // A prefix match: it covers "--record FILE", "--record=FILE" and "--record-host" alike. An
    // empty return value means that the argument may be passed on.
    if (argument.rfind("--record", 0) == 0 || argument.rfind("--key-passphrase-file", 0) == 0)
        return "the record's own option " + argument;
    if (argument == "--fetch" || argument.rfind("--fetch=", 0) == 0)
        return "a download (--fetch)";
    // A batch's route cells would then reach files outside the folder.
    if (argument == "--allow-paths")
        return "--allow-paths";
    // For a "--name=value" argument the path rules look at the value, so "--out=/tmp/x" is judged
    // as "/tmp/x". Other arguments are judged whole.
    const std::string value =
        argument.rfind("--", 0) == 0 && argument.find('=') != std::string::npos
            ? argument.substr(argument.find('=') + 1)
            : argument;
    if (!value.empty() && value[0] == '/')
        return "an absolute path (" + value + ")";
    // Compares whole parts between slashes: "a/../b" is refused, though it would normalise to "b",
    // while "a..b" is an ordinary name.
    std::stringstream parts(value);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..")
            return "a path that leaves the folder (" + value + ")";
    }
    return {};
}

// Writes a member's bytes to a new file (never through a link, never over a file).
bool WriteNewFile(const fs::path& path, std::string_view bytes, std::string* why) {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the open below fails and
    // its errno gives the reason.
    fs::create_directories(path.parent_path(), ec);
    // O_EXCL makes a second member with the same path fail instead of replacing the first.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = "cannot unpack " + path.filename().string() + ": " + std::strerror(errno);
        return false;
    }
    std::string error;
    const bool written = WriteAll(fd, bytes, path.filename().string(), &error);
    close(fd);
    if (!written)
        *why = error;
    return written;
}

// Where two outputs first differ, for the difference's line.
std::string FirstDifference(const std::string& recorded, const std::string& now) {
    size_t line = 1, start = 0, i = 0;
    const size_t n = std::min(recorded.size(), now.size());
    for (; i < n && recorded[i] == now[i]; ++i) {
        if (recorded[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    // start is at most the length of the shorter text, so substr is valid for both and gives an
    // empty line at the very end.
    auto lineAt = [start](const std::string& text) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (line.size() > 160)
            line = line.substr(0, 160) + "...";
        return line;
    };
    if (i == n && recorded.size() != now.size()) {
        return "line " + std::to_string(line) + ": the recorded output is " +
               Plural(recorded.size(), "byte", "bytes") + ", the replay's " +
               Plural(now.size(), "byte", "bytes");
    }
    return "line " + std::to_string(line) + ": recorded \"" + lineAt(recorded) +
           "\", replayed \"" + lineAt(now) + "\"";
}

// Removes the replay's folder however the replay ends.
struct TemporaryFolder {
    // Owns the folder on disk: an empty path removes nothing, and a copy of this object would
    // remove the same folder a second time.
    fs::path path;
    ~TemporaryFolder() {
        if (!path.empty()) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
};

// Returns the exit status of the child, which is not negative, or -1 with why set when it could
// not be started, could not be waited for or was ended by a signal.
int RunProgram(const std::vector<std::string>& arguments, const fs::path& folder,
               const fs::path& input, const fs::path& output, const fs::path& errors,
               const std::string& configDir, std::string* why) {
    char self[4096];
    // Running the file behind /proc/self/exe makes the replay use this very program, whatever the
    // search path holds. readlink adds no null byte, so one byte is kept for it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *why = std::string("cannot find this program's own file: ") + std::strerror(errno);
        return -1;
    }
    self[length] = '\0';
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        // 18 is the length of "ORVANE_CONFIG_DIR=". The inherited value is dropped so that the one
        // added below is the sole definition and the child reads the unpacked settings, not the
        // user's.
        if (std::strncmp(*e, "ORVANE_CONFIG_DIR=", 18) != 0)
            environment.push_back(*e);
    }
    environment.push_back("ORVANE_CONFIG_DIR=" + configDir);
    std::vector<char*> argv{self}, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pointers are taken once environment is complete; taken while it was growing, they could
    // be left dangling when the vector moved its strings.
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order added, so the working folder changes there and not
    // in this process, and a relative path in the later opens would be resolved in the new folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number rather than setting errno, hence strerror(spawned).
    if (spawned != 0) {
        *why = std::string("cannot run this program again: ") + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    // A signal handled by this process can interrupt the wait; going round again keeps the child
    // from being left behind.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *why = std::string("cannot wait for the replay: ") + std::strerror(errno);
            return -1;
        }
    }
    if (!WIFEXITED(status)) {
        *why = "the replay stopped on signal " + std::to_string(WTERMSIG(status));
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

// ReplayRecord applies this list to the command named in a record, so a name taken out of it also
// makes existing records of that command impossible to replay. The list is repeated in the message
// there.
bool IsRecordableCommand(const std::string& command) {
    // Not map: its netCDF is written from a scratch file and may be far larger than a record.
    for (const char* name : {"predict", "scan", "tracks", "batch", "airport", "adsb"}) {
        if (command == name)
            return true;
    }
    return false;
}

// CLI11 keeps references to the fields of options and fills them during parsing, so the object
// must outlive the parse.
void AddRecordOptions(CLI::App& command, RecordOptions* options) {
    command
        .add_option("--record", options->path,
                    "keep this run as a dispatch record (ZIP): its inputs, command line, now, "
                    "outputs and a manifest signed with the key of orvane keys init")
        ->type_name("FILE")
        ->check(NonEmpty());
    command
        .add_option("--key-passphrase-file", options->passphraseFile,
                    "the signing key's passphrase: the first line of FILE")
        ->type_name("FILE")
        ->check(NonEmpty());
    command.add_flag("--record-host", options->withHost, "name this machine in the record");
}

// Leaves out the program name and the recording options, so a replay does not try to record
// itself. "prog predict --record r.zip a.csv" gives "predict", "a.csv": the separate form drops
// two items, the "=" form one.
std::vector<std::string> RecordedArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--record" || a == "--key-passphrase-file") {
            ++i;
            continue;
        }
        if (a == "--record-host" || a.rfind("--record=", 0) == 0 ||
            a.rfind("--key-passphrase-file=", 0) == 0)
            continue;
        arguments.push_back(a);
    }
    return arguments;
}

// An empty source is not an error: it gives an empty passphrase and true. Once a source is named,
// an empty first line is refused, so a blank file is not mistaken for having no passphrase.
bool ReadPassphrase(const std::string& source, const std::string& option,
                    std::string* passphrase) {
    passphrase->clear();
    if (source.empty())
        return true;
    std::string text, error;
    if (!ReadInput(source, kMaxPassphraseBytes, &text, &error)) {
        Error(option + ": " + error);
        return false;
    }
    *passphrase = text.substr(0, text.find_first_of("\r\n"));
    if (passphrase->empty()) {
        Error(option + ": the passphrase is empty");
        return false;
    }
    return true;
}

// Commands call this in place of Commit. In a recorded run, true means staged, not written, and
// several calls add up in the session.
bool CommitOutputs(FileGroup& outputs, std::string* error) {
    if (!g_session)
        return outputs.Commit(error);
    for (const FileGroup::File& file : outputs.files()) {
        if (file.source.empty())
            g_session->outputs.Add(file.target, file.bytes, file.label);
        else
            g_session->outputs.AddCopyOf(file.target, file.source, file.label);
    }
    // The caller's group is emptied, as it would have nothing left to commit itself.
    outputs = FileGroup();
    g_session->staged = true;
    return true;
}

int RunRecorded(const RecordOptions& options, const std::string& command,
                std::vector<std::string> arguments, const std::function<int()>& run) {
    for (const std::string& a : arguments) {
        if (a == "--fetch" || a.rfind("--fetch=", 0) == 0) {
            // A download is not an input a replay can have; the message saved to a file is.
            Error("--record: a record keeps the files a run reads, and a replay never downloads: "
                  "save the track message and give the file instead of --fetch");
            return kExitUsage;
        }
    }
    // The key first: without it nothing is run, so nothing is written unsigned.
    std::string passphrase, error;
    if (options.passphraseFile == "-") {
        // Standard input belongs to the command (--outages -, a batch's flights).
        Error("--key-passphrase-file: give a file; standard input is the command's own");
        return kExitUsage;
    }
    // ReadPassphrase has already printed its own message, so none is added here.
    if (!ReadPassphrase(options.passphraseFile, "--key-passphrase-file", &passphrase))
        return kExitUsage;
    SigningKey key;
    if (!LoadSigningKey(SettingsFolder(), passphrase, &key, &error)) {
        Error("--record: " + error + "; nothing was run");
        return kExitOutput;
    }
    Session session;
    int status = kExitOk;
    {
        // The inner block ends the recording before the session is examined. Its objects go in
        // reverse order, the scope before the tee, so std::cout is back on its old buffer before
        // the tee is gone, and the session outlives both.
        TeeBuffer tee(std::cout.rdbuf(), &session.standardOutput);
        RecordingScope scope(&session, &tee);
        status = run();
    }
    // The command's own status is passed on, which can be success when it had no results to
    // commit.
    if (!session.staged) {
        Error("--record: no record was written: the command stopped before its results");
        return status;
    }
    std::vector<RecordMember> members;
    if (!RunMembers(session, options.path, &members, &error)) {
        Error("--record: " + error + "; no output was written");
        return kExitOutput;
    }
    RecordHeader header;
    header.command = command;
    header.commandLine = std::move(arguments);
    // This is the time a replay is given through --now; created below comes from the system clock
    // and plays no part in the replay.
    header.now = FormatIsoUtc(CurrentUtcDateTime());
    // A failing status is recorded as well, provided the outputs were staged; the replay must then
    // end with the same status.
    header.exitCode = status;
    header.created = FormatIsoUtc(SystemUtcDateTime());
    header.version = ORVANE_VERSION;
    header.buildId = kBuildIdentity;
    header.signer = key.signer();
    if (options.withHost)
        header.host = HostName();
    std::string archive;
    if (!BuildDispatchRecord(header, members, key, &archive, &error)) {
        Error("--record: " + error + "; no output was written");
        return kExitOutput;
    }
    // The archive joins the group after RunMembers has listed the outputs, so it is not a member
    // of itself, and one Commit covers both the record and the results.
    session.outputs.Add(options.path, archive, "--record");
    if (!session.outputs.Commit(&error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    size_t inputs = 0;
    // Each comparison adds 0 or 1. What is not under "inputs/" counts as an output, so five
    // members with two there print "2 inputs" and "3 outputs".
    for (const RecordMember& m : members)
        inputs += m.name.rfind("inputs/", 0) == 0;
    // Goes to standard error so that standard output stays exactly what the command printed.
    std::cerr << "Dispatch record: " << TerminalText(options.path) << " ("
              << Plural(inputs, "input", "inputs") << ", "
              << Plural(members.size() - inputs, "output", "outputs") << "; manifest SHA-256 "
              << Sha256Hex(RecordManifest(header, members)) << "), signed"
              << (header.signer.empty() ? "" : " by " + TerminalText(header.signer)) << "\n";
    return status;
}

// ran stays false, with why set, when the replay could not be carried out. Once it has run,
// reproduced is true if no difference was found, and differences lists the others.
ReplayOutcome ReplayRecord(const DispatchRecord& record) {
    ReplayOutcome outcome;
    const RecordHeader& header = record.header;
    if (!IsRecordableCommand(header.command) || header.commandLine.empty() ||
        header.commandLine.front() != header.command) {
        outcome.why = "the record's command (" + header.command +
                      ") is not one this program replays (predict, scan, tracks, batch, airport, adsb)";
        return outcome;
    }
    std::vector<std::string> arguments;
    for (size_t i = 0; i < header.commandLine.size(); ++i) {
        const std::string& a = header.commandLine[i];
        const std::string refused = RefusedArgument(a);
        if (!refused.empty()) {
            outcome.why = "the recorded command line holds " + refused + "; it is not run";
            return outcome;
        }
        // Both forms are dropped, the separate one with its value, so the recorded time appended
        // after the loop is the one the command sees.
        if (a == "--now") {
            ++i;  // the recorded "now" is given below, whatever the form it was typed in
            continue;
        }
        if (a.rfind("--now=", 0) == 0)
            continue;
        arguments.push_back(a);
    }
    arguments.push_back("--now");
    arguments.push_back(header.now);

    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "orvane-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        outcome.why = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return outcome;
    }
    // Declared straight after the folder is made, so each later return removes it.
    TemporaryFolder folder{pattern};
    const fs::path work = folder.path / "work", settings = folder.path / "settings";
    const fs::path input = folder.path / "standard-input";
    std::error_code ec;
    // Made even if no member goes into them, since the child starts in work and is pointed at
    // settings.
    fs::create_directory(work, ec);
    fs::create_directory(settings, ec);
    // Without a recorded standard input the child gets /dev/null, so it meets the end of input at
    // once instead of waiting on the user's terminal.
    bool hasInput = false;
    for (const RecordMember& m : record.members) {
        fs::path target;
        if (m.name.rfind(kRecordWorkPrefix, 0) == 0) {
            target = work / m.name.substr(std::strlen(kRecordWorkPrefix));
        } else if (m.name.rfind(kRecordSettingsPrefix, 0) == 0) {
            target = settings / m.name.substr(std::strlen(kRecordSettingsPrefix));
        } else if (m.name == kRecordStandardInput) {
            target = input;
            hasInput = true;
        } else if (m.name.rfind(kRecordOutputPrefix, 0) == 0) {
            // The command writes it again; its folder must be there as it was.
            fs::create_directories(
                (work / m.name.substr(std::strlen(kRecordOutputPrefix))).parent_path(), ec);
            continue;
        } else {
            continue;
        }
        // The reader has refused names that climb out; checked again where the bytes go.
        const fs::path base = target.string().rfind(settings.string(), 0) == 0 ? settings : work;
        // Standard input sits beside the two folders under a fixed name, so it is the one target
        // not tested against a base.
        if (target != input &&
            !PathStaysInFolder(base, target.lexically_relative(base).generic_string())) {
            outcome.why = m.name + " would be unpacked outside the replay's folder";
            return outcome;
        }
        if (!WriteNewFile(target, m.bytes, &outcome.why))
            return outcome;
    }
    // Kept beside the work folder, not in it, so they cannot collide with a file the command reads
    // or writes.
    const fs::path output = folder.path / "stdout.txt", errors = folder.path / "stderr.txt";
    const int status = RunProgram(arguments, work, hasInput ? input : fs::path("/dev/null"),
                                  output, errors, settings.string(), &outcome.why);
    if (status < 0)
        return outcome;
    outcome.ran = true;

    // A different status is a difference, not a failure to replay, so the outputs are still
    // compared. The first line of the child's standard error is added as the likely reason, if
    // there is one.
    if (status != header.exitCode) {
        std::string said;
        ReadWholeFile(errors, &said, nullptr, 1 << 20);
        said = said.substr(0, said.find('\n'));
        outcome.differences.push_back("exit status: recorded " + std::to_string(header.exitCode) +
                                      ", replayed " + std::to_string(status) +
                                      (said.empty() ? "" : " (" + said + ")"));
    }
    // Driven by the recorded members: inputs are passed over, and each output is looked up where
    // the command would have written it again.
    for (const RecordMember& m : record.members) {
        fs::path produced;
        if (m.name == kRecordStandardOutput)
            produced = output;
        else if (m.name.rfind(kRecordOutputPrefix, 0) == 0)
            produced = work / m.name.substr(std::strlen(kRecordOutputPrefix));
        else
            continue;
        std::string bytes, error;
        // Bounded by the size a single member may have, the same limit that RunMembers applied
        // when recording.
        if (!ReadWholeFile(produced, &bytes, &error, RecordLimits().maxMemberBytes)) {
            outcome.differences.push_back(m.name + ": not written by the replay");
            continue;
        }
        if (bytes != m.bytes)
            outcome.differences.push_back(m.name + " differs at " + FirstDifference(m.bytes, bytes));
    }
    outcome.reproduced = outcome.differences.empty();
    return outcome;
}

}  // namespace orvane::cli
