/*
 * Stands in for the user while it lives: construction registers it through SetNotifier and
 * destruction sets null, not an earlier notifier, so two lifetimes must not overlap. Calls are
 * logged in order for the test to inspect, and replies come from fields the test fills beforehand.
 */
#pragma once
// A notifier that records what the engine shows and answers from a script.

#include <deque>
#include <string>
#include <vector>

#include "base/notifier.h"

namespace orvane::testing {

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
};

class RecordingNotifier : public UserNotifier {
public:
    RecordingNotifier() { SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(nullptr); }

    MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                              MessageButtons buttons) override {
        messages.push_back({text, caption, icon, buttons});
        if (!answers.empty()) {
            const MessageResult answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // With no scripted answer left, Retry/Cancel gets Cancel, so a caller that repeats on
        // Retry does not loop forever.
        return buttons == MessageButtons::RetryCancel ? MessageResult::Cancel : MessageResult::Ok;
    }

    // The request is logged even when refused; on refusal the caller's credentials stay untouched.
    bool AskCredentials(const std::string& server, Credentials* credentials) override {
        credentialRequests.push_back(server);
        if (!offerCredentials) {
            return false;
        }
        *credentials = offered;
        return true;
    }

    std::vector<ShownMessage> messages;
    std::deque<MessageResult> answers;
    std::vector<std::string> credentialRequests;
    bool offerCredentials = false;
    Credentials offered;
};

}  // namespace orvane::testing
