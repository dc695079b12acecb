#pragma once
// Replacing a file without ever leaving a torn one in its place, and bounded reads.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

/// The system calls the writers go through. Tests swap in failing ones to prove that a failed
/// write, flush or rename leaves the previous file as it was; the program never changes them.
struct FileOps {
    int (*makeTemp)(char* pattern);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*access)(const char* path, int mode);
};
FileOps& CurrentFileOps();

/// Writes a file's new contents to fd; false with the reason on failure.
using BodyWriter = std::function<bool(int fd, std::string* error)>;

/// Replaces target atomically: the body goes to a temporary file in the target's folder, is
/// flushed to disk and renamed over the target. A symbolic link is kept and the file it points
/// to is replaced (in that file's folder). An existing file without write permission (no write
/// bit, or not writable by this user) is refused. Stale temporary files of the same target
/// left by a killed process (older than kStaleTemporaryAgeS) are removed first. On failure the
/// target is untouched, no temporary file is left, false is returned and error says why;
/// noTemporary (when given) tells whether it was the folder that took no temporary file.
bool ReplaceFileAtomically(const std::filesystem::path& target, const BodyWriter& writeBody,
                           std::string* error, bool* noTemporary = nullptr);

/// Several files replaced together: all of them or none. Each body is written to a temporary
/// file beside its target and flushed first; only when every one is written are they renamed
/// into place, and a rename that fails puts back the files renamed before it (a target that
/// existed is kept as a hard link until the end). On failure no target has changed, no
/// temporary file is left, and the error names the file that failed.
class FileGroup {
public:
    /// Adds a file to write; a later Add for the same path replaces the earlier body. label
    /// (an option's name, say) goes in front of an error about this file.
    void Add(const std::filesystem::path& target, std::string bytes, std::string label = {});
    /// Adds a file whose body is copied from a finished file (one too large to hold in memory,
    /// or written by a library that wants a path); source itself is not changed.
    void AddCopyOf(const std::filesystem::path& target, const std::filesystem::path& source,
                   std::string label = {});
    bool Commit(std::string* error);
    bool empty() const { return m_files.empty(); }

    struct File {
        std::filesystem::path target;
        std::string bytes;
        std::string label;
        std::filesystem::path source;  // when set, the body is this file's bytes
    };
    /// The files added so far, in order (a record of the run keeps them).
    const std::vector<File>& files() const { return m_files; }

private:
    std::vector<File> m_files;
};

/// ReplaceFileAtomically with the whole body in memory.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error);

/// Writes all bytes to fd through CurrentFileOps, retrying short writes; false with
/// "cannot write <what>: <reason>" on failure.
bool WriteAll(int fd, std::string_view bytes, const std::string& what, std::string* error);

/// The file a path names, following symbolic links; the path itself when it is no link.
/// False with the reason for a link whose target cannot be found.
bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path* resolved,
                  std::string* error);

/// Whether an existing file may be replaced: it has a write bit, this user may write it and its
/// file system is not mounted read-only (each said as such). A missing file is writable. False
/// with the reason otherwise.
bool IsFileWritable(const std::filesystem::path& path, std::string* error);

/// The folder a file lives in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& path);

/// What a path names, asked without exceptions. Missing only when nothing is there at all; a
/// link to nothing, a loop of links or a name too long is Unusable, with the reason, so that
/// it is never taken for "no such file" (and an empty ledger, say).
enum class PathKind { Missing, File, Folder, Special, Unusable };
struct PathProbe {
    PathKind kind = PathKind::Missing;
    std::string reason;  // for Folder, Special and Unusable: "loop is a loop of links"
};
PathProbe ProbePath(const std::filesystem::path& path);

/// Whether a relative name, taken in folder, names something in that folder or below it: not
/// absolute, no ".." that climbs out, and no symbolic link on the way that leads out (the
/// names resolved as far as they exist). Asked without exceptions; false when it cannot be
/// told.
bool PathStaysInFolder(const std::filesystem::path& folder, const std::string& relative);

/// Temporary files of our naming (".<name>.tmp-XXXXXX") older than this are left-overs of a
/// killed process.
constexpr int kStaleTemporaryAgeS = 600;

/// Removes left-over temporary files of target's name in its folder. Returns how many.
int RemoveStaleTemporaries(const std::filesystem::path& target);

/// Reads a whole file. False (with the reason) when it cannot be opened or read, is a folder,
/// or is larger than maxBytes.
bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes, std::string* error,
                   size_t maxBytes = 64u << 20);

/// Told of every file read through this library (by the path it was read by, or "-" for
/// standard input) with the bytes read, whether the read was then accepted or not. The command
/// line installs one for a run it keeps a dispatch record of, so that the record holds the
/// inputs as they were read; nothing else does, and none is installed by default. The
/// observer may be called from several threads at once.
using ReadObserver = std::function<void(const std::string& name, std::string_view bytes)>;
void SetReadObserver(ReadObserver observer);
/// Calls the observer installed, if any.
void NoteRead(const std::string& name, std::string_view bytes);
bool ReadObserverInstalled();

/// ReadWholeFile, or for "-" standard input with the same limit, applied while reading.
bool ReadInput(const std::string& pathOrDash, size_t maxBytes, std::string* bytes,
               std::string* error);

/// Reads at most maxBytes from the start of a file, whatever its size. False with the reason
/// when it cannot be opened or read, or is a folder.
bool ReadFilePrefix(const std::filesystem::path& path, size_t maxBytes, std::string* bytes,
                    std::string* error);

}  // namespace orvane
