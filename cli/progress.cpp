/*
 * Turns SIGINT and SIGTERM into a flag that long work can poll, and draws a one-line progress bar
 * on standard error. An InterruptGuard installs the handler while it lives and puts the previous
 * ones back; the handler does nothing but store to the flag.
 */
#include "progress.h"

#include <cstdio>

namespace orvane::cli {
namespace {

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
    g_interrupted.store(true);
}

}  // namespace

bool Interrupted() {
    return g_interrupted.load();
}

const std::atomic<bool>* InterruptFlag() {
    return &g_interrupted;
}

InterruptGuard::InterruptGuard() {
    // Cleared before the handlers go in, so a signal the new handler catches is kept; clearing
    // afterwards could wipe it out.
    g_interrupted = false;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
}

std::string Clock(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

void DrawProgress(int64_t done, int64_t total, const char* items, int64_t elapsedS) {
    constexpr int kWidth = 30;
    const int filled = total > 0 ? int(done * kWidth / total) : 0;
    // Assumes a steady pace: 20 of 60 items in 10 s gives 10 * 40 / 20 = 20 s to go.
    const int64_t remainingS = done > 0 ? elapsedS * (total - done) / done : 0;
    std::fprintf(stderr, "\r[%.*s%.*s] %lld/%lld %s, %s elapsed, %s to go ", filled,
                 "##############################", kWidth - filled,
                 "..............................", static_cast<long long>(done),
                 static_cast<long long>(total), items, Clock(elapsedS).c_str(),
                 Clock(remainingS).c_str());
    std::fflush(stderr);
}

void ClearProgress() {
    std::fprintf(stderr, "\r%80s\r", "");
    std::fflush(stderr);
}

}  // namespace orvane::cli
