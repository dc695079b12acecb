#pragma once
// Helpers shared by the test suites: a fixed clock, a temporary working folder, and the path of
// the shared real-world test data.

#include <filesystem>
#include <string>

#include "base/date_time.h"

namespace orvane::testing {

/// Fixes "now" (UTC) for the lifetime of the object; the system clock comes back afterwards.
class FixedClock {
public:
    explicit FixedClock(const DateTime& now);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

/// A fresh temporary folder that is the working directory for the lifetime of the object.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

/// Absolute path of a file under the shared test data (../shared/testdata from the repository
/// root, or ORVANE_TESTDATA when set).
std::filesystem::path TestDataPath(const std::string& relative);

/// Copies a shared test file into the working folder as a user's own, writable file (the
/// shared data is read-only, and the writers respect a write-protected file).
void CopyTestData(const std::string& relative, const std::filesystem::path& to);

/// Whole file as bytes.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace orvane::testing
