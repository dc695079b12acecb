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

FileOps& CurrentFileOps() {
    static FileOps ops{::mkstemp, ::write, ::fsync, ::rename};
    return ops;
}

namespace {

std::string ErrnoText(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

std::string TemporaryPrefix(const fs::path& target) {
    std::string prefix(".");
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

bool IsOurTemporaryName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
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
    std::string data;
    char buffer[65536];
    while (data.size() < limit) {
        const size_t want = std::min(sizeof buffer, limit - data.size());
        const ssize_t n = read(fd, buffer, want);
        if (n < 0) {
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

bool ReadUpTo(const fs::path& path, size_t limit, std::string* bytes, std::string* error) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (error)
            *error = ErrnoText("cannot open " + path.string(), errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (error)
            *error = path.string() + " is a folder, not a file";
        return false;
    }
    return ReadDescriptorUpTo(fd.get(), path.string(), limit, bytes, error);
}

}  // namespace

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool ResolveLinks(const fs::path& path, fs::path* resolved, std::string* error) {
    std::error_code ec;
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
    // A file without any write bit is protected on purpose, even from a user (root) whom the
    // system would let write it.
    if ((info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) {
        if (error)
            *error = "cannot replace " + path.string() + ": it is write-protected";
        return false;
    }
    return true;
}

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
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
            continue;
        if (now - info.st_mtime >= kStaleTemporaryAgeS && unlink(path.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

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
        if (n == 0) {
            if (error)
                *error = ErrnoText("cannot write " + what, ENOSPC);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

bool ReplaceFileAtomically(const fs::path& requested, const BodyWriter& writeBody,
                           std::string* error, bool* noTemporary) {
    if (noTemporary)
        *noTemporary = false;
    fs::path target;
    if (!ResolveLinks(requested, &target, error))
        return false;
    if (!IsFileWritable(target, error))
        return false;
    RemoveStaleTemporaries(target);

    const fs::path folder = FolderOf(target);
    const std::string pattern = (folder / (TemporaryPrefix(target) + "XXXXXX")).string();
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
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    fchmod(fd.get(), mode);
    if (CurrentFileOps().fsync(fd.get()) != 0)
        return fail(ErrnoText("cannot flush " + target.string(), errno));
    if (close(fd.release()) != 0) {
        const int code = errno;
        unlink(tempPath.c_str());
        if (error)
            *error = ErrnoText("cannot close " + target.string(), code);
        return false;
    }
    if (CurrentFileOps().rename(tempPath.c_str(), target.c_str()) != 0) {
        const int code = errno;
        unlink(tempPath.c_str());
        if (error)
            *error = ErrnoText("cannot replace " + target.string(), code);
        return false;
    }
    // Make the rename itself durable.
    Descriptor dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        fsync(dirFd.get());
    return true;
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string* error) {
    return ReplaceFileAtomically(
        target, [&](int fd, std::string* e) { return WriteAll(fd, bytes, target.string(), e); },
        error);
}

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

bool ReadFilePrefix(const fs::path& path, size_t maxBytes, std::string* bytes, std::string* error) {
    return ReadUpTo(path, maxBytes, bytes, error);
}

bool ReadInput(const std::string& pathOrDash, size_t maxBytes, std::string* bytes,
               std::string* error) {
    if (pathOrDash != "-")
        return ReadWholeFile(pathOrDash, bytes, error, maxBytes);
    std::string data;
    if (!ReadDescriptorUpTo(STDIN_FILENO, "standard input", maxBytes + 1, &data, error))
        return false;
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
