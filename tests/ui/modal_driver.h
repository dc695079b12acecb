#pragma once
// Answers modal dialogs and message boxes in order while the code under test waits in them.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

class ModalDriver : public QObject {
public:
    /// Gets the active modal widget; returns true when it has dealt with it, false to be asked
    /// again on the next tick (for example while waiting for a button to come on).
    using Handler = std::function<bool(QWidget*)>;

    ModalDriver() {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Tick);
        m_timer.start(20);
    }

    void Then(Handler handler) { m_handlers.push_back(std::move(handler)); }

    /// A message box: records its caption and text, then presses the button.
    void ThenMessage(QString* caption, QString* text,
                     QMessageBox::StandardButton button = QMessageBox::Ok) {
        Then([=, this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            if (caption)
                *caption = box->windowTitle();
            if (text)
                *text = box->text();
            if (QAbstractButton* b = box->button(button)) {
                b->click();
            } else {
                m_unexpected +=
                    QStringLiteral("a message without the button asked for: ") + box->text();
                box->reject();
            }
            return true;
        });
    }

    enum class Close { Accept, Reject, Leave };

    /// A dialog of type D: act on it, then accept or reject it (Leave: act closes it).
    template <typename D>
    void ThenDialog(std::function<void(D*)> act, Close close = Close::Accept) {
        Then([act = std::move(act), close](QWidget* w) {
            auto* dlg = qobject_cast<D*>(w);
            if (!dlg)
                return false;
            act(dlg);
            if (close != Close::Leave) {
                QTimer::singleShot(0, dlg, close == Close::Accept ? &D::accept : &D::reject);
            }
            return true;
        });
    }

    /// Every handler ran and no dialog came up that none of them expected.
    bool Done() const { return m_handlers.empty() && m_unexpected.isEmpty(); }
    /// Titles of dialogs that were closed because nothing answered them.
    const QString& Unexpected() const { return m_unexpected; }
    int Remaining() const { return static_cast<int>(m_handlers.size()); }

private:
    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || (m_last && m_last.data() == w)) {
            m_waitingTicks = 0;
            return;
        }
        // A dialog nobody answers would hang the test until its watchdog: it is closed after a
        // while and named, so the test fails at once with the dialog it did not expect.
        if (++m_waitingTicks > (m_handlers.empty() ? kUnexpectedTicks : kUnansweredTicks)) {
            m_unexpected += (m_unexpected.isEmpty() ? QString() : QStringLiteral("; ")) +
                            w->windowTitle() + DialogText(w);
            m_waitingTicks = 0;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
            return;
        }
        if (m_handlers.empty())
            return;
        // Taken off the queue first: a handler that opens a nested dialog lets the next
        // handler answer it from inside.
        Handler handler = std::move(m_handlers.front());
        m_handlers.pop_front();
        QPointer<QWidget> current = w;
        if (handler(w)) {
            m_last = current;
            m_waitingTicks = 0;
        } else {
            m_handlers.push_front(std::move(handler));
        }
    }

    static QString DialogText(QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box ? QStringLiteral(": ") + box->text() : QString();
    }

    static constexpr int kUnexpectedTicks = 150;    // 3 s with nothing left to answer it
    static constexpr int kUnansweredTicks = 10000;  // 200 s of a handler still waiting

    QTimer m_timer;
    int m_waitingTicks = 0;
    QString m_unexpected;
    std::deque<Handler> m_handlers;
    QPointer<QWidget> m_last;
};
