#pragma once
// The engine's user notifications as modal message boxes and a credentials dialog. Calls from
// a worker thread are carried out on the GUI thread, which the caller's thread waits for.

#include "base/notifier.h"

class QtNotifier : public orvane::UserNotifier {
public:
    orvane::MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                      orvane::MessageIcon icon,
                                      orvane::MessageButtons buttons) override;
    bool AskCredentials(const std::string& server, orvane::Credentials* credentials) override;
};
