/*
 * Turns the engine's blocking questions into modal Qt dialogs and returns the user's answer as a
 * plain value. Each method builds, runs and reads its dialog inside one lambda passed to
 * OnGuiThread. The lambdas write to the caller's locals by reference, which works only because
 * OnGuiThread does not return before the lambda has finished.
 */
#include "qt_notifier.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "credentials_dlg.h"

namespace {

// Runs f on the GUI thread and waits for it.
template <typename F>
void OnGuiThread(F f) {
    // The direct call is needed: a blocking queued call from the GUI thread to itself would wait
    // forever.
    if (QThread::currentThread() == qApp->thread()) {
        f();
    } else {
        // The GUI thread must be processing events here; if it were blocked waiting for this
        // worker, neither would go on.
        QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
    }
}

}  // namespace

orvane::MessageResult QtNotifier::ShowMessage(const std::string& text, const std::string& caption,
                                              orvane::MessageIcon icon,
                                              orvane::MessageButtons buttons) {
    orvane::MessageResult result = orvane::MessageResult::Ok;
    OnGuiThread([&] {
        QMessageBox::Icon boxIcon = QMessageBox::Information;
        switch (icon) {
            case orvane::MessageIcon::Information:
                boxIcon = QMessageBox::Information;
                break;
            case orvane::MessageIcon::Warning:
                boxIcon = QMessageBox::Warning;
                break;
            case orvane::MessageIcon::Stop:
                boxIcon = QMessageBox::Critical;
                break;
            case orvane::MessageIcon::Question:
                boxIcon = QMessageBox::Question;
                break;
        }
        // A box without a caption of its own gets the system's default caption, "Error".
        QMessageBox box(boxIcon,
                        caption.empty() ? QStringLiteral("Error") : QString::fromStdString(caption),
                        QString::fromStdString(text),
                        buttons == orvane::MessageButtons::RetryCancel
                            ? (QMessageBox::Retry | QMessageBox::Cancel)
                            : QMessageBox::Ok);
        box.setDefaultButton(buttons == orvane::MessageButtons::RetryCancel ? QMessageBox::Retry
                                                                            : QMessageBox::Ok);
        const int answer = box.exec();
        // With a lone OK button, closing the box counts as OK; with Retry and Cancel, it counts as
        // Cancel.
        result = answer == QMessageBox::Retry    ? orvane::MessageResult::Retry
                 : answer == QMessageBox::Cancel ? orvane::MessageResult::Cancel
                                                 : orvane::MessageResult::Ok;
    });
    return result;
}

bool QtNotifier::AskCredentials(const std::string& server, orvane::Credentials* credentials) {
    bool accepted = false;
    OnGuiThread([&] {
        CCredentialsDlg dlg(QString::fromStdString(server), QApplication::activeWindow());
        // Cancelling leaves the caller's credentials as they were, and the method returns false.
        if (dlg.exec() == QDialog::Accepted) {
            credentials->user = dlg.user().toStdString();
            credentials->password = dlg.password().toStdString();
            accepted = true;
        }
    });
    return accepted;
}
