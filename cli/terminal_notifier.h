#pragma once
// Messages on stderr; credentials from the environment or, on a terminal, from the user.

#include "base/notifier.h"

namespace orvane::cli {

class TerminalNotifier : public UserNotifier {
public:
    MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                              MessageButtons buttons) override;
    /// ORVANE_ALMANAC_USER and ORVANE_ALMANAC_PASSWORD when set; otherwise asks on the
    /// terminal (the password without echo); declines when there is no terminal.
    bool AskCredentials(const std::string& server, Credentials* credentials) override;
};

}  // namespace orvane::cli
