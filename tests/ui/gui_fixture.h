#pragma once
// The desktop application driven as a user would, headless, on real files in a temporary
// folder: the fixture every GUI test starts from, and the steps they share.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/flight_data.h"
#include "files/almanac_download.h"
#include "main_frame.h"
#include "modal_driver.h"
#include "orvane_app.h"
#include "orvane_view.h"
#include "progress_dlg.h"
#include "results_dlg.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

namespace gui_test {

inline const orvane::DateTime kNow(2026, 8, 18, 12, 0,
                                   0);  // GPS week 384, the week of the test almanac

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    orvane::testing::WriteFileBytes(path, text);
}

inline std::string ReadText(const std::filesystem::path& path) {
    return orvane::testing::ReadFileBytes(path);
}

template <typename T>
T* Find(QWidget* parent, const QString& text) {
    for (T* w : parent->findChildren<T*>()) {
        if (w->text() == text)
            return w;
    }
    return nullptr;
}

// Clicks the dialog's button with that text once the handler has returned.
inline void ClickLater(QWidget* dialog, const QString& text) {
    QTimer::singleShot(0, Find<QPushButton>(dialog, text), &QPushButton::click);
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

}  // namespace gui_test

class GuiFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<orvane::testing::TempWorkDir> m_dir;
    std::unique_ptr<orvane::testing::FixedClock> m_clock;
    std::unique_ptr<COrvaneApp> m_app;

    void UseRealFiles() {
        orvane::testing::CopyTestData("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt", "Orvane.dat");
        orvane::testing::CopyTestData(
            "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt", "ALMANAC.dat");
    }

    // A message box's own button, found by its text; records the box's text.
    static ModalDriver::Handler ClickButton(const QString& label, QString* text = nullptr) {
        return [=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            if (text)
                *text = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == label) {
                    QTimer::singleShot(0, button, &QAbstractButton::click);
                    return true;
                }
            }
            return false;
        };
    }

    // The file dialog: chooses the file and accepts.
    static ModalDriver::Handler ChooseFile(const std::filesystem::path& path) {
        return [=](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            if (!dlg)
                return false;
            // Typed as a user would, into the dialog's file name field.
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return false;
            name->setText(QString::fromStdString(path.string()));
            QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
            return true;
        };
    }

    COrvaneView* Start() {
        m_app = std::make_unique<COrvaneApp>();
        if (!m_app->InitInstance())
            return nullptr;
        return m_app->mainFrame()->view();
    }

    // Presses OK of the progress dialog once the run has finished, checking on the way that
    // OK stays off and the dialog stays open until then.
    static ModalDriver::Handler FinishProgress(bool* okWasOffAtFirst) {
        return [=](QWidget* w) {
            auto* dlg = qobject_cast<CProgressDlg*>(w);
            if (!dlg)
                return false;
            if (!dlg->finished()) {
                if (!*okWasOffAtFirst) {
                    *okWasOffAtFirst = !dlg->okButton()->isEnabled();
                    dlg->reject();  // Escape before the end is ignored
                    dlg->close();
                }
                return false;
            }
            if (!dlg->okButton()->isEnabled() || dlg->frameIndex() != CProgressDlg::kFinalFrame) {
                return false;
            }
            QTimer::singleShot(0, dlg->okButton(), &QPushButton::click);
            return true;
        };
    }

    // Calculate through its own dialogs, as a user would: OK once the run is done, then the
    // results closed. True when the results are this session's.
    bool Calculate(COrvaneView* view) {
        ModalDriver driver;
        bool okWasOff = false;
        driver.Then(FinishProgress(&okWasOff));
        driver.ThenDialog<CResultsDlg>([](CResultsDlg*) {});
        view->calculateButton()->click();
        return driver.Done() && view->resultsOrigin() == COrvaneView::ResultsOrigin::ThisSession;
    }

private slots:
    void init() {
        m_dir = std::make_unique<orvane::testing::TempWorkDir>();
        m_clock = std::make_unique<orvane::testing::FixedClock>(gui_test::kNow);
        orvane::ComputeGpsWeek();
        // Downloads go to a local port where nothing listens: they fail at once.
        QSettings().setValue(QStringLiteral("almanac/url"),
                             QStringLiteral("http://127.0.0.1:%1/redir/yuma.txt")
                                 .arg(orvane::testing::UnusedPort()));
        orvane::g_printRequested = 0;
        orvane::g_updateAlmanacChosen = 0;
        // Each test starts with the default receiver, in the settings as in the plan.
        QSettings().remove(QStringLiteral("receiver"));
        orvane::g_receiver = orvane::ReceiverProfile();
        QSettings().remove(QStringLiteral("tracks/waypoints"));
        QSettings().remove(QStringLiteral("lastPlan"));
        // A session starts at the default cruise level, interference reported beside.
        orvane::g_flight.cruiseLevelFt = orvane::kDefaultCruiseLevelFt;
        orvane::g_flight.interferenceCounts = false;
    }

    void cleanup() {
        m_app.reset();
        m_clock.reset();
        m_dir.reset();
    }
};
