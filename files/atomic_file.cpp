/*
 * Writes files by staging a complete body in a temporary beside the target and renaming it into
 * place, and reads files and standard input under a byte limit. Stage resolves links, checks the
 * target, writes, flushes and closes; Commit then does the rename. ReplaceFileAtomically runs that
 * pair for one file, while FileGroup::Commit stages its whole list before the first rename, so
 * that a body that cannot be written changes no target. A staged temporary has no owner object: it
 * has to be either committed or unlinked. Two function-local statics are shared by the whole
 * process, the table of system calls and the read observer.
 */
#include "files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

namespace orvane {
namespace fs = std::filesystem;

// Returns a reference to the one table, so an assignment through it affects later calls
// everywhere. The initialisers follow the field order of FileOps. Cleanup (unlink, close), the
// folder flush and the roll-back rename call the system directly and are not affected by a swapped
// entry.
FileOps& CurrentFileOps() {
    static FileOps ops{::mkstemp, ::write, ::fsync, ::rename, ::access};
    return ops;
}

namespace {

// Takes the code as an argument instead of reading errno, so that a caller can save it before
// cleanup calls overwrite it.
std::string ErrnoText(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    // Takes ownership of fd. A negative value, as a failed open returns, is accepted and never
    // closed, so callers can wrap first and check get() afterwards.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would close the same number twice, and the second close could hit a descriptor opened
    // in between.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
    // Stage needs this to see the result of close.
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The leading dot hides the temporary from plain listings. Stage builds names from this prefix and
// RemoveStaleTemporaries matches them with it, so the two must keep sharing it.
std::string TemporaryPrefix(const fs::path& target) {
    std::string prefix(".");
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

// Accepts the prefix followed by exactly six letters or digits, the form mkstemp gives to XXXXXX.
// For ALMANAC.dat the prefix is 17 characters long, so ".ALMANAC.dat.tmp-a1B2c3" (23) matches,
// while the same name with ".old" after it is too long.
bool IsOurTemporaryName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c))
            return false;
    }
    return true;
}

// Opens and reads up to maxBytes + 1 bytes so that a caller can tell "larger than".
// Reads until the end or the limit, whichever comes first: a pipe that never ends costs no
// more than the limit.
bool ReadDescriptorUpTo(int fd, const std::string& what, size_t limit, std::string* bytes,
                        std::string* error) {
    // Collected locally and moved out at the end, so *bytes keeps its old value when a read fails
    // part way.
    std::string data;
    char buffer[65536];
    while (data.size() < limit) {
        // Never asks for more than is left under the limit: with a limit of 100000 the first
        // request is 65536 bytes and the next, after a full read, 34464.
        const size_t want = std::min(sizeof buffer, limit - data.size());
        const ssize_t n = read(fd, buffer, want);
        if (n < 0) {
            // A signal interrupted the read before any data came; nothing is lost by trying again.
            if (errno == EINTR)
                continue;
            if (error)
                *error = ErrnoText("cannot read " + what, errno);
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    *bytes = std::move(data);
    return true;
}

ReadObserver& InstalledReadObserver() {
    static ReadObserver observer;
    return observer;
}

// The type is checked with fstat on the open descriptor, not on the path beforehand, so the thing
// checked is the thing read even if the name is replaced meanwhile. A file longer than limit is
// cut there without an error; callers that must refuse it pass one byte more than they accept.
bool ReadUpTo(const fs::path& path, size_t limit, std::string* bytes, std::string* error) {
    // Opened without blocking, so that a FIFO or a device put where a file should be is
    // refused at once instead of waiting for a writer that never comes.
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (error)
            *error = ErrnoText("cannot open " + path.string(), errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        if (error)
            *error = ErrnoText("cannot read " + path.string(), errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        if (error)
            *error = path.string() + " is a folder, not a file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        if (error)
            *error = path.string() + " is not a regular file (" +
                     (S_ISFIFO(info.st_mode)  ? "a FIFO"
                      : S_ISCHR(info.st_mode) ? "a device"
                      : S_ISSOCK(info.st_mode) ? "a socket"
                                               : "a special file") +
                     ")";
        return false;
    }
    // Non-blocking mode was wanted for the open alone. If the flags cannot be read, the descriptor
    // is left as it is.
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (!ReadDescriptorUpTo(fd.get(), path.string(), limit, bytes, error))
        return false;
    // Reported before any size check by the caller, so the observer also sees a file that
    // ReadWholeFile then refuses, cut at the limit.
    NoteRead(path.string(), *bytes);
    return true;
}

}  // namespace

void SetReadObserver(ReadObserver observer) {
    InstalledReadObserver() = std::move(observer);
}

void NoteRead(const std::string& name, std::string_view bytes) {
    // Calling an empty std::function would throw, hence the test.
    if (InstalledReadObserver())
        InstalledReadObserver()(name, bytes);
}

bool ReadObserverInstalled() {
    return bool(InstalledReadObserver());
}

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Two calls are needed to tell the cases apart. lstat looks at the name itself, so its ENOENT
// means there is no such entry; stat follows links, so ENOENT after a successful lstat means a
// link whose target is gone.
PathProbe ProbePath(const fs::path& path) {
    struct stat link {}, info {};
    const std::string name = path.string();
    if (lstat(path.c_str(), &link) != 0) {
        // Saved at once, because building the message strings may change errno.
        const int err = errno;
        if (err == ENOENT)
            return PathProbe{PathKind::Missing, name + " does not exist"};
        return PathProbe{PathKind::Unusable,
                         err == ENAMETOOLONG ? name.substr(0, 40) + "... is a name too long"
                                             : ErrnoText(name, err)};
    }
    if (stat(path.c_str(), &info) != 0) {
        const int err = errno;
        return PathProbe{PathKind::Unusable,
                         err == ELOOP    ? name + " is a loop of links"
                         : err == ENOENT ? name + " is a link to nothing"
                                         : ErrnoText(name, err)};
    }
    if (S_ISREG(info.st_mode))
        return PathProbe{PathKind::File, ""};
    if (S_ISDIR(info.st_mode))
        return PathProbe{PathKind::Folder, name + " is a folder, not a file"};
    return PathProbe{PathKind::Special,
                     name + " is not a regular file (" +
                         (S_ISFIFO(info.st_mode) ? "a FIFO"
                          : S_ISCHR(info.st_mode) ? "a device"
                                                  : "a special file") +
                         ")"};
}

bool PathStaysInFolder(const fs::path& folder, const std::string& relative) {
    const fs::path given(relative);
    if (relative.empty() || given.is_absolute())
        return false;
    // Normalising first lets a harmless ".." cancel out: "a/../b" becomes "b" and passes, while
    // "a/../../b" becomes "../b" and is refused before the disk is consulted.
    for (const auto& part : given.lexically_normal()) {
        if (part == "..")
            return false;
    }
    std::error_code ec;
    // Both sides are resolved through links, as far as the names exist, so that the comparison
    // below is between real locations. This catches a link inside the folder that points out of
    // it, which the check on the text cannot see.
    const fs::path base = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return false;
    const fs::path target = fs::weakly_canonical(base / given, ec);
    if (ec)
        return false;
    // With base /d, a target /d/x gives "x" and is accepted, while /e/x gives "../e/x" and is
    // refused. The folder itself gives "." and counts as inside.
    const fs::path inside = target.lexically_relative(base);
    return !inside.empty() && *inside.begin() != "..";
}

bool ResolveLinks(const fs::path& path, fs::path* resolved, std::string* error) {
    std::error_code ec;
    // A missing file is no link, so it comes back unchanged with success, and a new file can be
    // created under that name. Only the last component is examined; links among the parent folders
    // are left in the path.
    if (!fs::is_symlink(fs::symlink_status(path, ec))) {
        *resolved = path;
        return true;
    }
    const fs::path target = fs::canonical(path, ec);
    if (ec) {
        if (error)
            *error =
                path.string() + " is a link to a file that cannot be found (" + ec.message() + ")";
        return false;
    }
    *resolved = target;
    return true;
}

bool IsFileWritable(const fs::path& path, std::string* error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return true;  // a new file
    }
    // Tested before the permission bits, so that a read-only mount gets its own message instead of
    // being called write-protected.
    if (CurrentFileOps().access(path.c_str(), W_OK) != 0 && errno == EROFS) {
        if (error)
            *error = "cannot replace " + path.string() + ": its file system is read-only";
        return false;
    }
    // A file without any write bit is protected on purpose, even from a user (root) whom the
    // system would let write it.
    if ((info.st_mode & 0222) == 0 || CurrentFileOps().access(path.c_str(), W_OK) != 0) {
        if (error)
            *error = "cannot replace " + path.string() + ": it is write-protected";
        return false;
    }
    return true;
}

// Best effort: a folder that cannot be opened gives 0, and an entry that cannot be examined or
// removed is passed over.
int RemoveStaleTemporaries(const fs::path& target) {
    const fs::path folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    const time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsOurTemporaryName(name, prefix))
            continue;
        const fs::path path = folder / name;
        struct stat info {};
        // lstat keeps a link of a matching name from being judged by its target. Files of other
        // users are left alone.
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
            continue;
        // The age protects a temporary that another process may still be writing: at 599 seconds
        // it stays, at 600 it goes.
        if (now - info.st_mtime >= kStaleTemporaryAgeS && unlink(path.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

// Loops because write may take part of the data. Empty input succeeds without a call.
bool WriteAll(int fd, std::string_view bytes, const std::string& what, std::string* error) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            CurrentFileOps().write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = ErrnoText("cannot write " + what, errno);
            return false;
        }
        // No progress and no error would otherwise loop forever; it is reported as a full disk.
        if (n == 0) {
            if (error)
                *error = ErrnoText("cannot write " + what, ENOSPC);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// A body written beside its target, flushed and closed, waiting for its rename.
struct Staged {
    fs::path temporary;
    fs::path target;
};

// On success the caller owns the temporary named in *staged. On failure *staged is not set and a
// temporary already created has been unlinked. noTemporary becomes true solely when makeTemp
// fails.
bool Stage(const fs::path& requested, const BodyWriter& writeBody, Staged* staged,
           std::string* error, bool* noTemporary) {
    if (noTemporary)
        *noTemporary = false;
    fs::path target;
    // Must come first: the later steps use the resolved target, and a rename over the link's own
    // name would replace the link instead of its file.
    if (!ResolveLinks(requested, &target, error))
        return false;
    if (!IsFileWritable(target, error))
        return false;
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        if (error)
            *error = "cannot replace " + target.string() + ": it is a folder, not a file";
        return false;
    }
    RemoveStaleTemporaries(target);

    // The temporary lives in the target's own folder because rename cannot move a file between
    // file systems.
    const fs::path folder = FolderOf(target);
    const std::string pattern = (folder / (TemporaryPrefix(target) + "XXXXXX")).string();
    // mkstemp writes the chosen name over the XXXXXX, so it needs a writable, NUL-terminated
    // buffer; tempPath below is read back from it.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Descriptor fd(CurrentFileOps().makeTemp(name.data()));
    if (fd.get() < 0) {
        if (noTemporary)
            *noTemporary = true;
        if (error)
            *error = ErrnoText("cannot create a temporary file in " +
                                   fs::absolute(folder).lexically_normal().string(),
                               errno);
        return false;
    }
    const std::string tempPath(name.data());
    // The message is built before the call, so the close and unlink here cannot disturb the errno
    // it describes. release keeps the destructor from closing the descriptor again.
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        close(fd.release());
        unlink(tempPath.c_str());
        return false;
    };
    std::string bodyError;
    if (!writeBody(fd.get(), &bodyError))
        return fail(bodyError);
    // Keep the permissions an existing file had; a new file gets the usual 0666 less umask.
    struct stat existing {};
    mode_t mode = 0666;
    if (stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is put back at once. With a umask of
        // 022, 0666 becomes 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    // mkstemp creates the file with mode 0600, which the target would otherwise take on after the
    // rename.
    fchmod(fd.get(), mode);
    // Flushed before the rename, since after a crash the new name could otherwise stand for data
    // that never reached the disk.
    if (CurrentFileOps().fsync(fd.get()) != 0)
        return fail(ErrnoText("cannot flush " + target.string(), errno));
    // A delayed write error can surface at close, so its result counts. fail is not used here
    // because the descriptor has already been given up.
    if (close(fd.release()) != 0) {
        const int code = errno;
        unlink(tempPath.c_str());
        if (error)
            *error = ErrnoText("cannot close " + target.string(), code);
        return false;
    }
    *staged = Staged{tempPath, target};
    return true;
}

// Renames a staged body over its target; false (the temporary removed) on failure.
bool Commit(const Staged& staged, std::string* error) {
    if (CurrentFileOps().rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
        const int code = errno;
        unlink(staged.temporary.c_str());
        if (error)
            *error = ErrnoText("cannot replace " + staged.target.string(), code);
        return false;
    }
    // Make the rename itself durable.
    Descriptor dirFd(open(FolderOf(staged.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place by now, so a folder that cannot be opened or flushed does
    // not turn the result into a failure.
    if (dirFd.get() >= 0)
        fsync(dirFd.get());
    return true;
}

}  // namespace

bool ReplaceFileAtomically(const fs::path& requested, const BodyWriter& writeBody,
                           std::string* error, bool* noTemporary) {
    Staged staged;
    // Commit runs only after Stage succeeded, and either one cleans up its own temporary.
    return Stage(requested, writeBody, &staged, error, noTemporary) && Commit(staged, error);
}

// A repeated target keeps its first position in the list. Its source is cleared, as Commit would
// otherwise copy the earlier source and ignore the new bytes.
void FileGroup::Add(const fs::path& target, std::string bytes, std::string label) {
    for (File& file : m_files) {
        if (file.target == target) {
            file.bytes = std::move(bytes);
            file.label = std::move(label);
            file.source.clear();
            return;
        }
    }
    m_files.push_back(File{target, std::move(bytes), std::move(label), {}});
}

// Add creates or resets the entry and clears its source, so the source has to be set afterwards.
// The source is opened at Commit, and must still exist then.
void FileGroup::AddCopyOf(const fs::path& target, const fs::path& source, std::string label) {
    Add(target, {}, std::move(label));
    for (File& file : m_files) {
        if (file.target == target)
            file.source = source;
    }
}

namespace {

// Copies source's bytes to fd, a buffer at a time.
bool CopyAll(int fd, const fs::path& source, const std::string& what, std::string* error) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = source.string() + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = source.string() + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        // A zero read is the end and leaves ok true. A failed WriteAll stores false in ok and
        // leaves the loop by the same break, so the input is closed on both ways out.
        if (got == 0 || !(ok = WriteAll(fd, std::string_view(buffer.data(), size_t(got)), what,
                                        error)))
            break;
    }
    close(in);
    return ok;
}

}  // namespace

// Works in two passes, staging then renaming. An empty group succeeds. The list of files is kept
// afterwards, whatever the result.
bool FileGroup::Commit(std::string* error) {
    std::vector<Staged> staged;
    auto discard = [&] {
        for (const Staged& s : staged)
            unlink(s.temporary.c_str());
    };
    for (const File& file : m_files) {
        Staged one;
        std::string reason;
        if (!Stage(
                file.target,
                [&](int fd, std::string* e) {
                    // An empty source path is what marks a body held in memory.
                    return file.source.empty()
                               ? WriteAll(fd, file.bytes, file.target.string(), e)
                               : CopyAll(fd, file.source, file.target.string(), e);
                },
                &one, &reason, nullptr)) {
            // Stage has removed the temporary of the file that failed; discard removes those
            // staged before it.
            if (error)
                *error = file.label.empty() ? reason : file.label + ": " + reason;
            discard();
            return false;
        }
        // One entry per file in the same order, so staged[i] belongs to m_files[i]; the error
        // label below relies on this.
        staged.push_back(one);
    }
    // Every body is on disk: now the renames, each existing target kept until all are done.
    struct Done {
        fs::path target;
        fs::path backup;  // empty: there was no file before
    };
    std::vector<Done> done;
    auto rollBack = [&] {
        // Undone newest first, so the targets go back in the reverse order of their renames.
        for (auto d = done.rbegin(); d != done.rend(); ++d) {
            if (d->backup.empty())
                unlink(d->target.c_str());
            else
                ::rename(d->backup.c_str(), d->target.c_str());
        }
    };
    for (size_t i = 0; i < staged.size(); ++i) {
        fs::path backup;
        std::error_code ec;
        if (fs::exists(staged[i].target, ec)) {
            backup = staged[i].temporary.string() + ".old";
            // A hard link keeps the old contents reachable while the target's name stays in place,
            // so there is no moment without a file, and no data is copied.
            if (link(staged[i].target.c_str(), backup.c_str()) != 0)
                backup.clear();  // no hard links here: this one cannot be put back
        }
        std::string reason;
        if (!orvane::Commit(staged[i], &reason)) {
            if (error)
                *error = m_files[i].label.empty() ? reason : m_files[i].label + ": " + reason;
            // The failed rename left this target as it was, so its extra link is no longer needed.
            if (!backup.empty())
                unlink(backup.c_str());
            rollBack();
            // Starts at i + 1 because the inner Commit already removed the temporary of file i.
            for (size_t j = i + 1; j < staged.size(); ++j)
                unlink(staged[j].temporary.c_str());
            for (const Done& d : done) {
                if (!d.backup.empty())
                    unlink(d.backup.c_str());
            }
            return false;
        }
        done.push_back(Done{staged[i].target, backup});
    }
    // The backups go only after the last rename, since until then any of them may be needed to
    // roll back.
    for (const Done& d : done) {
        if (!d.backup.empty())
            unlink(d.backup.c_str());
    }
    return true;
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string* error) {
    return ReplaceFileAtomically(
        target, [&](int fd, std::string* e) { return WriteAll(fd, bytes, target.string(), e); },
        error);
}

// Asks for one byte more than allowed, which tells a file of exactly maxBytes from a larger one
// without reading the rest. With a limit of 1048576, at most 1048577 bytes are read, and getting
// them all means refusal. *bytes is set only on success.
bool ReadWholeFile(const fs::path& path, std::string* bytes, std::string* error, size_t maxBytes) {
    std::string data;
    if (!ReadUpTo(path, maxBytes + 1, &data, error))
        return false;
    if (data.size() > maxBytes) {
        if (error)
            *error =
                path.string() + " is too large (more than " + std::to_string(maxBytes) + " bytes)";
        return false;
    }
    *bytes = std::move(data);
    return true;
}

// Passes the limit itself without the extra byte, so a longer file is cut silently and counts as
// success.
bool ReadFilePrefix(const fs::path& path, size_t maxBytes, std::string* bytes, std::string* error) {
    return ReadUpTo(path, maxBytes, bytes, error);
}

bool ReadInput(const std::string& pathOrDash, size_t maxBytes, std::string* bytes,
               std::string* error) {
    // A file really named "-" has to be given as "./-".
    if (pathOrDash != "-")
        return ReadWholeFile(pathOrDash, bytes, error, maxBytes);
    std::string data;
    if (!ReadDescriptorUpTo(STDIN_FILENO, "standard input", maxBytes + 1, &data, error))
        return false;
    // Reported under "-" and before the size check, as for files, so input that is then refused is
    // observed too.
    NoteRead("-", data);
    if (data.size() > maxBytes) {
        if (error)
            *error =
                "standard input is too large (more than " + std::to_string(maxBytes) + " bytes)";
        return false;
    }
    *bytes = std::move(data);
    return true;
}

}  // namespace orvane
