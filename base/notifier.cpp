/*
 * Routes user messages and password requests to one process-wide handler: SetNotifier stores a
 * pointer, and Notifier returns its target or, while it is null, the stderr fallback.
 */
#include "base/notifier.h"

#include <cstdio>

namespace orvane {
namespace {

// Function-local, so the pointer is ready even when first used during static initialisation.
UserNotifier*& Installed() {
    static UserNotifier* installed = nullptr;
    return installed;
}

}  // namespace

MessageResult StderrNotifier::ShowMessage(const std::string& text, const std::string& caption,
                                          MessageIcon /*icon*/, MessageButtons buttons) {
    std::fprintf(stderr, "%s: %s\n", caption.empty() ? "Error" : caption.c_str(), text.c_str());
    // Nobody can answer here, so Cancel keeps a caller that repeats on Retry from looping.
    return buttons == MessageButtons::RetryCancel ? MessageResult::Cancel : MessageResult::Ok;
}

bool StderrNotifier::AskCredentials(const std::string& /*server*/, Credentials* /*credentials*/) {
    return false;
}

UserNotifier& Notifier() {
    static StderrNotifier fallback;
    UserNotifier* installed = Installed();
    return installed ? *installed : fallback;
}

void SetNotifier(UserNotifier* notifier) {
    Installed() = notifier;
}

}  // namespace orvane
