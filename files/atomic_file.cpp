#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace orvane {
namespace {

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        if (error)
            *error = ErrnoText("cannot create a temporary file in " + folder.string());
        return false;
    }
    const std::string tempPath(name.data());
    auto fail = [&](const std::string& what) {
        if (error)
            *error = ErrnoText(what);
        close(fd);
        unlink(tempPath.c_str());
        return false;
    };
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write " + target.string());
        }
        written += static_cast<size_t>(n);
    }
    // Keep the permissions an existing file had; a new file gets the usual 0644 (less umask).
    struct stat existing {};
    mode_t mode = 0666;
    if (stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    fchmod(fd, mode);
    if (fsync(fd) != 0) {
        return fail("cannot flush " + target.string());
    }
    if (close(fd) != 0) {
        if (error)
            *error = ErrnoText("cannot close " + target.string());
        unlink(tempPath.c_str());
        return false;
    }
    if (rename(tempPath.c_str(), target.c_str()) != 0) {
        if (error)
            *error = ErrnoText("cannot replace " + target.string());
        unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes, std::string* error,
                   size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path.string();
        return false;
    }
    std::string data;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        data.append(buffer, static_cast<size_t>(in.gcount()));
        if (data.size() > maxBytes) {
            if (error)
                *error = path.string() + " is too large";
            return false;
        }
    }
    if (in.bad()) {
        if (error)
            *error = "cannot read " + path.string();
        return false;
    }
    *bytes = std::move(data);
    return true;
}

}  // namespace orvane
