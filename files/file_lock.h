#pragma once
// Advisory locks for read-modify-write of a shared file (the outage ledger, the kept track copy,
// sfd.dat, the route): a second writer waits for the first, then reads what the first wrote.

#include <filesystem>
#include <functional>
#include <string>

namespace orvane {

/// How long a writer waits for another before it refuses, by default.
constexpr int kLockWaitS = 120;

/// An exclusive lock on a file, held while the object lives. The lock is taken on a hidden
/// companion file (".<name>.lock") in the folder of the file the path resolves to, never on the
/// file itself: the file is replaced by rename, and a lock on the old inode would guard nothing.
/// The companion holds the holder's process number, so that a waiting writer can say whom it
/// waits for, and is removed when the lock is released. Locks are advisory: they order
/// Orvane's own writers (commands and the desktop), not other programs.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Takes the lock for target, waiting up to waitS seconds. onWait (when given) is called
    /// once, with a sentence naming the holder, if the lock is not free at once. False with
    /// the reason when the lock cannot be taken in time or its file cannot be made.
    bool Acquire(const std::filesystem::path& target, double waitS,
                 const std::function<void(const std::string&)>& onWait, std::string* error);
    bool held() const { return m_fd >= 0; }
    void Release();

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

/// The companion file that carries target's lock.
std::filesystem::path LockFileFor(const std::filesystem::path& target);

}  // namespace orvane
