#pragma once
// Long commands on a terminal: a progress bar on stderr, and Ctrl-C taken as a request to stop
// between items instead of ending the process mid-write.

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string>

namespace orvane::cli {

/// Set by Ctrl-C (or SIGTERM) while an InterruptGuard lives.
bool Interrupted();
const std::atomic<bool>* InterruptFlag();

class InterruptGuard {
public:
    InterruptGuard();  // clears the flag
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

/// "12:05" for 725 s.
std::string Clock(int64_t seconds);

/// Draws "[#####.....] 120/288 departures, 0:03 elapsed, 0:05 to go" over itself.
void DrawProgress(int64_t done, int64_t total, const char* items, int64_t elapsedS);

/// Clears the bar's line.
void ClearProgress();

}  // namespace orvane::cli
