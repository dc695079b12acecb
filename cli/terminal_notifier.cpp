/*
 * Serves messages and credential requests without a window. Messages go to stderr and are answered
 * at once, without waiting for input. Credentials come from the environment if both variables
 * exist, otherwise from prompts that need stdin and stderr to be terminals.
 */
#include "terminal_notifier.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace orvane::cli {
namespace {

bool ReadLine(std::string* line) {
    line->clear();
    return static_cast<bool>(std::getline(std::cin, *line));
}

}  // namespace

MessageResult TerminalNotifier::ShowMessage(const std::string& text, const std::string& caption,
                                            MessageIcon /*icon*/, MessageButtons buttons) {
    std::cerr << (caption.empty() ? "Error" : caption) << ": " << text << "\n";
    // Cancel ends a retry offer, as nobody is asked; Ok answers the other button sets.
    return buttons == MessageButtons::RetryCancel ? MessageResult::Cancel : MessageResult::Ok;
}

bool TerminalNotifier::AskCredentials(const std::string& server, Credentials* credentials) {
    const char* user = std::getenv("ORVANE_ALMANAC_USER");
    const char* password = std::getenv("ORVANE_ALMANAC_PASSWORD");
    if (user && password) {
        credentials->user = user;
        credentials->password = password;
        return true;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
        return false;
    }
    std::cerr << "The almanac server " << server << " asks for a user name and password.\n"
              << "User name (empty to cancel): ";
    if (!ReadLine(&credentials->user) || credentials->user.empty()) {
        return false;
    }
    std::cerr << "Password: ";
    termios saved{};
    const bool haveTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = ReadLine(&credentials->password);
    if (haveTerminal) {
        // Restored before the result is looked at, so echo returns even when the read fails.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    // With echo off the user's Enter does not show, so the line is ended here.
    std::cerr << "\n";
    return ok;
}

}  // namespace orvane::cli
