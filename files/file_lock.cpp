#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "atomic_file.h"

namespace orvane {
namespace fs = std::filesystem;

namespace {

std::string HolderOf(int fd) {
    char buffer[32] = {};
    const ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
    std::string pid = n > 0 ? std::string(buffer, size_t(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
        return "another Orvane";
    return "another Orvane (process " + pid + ")";
}

}  // namespace

fs::path LockFileFor(const fs::path& target) {
    fs::path resolved;
    if (!ResolveLinks(target, &resolved, nullptr))
        resolved = target;
    return FolderOf(resolved) / ("." + resolved.filename().string() + ".lock");
}

FileLock::~FileLock() {
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept : m_fd(other.m_fd), m_path(other.m_path) {
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_path = other.m_path;
        other.m_fd = -1;
    }
    return *this;
}

void FileLock::Release() {
    if (m_fd >= 0) {
        // Removed while still held, so that no lock file is left beside the user's files; a
        // writer waiting on the removed file sees that it is gone once it gets the lock and
        // takes a new one (below).
        unlink(m_path.c_str());
        flock(m_fd, LOCK_UN);
        close(m_fd);
        m_fd = -1;
    }
}

bool FileLock::Acquire(const fs::path& target, double waitS,
                       const std::function<void(const std::string&)>& onWait,
                       std::string* error) {
    Release();
    const fs::path lockPath = LockFileFor(target);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(waitS * 1000.0));
    bool said = false;
    for (;;) {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            // A folder that takes no new file (read-only, say) has no other writer of ours to
            // wait for, and the write itself fails there with its own reason.
            if (errno == EROFS || errno == EACCES || errno == EPERM)
                return true;
            if (error)
                *error = "cannot lock " + target.string() + " (" + lockPath.string() +
                         "): " + std::strerror(errno);
            return false;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before may have removed the file while this one waited on it: the
            // lock counts only on the file that is there now.
            struct stat held {}, there {};
            if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &there) == 0 &&
                held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
                const std::string pid = std::to_string(getpid()) + "\n";
                if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
                    // The number only helps a waiting writer's message; the lock holds without.
                }
                m_fd = fd;
                m_path = lockPath;
                return true;
            }
            close(fd);
            continue;
        }
        const int code = errno;
        if (code != EWOULDBLOCK && code != EINTR) {
            close(fd);
            if (error)
                *error = "cannot lock " + target.string() + ": " + std::strerror(code);
            return false;
        }
        const std::string holder = HolderOf(fd);
        close(fd);
        if (std::chrono::steady_clock::now() >= deadline) {
            if (error)
                *error = target.string() + " is being written by " + holder + "; waited " +
                         std::to_string(int(waitS + 0.5)) + " s, try again when it has finished";
            return false;
        }
        if (!said && onWait) {
            onWait("waiting for " + holder + " to finish writing " + target.string());
            said = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace orvane
