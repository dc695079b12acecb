/*
 * Gives tests a controlled clock, a private working directory and whole-file access to test data.
 * The clock and directory objects change process-wide state and undo it when destroyed, so they
 * suit scoped use, not parallel tests in one process.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "base/clock.h"

namespace orvane::testing {

FixedClock::FixedClock(const DateTime& now) {
    SetClockSource([now] { return now; });
}

FixedClock::~FixedClock() {
    SetClockSource({});
}

TempWorkDir::TempWorkDir() : m_previous(std::filesystem::current_path()) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("orvane-test-" + std::to_string(rd()) + std::to_string(attempt));
        // False means the name already exists, so another is tried; a folder left by someone else
        // is never adopted. Other failures throw.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            break;
        }
    }
    if (m_path.empty()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    std::filesystem::current_path(m_path);
}

TempWorkDir::~TempWorkDir() {
    // The error code keeps these calls from throwing out of a destructor. The directory is left
    // before it is removed, as some platforms refuse to delete the current one.
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TestDataPath(const std::string& relative) {
    // Resolved once, on the first call: a relative ORVANE_TESTDATA is taken from the working
    // directory of that moment, and later directory changes do not move the root.
    static const std::filesystem::path root = [] {
        if (const char* env = std::getenv("ORVANE_TESTDATA")) {
            return std::filesystem::absolute(env);
        }
        return std::filesystem::absolute(std::filesystem::path(ORVANE_SOURCE_DIR) / ".." /
                                         "shared" / "testdata");
    }();
    return root / relative;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void CopyTestData(const std::string& relative, const std::filesystem::path& to) {
    WriteFileBytes(to, ReadFileBytes(TestDataPath(relative)));
}

}  // namespace orvane::testing
