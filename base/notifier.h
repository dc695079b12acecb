#pragma once
// How the engine reports to the user. The desktop application implements this with message
// boxes, the command line with stderr and terminal prompts. The texts are the system's own.

#include <string>

namespace orvane {

enum class MessageIcon { Information, Warning, Stop, Question };
enum class MessageButtons { Ok, RetryCancel };
enum class MessageResult { Ok, Retry, Cancel };

struct Credentials {
    std::string user;
    std::string password;
};

class UserNotifier {
public:
    virtual ~UserNotifier() = default;

    /// Shows a modal message. An empty caption means the default caption "Error".
    virtual MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                      MessageIcon icon, MessageButtons buttons) = 0;

    /// Asks for a user name and password for the named server; false when the user declines.
    virtual bool AskCredentials(const std::string& server, Credentials* credentials) = 0;
};

/// Writes messages to stderr and declines every question. In place until another is installed.
class StderrNotifier : public UserNotifier {
public:
    MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                              MessageButtons buttons) override;
    bool AskCredentials(const std::string& server, Credentials* credentials) override;
};

/// The installed notifier (never null).
UserNotifier& Notifier();

/// Installs a notifier for the whole process; nullptr restores the stderr notifier. The caller
/// keeps ownership and keeps it alive while installed.
void SetNotifier(UserNotifier* notifier);

}  // namespace orvane
