// The desktop application driven as a user would, headless, on real files in a temporary
// folder: start-up, the form, Setup, Calculate, printing, downloads and the planning views.

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "almanac_age_dlg.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "core/flight_data.h"
#include "core/outage_ledger.h"
#include "core/outage_window.h"
#include "core/planning.h"
#include "download_dlg.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "files/flight_setup_file.h"
#include "files/sha256.h"
#include "flight_setup_dlg.h"
#include "formats/route_export.h"
#include "gui_fixture.h"
#include "guide_dlg.h"
#include "import_route_dlg.h"
#include "main_frame.h"
#include "modal_driver.h"
#include "orvane_app.h"
#include "orvane_view.h"
#include "paste_notices_dlg.h"
#include "plan_panel.h"
#include "progress_dlg.h"
#include "report_printer.h"
#include "results_dlg.h"
#include "route_chart.h"
#include "route_map.h"
#include "satellite_outages_dlg.h"
#include "satellite_select_dlg.h"
#include "unread_nanus_dlg.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "window_view.h"

using namespace orvane;
namespace fs = std::filesystem;

using namespace gui_test;

// Runs the whole application inside one process and checks it from outside, through its widgets,
// its files and its global plan. Qt Test calls each private slot as a separate test. A typical one
// puts files in the working folder, starts the program, adjusts globals such as g_flight,
// g_almanac or g_gpsWeek, queues answers for the coming dialogs in a ModalDriver, and then
// triggers a button or action. The answers must be queued first, because a modal dialog holds up
// the triggering call until it is closed. Values seen in a dialog are copied to locals and
// compared once it has gone, together with the files left on disk.
class OrvaneGuiTest : public GuiFixture {
    Q_OBJECT

private slots:
    // Start-up with no earlier results must leave an empty sfd.dat and a plan made of defaults.
    // The departure is the fixture's kNow, which the pickers must show as 18 August 2026,
    // 12:00:00.
    void startupWithoutSavedResults() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        QVERIFY(fs::exists("sfd.dat"));
        QCOMPARE(fs::file_size("sfd.dat"), uintmax_t(0));
        QCOMPARE(g_flight.departure, kNow);
        QCOMPARE(g_flight.groundSpeedKt, 450.0f);
        // The allowed outage is derived from the Route Space, so it is compared with the function
        // and not with a number. For 10 NM the Setup dialog test below sees 8 minutes.
        QCOMPARE(g_flight.maxAllowedOutageMin, DefaultMaxAllowedOutageMin(10.0f));
        // The broadcast week number has ten bits and wraps every 1024 weeks. August 2026 lies in
        // full week 2432, and 2432 - 2 x 1024 = 384.
        QCOMPARE(g_flight.almanacWeek, 384);
        QCOMPARE(view->datePicker()->date(), QDate(2026, 8, 18));
        QCOMPARE(view->timePicker()->time(), QTime(12, 0, 0));

        QTreeWidget* list = view->waypointList();
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Waypoint ID"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Waypoint Type"));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("Latitude"));
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("Longitude"));
        QCOMPARE(list->topLevelItemCount(), 9);
        QCOMPARE(g_waypointCount, 9);
        QTreeWidgetItem* first = list->topLevelItem(0);
        QCOMPARE(first->text(0), QString::fromLatin1(g_waypoints[0].ident));
        // The hemisphere is shown by the letter, so a western longitude must end in W and must not
        // carry a minus sign as well.
        QVERIFY(first->text(2).endsWith(QStringLiteral(" N")));
        QVERIFY(first->text(3).endsWith(QStringLiteral(" W")));
        QVERIFY(!first->text(3).startsWith(QLatin1Char('-')));

        // View Results before any calculation: both available, no outage, details off.
        ModalDriver driver;
        CResultsDlg* seen = nullptr;
        bool gpsGo = false, fdeGo = false, detailsOff = false;
        QString gpsText, fdeText, gpsNone, fdeNone;
        // The handler returns false for a widget that is not the results dialog, which leaves the
        // step unanswered. Everything the checks need is copied out here, because the dialog is
        // closed by the time they run.
        driver.Then([&](QWidget* w) {
            seen = qobject_cast<CResultsDlg*>(w);
            if (!seen)
                return false;
            gpsText = seen->gps().availability->text();
            fdeText = seen->fde().availability->text();
            gpsNone = seen->gps().noOutage->text();
            fdeNone = seen->fde().noOutage->text();
            gpsGo = seen->gps().go;
            fdeGo = seen->fde().go;
            detailsOff = !seen->gps().outage->isEnabled() && !seen->fde().outage->isEnabled();
            // Closing is posted with a zero timer, so the handler returns to the driver before the
            // dialog ends.
            QTimer::singleShot(0, seen, &QDialog::accept);
            return true;
        });
        QVERIFY(m_app->mainFrame()->resultsAction()->isEnabled());
        // The trigger returns only when the dialog has been closed, so Done() can be checked
        // straight after it, without waiting.
        m_app->mainFrame()->resultsAction()->trigger();
        QVERIFY(driver.Done());
        QCOMPARE(gpsText, QStringLiteral("GPS is available for this route."));
        QCOMPARE(fdeText, QStringLiteral("FDE is available for this route."));
        QCOMPARE(gpsNone, QStringLiteral("There is no GPS outage for this route."));
        QCOMPARE(fdeNone, QStringLiteral("There is no FDE outage for this route."));
        QVERIFY(gpsGo && fdeGo && detailsOff);
    }

    // Writes a known sfd.dat, spoils the values in memory, and then starts the program. Whatever
    // matches afterwards can only have come from the file.
    void startupWithSavedResults() {
        UseRealFiles();
        // The fields run: available flag, latitude, longitude, duration in minutes, ground speed
        // in knots, start time. The checks below show them as "48.5 N", "30.25 W", "35", "450" and
        // "14:07:05". West is negative in the record.
        g_flight.fde =
            OutageRecord{0, 48.5f, -30.25f, 35.0f, 450.0f, DateTime(2026, 8, 17, 14, 7, 5)};
        // A record with the available flag set, zeros elsewhere and a start in 1900 stands for "no
        // outage". The printing test uses the same form.
        g_flight.gps = OutageRecord{1, 0.0f, 0.0f, 0.0f, 0.0f, DateTime(1900, 1, 1, 0, 0, 0)};
        g_routeSpaceNm = 35.0f;
        std::string error;
        QVERIFY(SaveFlightSetup("sfd.dat", &error));
        // 300 differs from the 450 that was just saved, so reading 450 after Start() proves the
        // speed was loaded. SetDefaultResults() does the same for the two outage records.
        g_flight.groundSpeedKt = 300.0f;
        SetDefaultResults();
        QVERIFY(Start());
        QCOMPARE(g_routeSpaceNm, 35.0f);
        // 30 minutes is the allowed outage that goes with a Route Space of 35 NM, the same pair
        // that the Setup dialog produces when 35 is typed.
        QCOMPARE(g_flight.maxAllowedOutageMin, 30.0f);
        QCOMPARE(g_flight.groundSpeedKt, 450.0f);
        QCOMPARE(g_flight.fde.available, 0);
        QCOMPARE(g_flight.fde.durationMin, 35.0f);

        // The dialog is built but never executed: its constructor already fills the fields from
        // g_flight, which is all this part looks at.
        CResultsDlg results;
        QCOMPARE(results.fde().availability->text(),
                 QStringLiteral("FDE is not available for this route."));
        QVERIFY(!results.fde().go);
        QVERIFY(results.fde().outage->isEnabled());
        QCOMPARE(results.fde().latitude->text(), QStringLiteral("48.5 N"));
        QCOMPARE(results.fde().longitude->text(), QStringLiteral("30.25 W"));
        QCOMPARE(results.fde().duration->text(), QStringLiteral("35"));
        QCOMPARE(results.fde().groundSpeed->text(), QStringLiteral("450"));
        // The "no outage" sentence and the outage details exclude each other: with a failing
        // record the sentence is empty and the details group is enabled.
        QVERIFY(results.fde().noOutage->text().isEmpty());
        QVERIFY(results.fde().start->text().contains(QStringLiteral("14:07:05")));
        // Zero counts as north and east, and the number keeps its decimal point: 0 becomes "0. N"
        // and "0. E", while 48.5 becomes "48.5 N".
        QCOMPARE(results.gps().latitude->text(), QStringLiteral("0. N"));
        QCOMPARE(results.gps().longitude->text(), QStringLiteral("0. E"));
    }

    // A Route Space of 1e30 once made a 105-minute outage GO.
    void startupRefusesARouteSpaceOutOfRange() {
        UseRealFiles();
        // The value goes through the normal save, so the file is well formed and only the number
        // is out of range. The refusal therefore has to come from a check of the value on loading.
        g_routeSpaceNm = 1e30f;
        std::string error;
        QVERIFY(SaveFlightSetup("sfd.dat", &error));
        ModalDriver driver;
        QString caption, text;
        // The warning appears while the program is starting, so its answer has to be queued before
        // Start() is called.
        driver.ThenMessage(&caption, &text);
        QVERIFY(Start());
        QVERIFY(driver.Done());
        QCOMPARE(caption, QStringLiteral("Warning"));
        QVERIFY2(text.contains(QStringLiteral("(1e+30 NM) is outside 0 to 1680 NM")),
                 qPrintable(text));
        // A refused Route Space falls back to the default of 10 NM, and the allowed outage follows
        // it. Keeping the outage that belonged to the refused value would leave the two out of
        // step.
        QCOMPARE(g_routeSpaceNm, 10.0f);
        QCOMPARE(g_flight.maxAllowedOutageMin, DefaultMaxAllowedOutageMin(10.0f));
    }

    // UseRealFiles() is deliberately not called, so the working folder holds no Orvane.dat and
    // start-up has to ask for a route. The first half declines the offer, the second accepts it.
    void missingRouteShowsTheMessageThenOffersARoute() {
        // Quit: the program ends as before (main() returns 1).
        ModalDriver driver;
        QString caption, text, offer;
        driver.ThenMessage(&caption, &text);
        driver.Then(ClickButton(QStringLiteral("&Quit"), &offer));
        // The application is built by hand here because the test needs the false that
        // InitInstance() returns.
        m_app = std::make_unique<COrvaneApp>();
        QVERIFY(!m_app->InitInstance());
        QVERIFY(driver.Done());
        QCOMPARE(text, QStringLiteral("You must first create an active route!"));
        QCOMPARE(caption, QStringLiteral("Error"));
        QVERIFY2(offer.contains(QStringLiteral("Open a route file")), qPrintable(offer));

        // Open Route: a bad file is refused and offered again; a good one is used where it is,
        // and nothing is written in the working folder.
        fs::create_directory("routes");
        WriteText("routes/bad.txt", "1\nx\nA B 10 10\n");
        testing::CopyTestData("routes/pacific_R465_SFO_HNL.txt", "routes/pacific.txt");
        testing::CopyTestData("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                              "ALMANAC.dat");
        QString refusal;
        // The second start-up meets six windows in this order: the error message, the offer, a
        // file dialog answered with the bad file, its refusal, the offer again, and a file dialog
        // answered with the good file. The steps must be queued in that order.
        driver.ThenMessage(nullptr, nullptr);
        driver.Then(ClickButton(QStringLiteral("&Open Route...")));
        // The paths are made absolute, so the choice does not depend on the folder in which the
        // file dialog opens.
        driver.Then(ChooseFile(fs::absolute("routes/bad.txt")));
        driver.ThenMessage(nullptr, &refusal);
        driver.Then(ClickButton(QStringLiteral("&Open Route...")));
        driver.Then(ChooseFile(fs::absolute("routes/pacific.txt")));
        m_app.reset();  // one application at a time: its notifier is the process's
        COrvaneView* view = Start();
        QVERIFY(view);
        QVERIFY(driver.Done());
        QVERIFY2(refusal.contains(QStringLiteral("bad.txt")) &&
                     refusal.contains(QStringLiteral("The current route was not changed")),
                 qPrintable(refusal));
        // The list and the global count must agree after a route is taken from outside the working
        // folder. The exact number depends on the sample file, so only a minimum of two, one leg,
        // is required.
        QCOMPARE(view->waypointList()->topLevelItemCount(), g_waypointCount);
        QVERIFY(g_waypointCount >= 2);
        QVERIFY(view->filesInfo()->text().contains(QStringLiteral("pacific.txt")));
        QVERIFY(!fs::exists("Orvane.dat"));
        // The folder is remembered for the next file dialog.
        QCOMPARE(QSettings().value(QStringLiteral("files/lastFolder")).toString(),
                 QString::fromStdString(fs::absolute("routes").string()));
    }

    // A route or almanac is replaced only when the new one has been read successfully. Each
    // refusal is followed by a check that the path, the count and the tables are the earlier ones.
    void openRouteAndAlmanacKeepWhatIsInUseOnErrors() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        const int before = g_waypointCount;
        ModalDriver driver;
        QString text;
        driver.ThenMessage(nullptr, &text);
        QVERIFY(!view->OpenRouteFrom(QStringLiteral("missing.txt")));
        QVERIFY(driver.Done());
        QVERIFY2(text.contains(QStringLiteral("cannot be opened")), qPrintable(text));
        QCOMPARE(g_waypointCount, before);
        // The path must not move to the refused file either, since later reloads go by the path.
        QCOMPARE(view->routePath(), QStringLiteral("Orvane.dat"));

        // An almanac that cannot be read as one leaves the one in use, tables and all.
        testing::CopyTestData("almanacs/malformed/orekit_wrong_yuma.week0862.txt", "wrong.txt");
        testing::CopyTestData("almanacs/sem/spacelab_almanac.sem.week0384.147456.crlf.txt",
                              "week384.al3");
        // The number of listed satellites is taken while the good almanac is loaded. It must be
        // the same after the refusal, and also after the SEM file, which describes the same week.
        const int32_t listed = ListedSatelliteCount();
        driver.ThenMessage(nullptr, &text);
        QVERIFY(!view->UseAlmanacFrom(QStringLiteral("wrong.txt")));
        QVERIFY(driver.Done());
        QVERIFY2(text.contains(QStringLiteral("almanac in use was not changed")), qPrintable(text));
        QCOMPARE(g_flight.almanacWeek, 384);
        QCOMPARE(ListedSatelliteCount(), listed);
        QCOMPARE(view->almanacPath(), QStringLiteral("ALMANAC.dat"));

        // SEM is as good as YUMA, and the choice is what the next reload reads.
        QVERIFY(view->UseAlmanacFrom(QStringLiteral("week384.al3")));
        QCOMPARE(view->almanacPath(), QStringLiteral("week384.al3"));
        QCOMPARE(g_flight.almanacWeek, 384);
        QCOMPARE(ListedSatelliteCount(), listed);
        QVERIFY(view->filesInfo()->text().contains(QStringLiteral("week384.al3")));
        // Opening a route loads the almanac again. With ALMANAC.dat deleted, that reload can
        // succeed only from week384.al3, so week 384 afterwards proves that the chosen path was
        // the one used.
        fs::remove("ALMANAC.dat");
        QVERIFY(view->OpenRouteFrom(QString::fromStdString(
            testing::TestDataPath("routes/polar_B480_DEVID_AI.txt").string())));
        QCOMPARE(g_flight.almanacWeek, 384);
    }

    // Each picker changes its own half of the departure and keeps the other. The date change
    // leaves 14:30:00 alone, and the time change then leaves 15 March alone.
    void pickersChangeTheDeparture() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_flight.departure = DateTime(2002, 3, 10, 14, 30, 0);
        // The departure was written straight into the plan, so the pickers must be brought into
        // step with it before one of them is changed.
        view->ShowDeparture();
        view->datePicker()->setDate(QDate(2002, 3, 15));
        QCOMPARE(g_flight.departure, DateTime(2002, 3, 15, 14, 30, 0));
        view->timePicker()->setTime(QTime(6, 5, 0));
        QCOMPARE(g_flight.departure, DateTime(2002, 3, 15, 6, 5, 0));
    }

    // Opens Setup twice, first leaving with Cancel and then with OK, to separate what the dialog
    // changes at once from what it changes only when accepted.
    void setupDialogRouteSpaceAndCancel() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ModalDriver driver;
        QString routeSpace, outage, after35, after355, after7;
        driver.Then([&](QWidget* w) {
            auto* dlg = qobject_cast<CFlightSetupDlg*>(w);
            if (!dlg)
                return false;
            routeSpace = dlg->routeSpaceEdit()->text();
            outage = dlg->maxOutageEdit()->text();
            // Selecting the old text first makes the keystrokes replace it. Real key events are
            // sent because the allowed outage must be updated as the user types, with no button
            // pressed.
            auto type = [&](const QString& text) {
                dlg->routeSpaceEdit()->selectAll();
                QTest::keyClicks(dlg->routeSpaceEdit(), text);
                return dlg->maxOutageEdit()->text();
            };
            // 7 is typed between 35.5 and 35, so the 30 minutes read for 35 has to be worked out
            // anew. Had the two been typed in a row, a field left unchanged would have passed as
            // well.
            after355 = type(QStringLiteral("35.5"));
            after7 = type(QStringLiteral("7"));
            after35 = type(QStringLiteral("35"));
            dlg->datePicker()->setDate(QDate(2026, 9, 1));  // takes effect at once
            QTimer::singleShot(0, dlg, &QDialog::reject);
            return true;
        });
        view->setupButton()->click();
        QVERIFY(driver.Done());
        QCOMPARE(routeSpace, QStringLiteral("10"));
        QCOMPARE(outage, QStringLiteral("8"));
        QCOMPARE(after35, QStringLiteral("30"));
        QCOMPARE(after355, QStringLiteral("30"));
        QCOMPARE(after7, QStringLiteral("5"));
        // Cancel: the numbers stay, the departure change stays, the form's pickers do not move.
        QCOMPARE(g_routeSpaceNm, 10.0f);
        // The date changed in the dialog survives Cancel, with the time of 12:00:00 kept. The main
        // form still shows 18 August and follows only after the accepted run below.
        QCOMPARE(g_flight.departure, DateTime(2026, 9, 1, 12, 0, 0));
        QCOMPARE(view->datePicker()->date(), QDate(2026, 8, 18));

        driver.ThenDialog<CFlightSetupDlg>([&](CFlightSetupDlg* dlg) {
            // The Route Space has to be typed first, because typing it rewrites the allowed outage
            // with 30. The 15 entered afterwards then stands as the user's own choice.
            dlg->routeSpaceEdit()->selectAll();
            QTest::keyClicks(dlg->routeSpaceEdit(), QStringLiteral("35"));
            dlg->maxOutageEdit()->setText(QStringLiteral("15"));
            dlg->groundSpeedEdit()->setText(QStringLiteral("452.5"));
        });
        view->setupButton()->click();
        QVERIFY(driver.Done());
        QCOMPARE(g_flight.maxAllowedOutageMin, 15.0f);
        QCOMPARE(g_routeSpaceNm, 35.0f);
        QCOMPARE(g_flight.groundSpeedKt, 452.5f);
        QCOMPARE(view->datePicker()->date(), QDate(2026, 9, 1));

        // A newly opened dialog must show the 15 minutes that was entered, not the 30 that belongs
        // to 35 NM. Filling the Route Space field on opening may not trigger the derivation.
        CFlightSetupDlg again;
        QCOMPARE(again.maxOutageEdit()->text(), QStringLiteral("15"));
        QCOMPARE(again.groundSpeedEdit()->text(), QStringLiteral("452.5"));
    }

    // The title was cut to "...lease wait." in a 260-pixel dialog: there is room for it whole
    // beside the title bar's icon and buttons, with the picture and OK still in the middle.
    void theProgressDialogHoldsItsWholeTitle() {
        UseRealFiles();
        QVERIFY(Start());
        CProgressDlg dlg;
        // The dialog is not executed, so no event loop of its own is running. The posted events
        // are delivered by hand on each poll until the dialog reports that it has finished.
        QVERIFY(gui_test::WaitFor([&] {
            QCoreApplication::sendPostedEvents();
            return dlg.finished();
        }));
        // TitleWidth() measures the text alone. The 120 pixels left over are the room required for
        // the icon and the buttons of the title bar.
        QVERIFY2(dlg.width() - CProgressDlg::TitleWidth(dlg.windowTitle()) >= 120,
                 qPrintable(QString::number(dlg.width())));
        // The button's centre may be up to 6 pixels from the middle of the dialog, which allows
        // for margins and rounding.
        QVERIFY(std::abs(dlg.okButton()->geometry().center().x() - dlg.width() / 2) <= 6);
        dlg.okButton()->click();
    }

    // Text that does not parse must be refused field by field, each with its own message, and the
    // dialog must stay open.
    void setupRefusesTextThatIsNotANumber() {
        UseRealFiles();
        QVERIFY(Start());
        CFlightSetupDlg dlg;
        dlg.groundSpeedEdit()->setText(QStringLiteral("fast"));
        ModalDriver driver;
        QString text;
        driver.ThenMessage(nullptr, &text);
        // accept() shows the message box and does not return until the driver has answered it. The
        // result of a dialog that was never closed is Rejected, so that value means accept()
        // stopped short of closing.
        dlg.accept();
        QVERIFY(driver.Done());
        QCOMPARE(text, QStringLiteral("Please enter a number."));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));  // still open
        // The speed is put right first, so the second refusal can only come from the outage field.
        // 8.5 is a number but not a whole one, hence the different message.
        dlg.groundSpeedEdit()->setText(QStringLiteral("450"));
        dlg.maxOutageEdit()->setText(QStringLiteral("8.5"));
        driver.ThenMessage(nullptr, &text);
        dlg.accept();
        QCOMPARE(text, QStringLiteral("Please enter an integer."));
    }

    // All these texts parse as numbers, so the refusal depends on the range alone: 1 to 1500
    // knots, and 0 to 1440 minutes, which is a full day.
    void setupRefusesImpossiblePlans() {
        // Each of these once gave GO (or STOP beside "no outage") for any sky.
        UseRealFiles();
        QVERIFY(Start());
        const float speedBefore = g_flight.groundSpeedKt;
        // Each row has one bad field and one good one, so the message shows which check fired.
        // 0.5, 1500.5 and 1441 lie just outside their limits, while -450 and 1e30 lie far outside.
        struct Case {
            const char* speed;
            const char* outage;
            const char* message;
        } cases[] = {
            {"-450", "15", "Please enter a ground speed from 1 to 1500 knots."},
            {"1e30", "15", "Please enter a ground speed from 1 to 1500 knots."},
            {"0.5", "15", "Please enter a ground speed from 1 to 1500 knots."},
            {"1500.5", "15", "Please enter a ground speed from 1 to 1500 knots."},
            {"450", "-5", "Please enter a maximum allowed outage from 0 to 1440 minutes."},
            {"450", "1441", "Please enter a maximum allowed outage from 0 to 1440 minutes."},
        };
        for (const auto& c : cases) {
            // A fresh dialog for each case keeps the text and the result of one refusal from
            // affecting the next.
            CFlightSetupDlg dlg;
            dlg.groundSpeedEdit()->setText(QString::fromLatin1(c.speed));
            dlg.maxOutageEdit()->setText(QString::fromLatin1(c.outage));
            ModalDriver driver;
            QString text;
            driver.ThenMessage(nullptr, &text);
            dlg.accept();
            QVERIFY(driver.Done());
            QCOMPARE(text, QString::fromLatin1(c.message));
            QCOMPARE(dlg.result(), int(QDialog::Rejected));  // still open
        }
        // A refusal must leave the plan alone, even though the dialog had already read the other
        // field.
        QCOMPARE(g_flight.groundSpeedKt, speedBefore);
        // The edges themselves are a plan.
        CFlightSetupDlg edges;
        edges.groundSpeedEdit()->setText(QStringLiteral("1500"));
        edges.maxOutageEdit()->setText(QStringLiteral("0"));
        edges.accept();
        QCOMPARE(edges.result(), int(QDialog::Accepted));
    }

    // Three states are involved for a satellite: its health in g_almanac, where 0 means usable,
    // and the listed and selected flags in g_satelliteStatus. The dialog has to show them and
    // write them back together.
    void satelliteSelection() {
        UseRealFiles();
        QVERIFY(Start());
        // The later checks rely on the sample almanac giving PRN 13 as unhealthy with code 63, so
        // this is settled first.
        QCOMPARE(int(g_almanac[13].health), 63);
        g_satelliteStatus[32].listed = 0;  // as if the almanac had no PRN 32
        g_satelliteStatus[32].selected = 0;
        g_almanac[32].health = kHealthNoRecord;
        {
            CSatelliteSelectDlg dlg;
            QCOMPARE(dlg.box(3)->text(), QStringLiteral("Satellite 3"));
            QVERIFY(dlg.box(3)->isEnabled() && dlg.box(3)->isChecked());
            // An unhealthy satellite starts unchecked but can still be checked by the user. Only
            // one that is missing from the almanac is disabled.
            QVERIFY(dlg.box(13)->isEnabled() && !dlg.box(13)->isChecked());
            QVERIFY(!dlg.box(32)->isEnabled());
        }
        {
            // Unhealthy in the almanac, removed by the user and not listed are told apart.
            g_almanac[5].health = kHealthDeselected;
            g_satelliteStatus[5].selected = 0;
            CSatelliteSelectDlg dlg;
            QCOMPARE(dlg.box(13)->toolTip(),
                     QStringLiteral("Unhealthy in the almanac (health 63)"));
            QCOMPARE(dlg.box(5)->toolTip(), QStringLiteral("Removed by you for the whole run"));
            QCOMPARE(dlg.box(32)->toolTip(), QStringLiteral("Not in the almanac"));
            QCOMPARE(dlg.box(3)->toolTip(), QStringLiteral("Healthy in the almanac"));
            // The two satellites are both unchecked, so the colour of the text has to tell a bad
            // health code from a choice made by the user.
            QVERIFY(dlg.box(13)->palette().color(QPalette::WindowText) !=
                    dlg.box(5)->palette().color(QPalette::WindowText));
            QVERIFY(dlg.legend()->text().contains(QStringLiteral("unhealthy in the almanac")));
            // PRN 5 is put back in use, so the dialog driven below starts from the almanac's state
            // with PRN 32 as the only invented difference.
            g_almanac[5].health = 0;
            g_satelliteStatus[5].selected = 1;
        }
        ModalDriver driver;
        driver.ThenDialog<CSatelliteSelectDlg>([](CSatelliteSelectDlg* dlg) {
            dlg->box(3)->setChecked(false);
            dlg->box(13)->setChecked(true);
            dlg->box(7)->setChecked(false);
            dlg->box(7)->setChecked(true);  // and back: no change
        });
        SelectSatellites();
        QVERIFY(driver.Done());
        // Unchecking stores the health kHealthDeselected and clears the selected flag. Checking
        // PRN 13 stores 0 in place of 63, so the user's choice overrides the almanac.
        QCOMPARE(int(g_almanac[3].health), int(kHealthDeselected));
        QCOMPARE(g_satelliteStatus[3].selected, 0);
        QCOMPARE(int(g_almanac[13].health), 0);
        QCOMPARE(g_satelliteStatus[13].selected, 1);
        QCOMPARE(int(g_almanac[7].health), 0);
        // A satellite without a record keeps kHealthNoRecord when the dialog is accepted. Its box
        // is unchecked, but that must not be taken for a removal by the user.
        QCOMPARE(int(g_almanac[32].health), int(kHealthNoRecord));

        // Checking it again puts it back; Cancel changes nothing.
        driver.ThenDialog<CSatelliteSelectDlg>(
            [](CSatelliteSelectDlg* dlg) { dlg->box(3)->setChecked(true); });
        SelectSatellites();
        QCOMPARE(int(g_almanac[3].health), 0);
        driver.ThenDialog<CSatelliteSelectDlg>(
            [](CSatelliteSelectDlg* dlg) { dlg->box(1)->setChecked(false); },
            ModalDriver::Close::Reject);
        SelectSatellites();
        QCOMPARE(int(g_almanac[1].health), 0);
    }

    // Follows a calculation from the button through the progress and results dialogs to the saved
    // file, and then reads that file back.
    void calculateThroughProgressToResultsAndSave() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        // Thin the sky so that FDE has outages on this route.
        for (int prn = 1; prn <= 32; ++prn) {
            if (prn % 3 != 0 && g_almanac[prn].health == 0) {
                g_almanac[prn].health = kHealthDeselected;
                g_satelliteStatus[prn].selected = 0;
            }
        }
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        ModalDriver driver;
        bool okWasOff = false;
        // The progress dialog comes before the results, and the click below returns only after
        // both have closed.
        driver.Then(FinishProgress(&okWasOff));
        QString fdeText, duration;
        bool fdeGo = true, detailsOn = false;
        QString basis;
        driver.ThenDialog<CResultsDlg>([&](CResultsDlg* dlg) {
            basis = dlg->basis()->text();
            fdeText = dlg->fde().availability->text();
            fdeGo = dlg->fde().go;
            detailsOn = dlg->fde().outage->isEnabled();
            duration = dlg->fde().duration->text();
        });
        view->calculateButton()->click();
        QVERIFY(driver.Done());
        QVERIFY(okWasOff);
        // The counter rests at 101, one past full, after a finished run. It is an atomic and is
        // read with load().
        QCOMPARE(g_flight.progressPercent.load(), 101);
        QCOMPARE(fdeText, g_flight.fde.available
                              ? QStringLiteral("FDE is available for this route.")
                              : QStringLiteral("FDE is not available for this route."));
        QVERIFY(g_flight.fde.durationMin >= 5.0f);
        // Details are shown for the longest outage even when it is short enough for the route to
        // count as available, so this is true whichever way the verdict falls.
        QCOMPARE(detailsOn, true);
        // The dialog shows whole minutes with the fraction cut off, not rounded: 12.8 would be
        // shown as 12.
        QCOMPARE(duration, QString::number(int(g_flight.fde.durationMin)));
        QCOMPARE(fdeGo, g_flight.fde.available != 0);
        QVERIFY2(basis.startsWith(QStringLiteral("Calculated for departure ")) &&
                     basis.contains(QStringLiteral("12:00:00 UTC at a planned ")),
                 qPrintable(basis));
        QCOMPARE(view->almanacInfo()->text(), QStringLiteral("Almanac: week 384, 32 satellites"));
        // A finished run writes 168 bytes in all, where start-up had left the file empty.
        QCOMPARE(fs::file_size("sfd.dat"), uintmax_t(92 + 36 + 40));

        // The saved record reads back as the results shown.
        const OutageRecord shown = g_flight.fde;
        SetDefaultResults();
        LoadFlightSetup();
        QCOMPARE(g_flight.fde.durationMin, shown.durationMin);
        QCOMPARE(g_flight.fde.start, shown.start);
        // ...with the departure they were calculated for, whatever the form shows after it.
        QVERIFY(g_flight.results.known);
        QCOMPARE(g_flight.results.departure, DateTime(2026, 8, 17, 12, 0, 0));
        // An empty basis has its known flag off. The dialog must then say that the departure is
        // not recorded, and must not borrow the one now in the form.
        g_flight.results = ResultsBasis{};
        QCOMPARE(CResultsDlg().basis()->text(),
                 QStringLiteral("The departure of these results is not recorded."));
    }

    // Prints to a PDF file and reads the text back with pdftotext, which therefore has to be
    // installed where the tests run.
    void printedReportHoldsTheLinesInOrder() {
        UseRealFiles();
        QVERIFY(Start());
        // The form's departure has moved on; the report prints the results' own.
        g_flight.departure = DateTime(2026, 12, 16, 8, 0, 0);
        // The results carry their own departure, 3 January 2003 at 14:07:05. The form is set to
        // December 2026, so a report taking the wrong one would fail on "1/3/2003".
        g_flight.results = ResultsBasis{true, DateTime(2003, 1, 3, 14, 7, 5), 450.0f};
        g_flight.fde =
            OutageRecord{0, 48.5f, -30.25f, 35.0f, 450.0f, DateTime(2003, 1, 3, 15, 40, 9)};
        g_flight.gps = OutageRecord{1, 0.0f, 0.0f, 0.0f, 0.0f, DateTime(1900, 1, 1, 0, 0, 0)};
        QPrinter printer;
        // The report's own page set-up comes first, and the output is then turned into a PDF file,
        // so the layout under test is the one that a real print uses.
        PrepareReportPrinter(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("report.pdf"));
        QVERIFY(PrintReport(&printer, g_flight));
        QVERIFY(fs::file_size("report.pdf") > 0);
        QCOMPARE(std::system("pdftotext -layout report.pdf report.txt"), 0);
        const std::string text = ReadText("report.txt");
        const char* expected[] = {"Prediction Results",
                                  "Oceanic Phase of Flight",
                                  "Departure Date:",
                                  "1/3/2003",
                                  "Departure Time:",
                                  "14:07:05",
                                  "GPS is Available",
                                  "No GPS Outage occurred",
                                  "FDE is not Available",
                                  "Details for Maximum FDE Outage:",
                                  "Time: 15:40:09",
                                  "Duration of Outage:",
                                  "35. min",
                                  "Ground Speed:",
                                  "450. knots",
                                  "Initial Latitude of Outage:",
                                  "48.5 deg",
                                  "Initial Longitude of Outage:",
                                  "-30.25 deg"};
        // Each search begins where the last piece was found, which checks the order as well as the
        // presence. The same text earlier on the page does not count.
        size_t at = 0;
        for (const char* piece : expected) {
            const size_t found = text.find(piece, at);
            QVERIFY2(found != std::string::npos, piece);
            at = found;
        }
        QVERIFY(text.find("Route (by waypoints)") == std::string::npos);
        // pdftotext ends a page with a form feed. None, or a first one that is also the last,
        // means that the report fits on a single page.
        QVERIFY(text.find('\f') == std::string::npos || text.find('\f') == text.rfind('\f'));

        // The labels are padded for a fixed pitch: in it the four values start in one column.
        QVERIFY(QFontInfo(ReportFont()).fixedPitch());
        QCOMPARE(std::system("pdftotext -bbox report.pdf report.html"), 0);
        const std::string boxes = ReadText("report.html");
        // Finds a word as a whole, between ">" and "</word>", then goes back to the nearest xMin
        // attribute, which belongs to the same word. The 6 skips the characters xMin=" to reach
        // the number. A word that is not there gives -1.
        auto leftEdge = [&](const std::string& word) {
            const size_t end = boxes.find(">" + word + "</word>");
            const size_t start = boxes.rfind("xMin=\"", end);
            return end == std::string::npos ? -1.0 : std::atof(boxes.c_str() + start + 6);
        };
        const double column = leftEdge("35.");
        QVERIFY(column > 0.0);
        for (const char* value : {"450.", "48.5", "-30.25"}) {
            // The values have different lengths, so a proportional font or wrong padding would
            // show as a shift. Half a point is allowed for rounding.
            QVERIFY2(std::fabs(leftEdge(value) - column) < 0.5, value);
        }
    }

    // The report is a single page, so the print dialog must offer the range 1 to 1. Both dialogs
    // are dismissed, and nothing is printed.
    void printCommandsOfferOnePage() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ModalDriver driver;
        int minPage = -1, maxPage = -1;
        driver.ThenDialog<QPrintDialog>(
            [&](QPrintDialog* dlg) {
                minPage = dlg->minPage();
                maxPage = dlg->maxPage();
            },
            ModalDriver::Close::Reject);
        bool previewShown = false;
        driver.ThenDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog*) { previewShown = true; },
                                               ModalDriver::Close::Reject);
        // The answers for both commands are already queued in this order, so the print command has
        // to come before the preview.
        m_app->mainFrame()->printAction()->trigger();
        m_app->mainFrame()->printPreviewAction()->trigger();
        QVERIFY(driver.Done());
        QCOMPARE(minPage, 1);
        QCOMPARE(maxPage, 1);
        QVERIFY(previewShown);
    }

    // Qt Test calls almanacAgePrompt() once for each row. The rows sit on both sides of the limit:
    // 88 and 112 are 12 weeks from 100 and may proceed, 87 and 113 are 13 weeks away and may not.
    // An almanac from the future is treated like an old one.
    void almanacAgePrompt_data() {
        QTest::addColumn<int>("gpsWeek");
        QTest::addColumn<bool>("proceedEnabled");
        QTest::newRow("week 100, almanac 88") << 100 << true;
        QTest::newRow("week 100, almanac 112") << 100 << true;
        QTest::newRow("week 100, almanac 87") << 100 << false;
        QTest::newRow("week 100, almanac 113") << 100 << false;
    }

    void almanacAgePrompt() {
        QFETCH(int, gpsWeek);
        QFETCH(bool, proceedEnabled);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        g_gpsWeek = gpsWeek;
        // The almanac's week is not a column of its own. It is the last word of the row's name, so
        // "week 100, almanac 88" gives 88, and renaming a row changes its input.
        g_flight.almanacWeek = row.section(QLatin1Char(' '), -1).toInt();
        // The flag is set to 1 beforehand, so the 0 read after construction shows that the dialog
        // clears it. It becomes 1 again only when OK is pressed with the update chosen.
        g_updateAlmanacChosen = 1;
        CAlmanacAgeDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Warning!"));
        QCOMPARE(g_updateAlmanacChosen, uint8_t(0));
        QVERIFY(dlg.updateButton()->isChecked());
        QCOMPARE(dlg.proceedButton()->isEnabled(), proceedEnabled);
        QVERIFY(Find<QLabel>(&dlg, QStringLiteral("Your almanac is out of date.")));
        Find<QPushButton>(&dlg, QStringLiteral("OK"))->click();
        QCOMPARE(g_updateAlmanacChosen, uint8_t(1));
    }

    // An almanac five weeks old brings up the prompt but still allows a run. The user declines the
    // update, and the calculation must go through and be saved.
    void calculateWithAnOldAlmanacProceedsWithoutUpdate() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_gpsWeek = 389;  // five weeks on: the prompt, with "Proceed without update" open
        ModalDriver driver;
        bool proceedEnabled = false;
        driver.Then([&](QWidget* w) {
            auto* dlg = qobject_cast<CAlmanacAgeDlg*>(w);
            if (!dlg)
                return false;
            proceedEnabled = dlg->proceedButton()->isEnabled();
            dlg->proceedButton()->setChecked(true);
            // OK is pressed later, through ClickLater, so the handler can return before the prompt
            // closes.
            ClickLater(dlg, QStringLiteral("OK"));
            return true;
        });
        bool okWasOff = false;
        driver.Then(FinishProgress(&okWasOff));
        driver.ThenDialog<CResultsDlg>([](CResultsDlg*) {});
        view->calculateButton()->click();
        QVERIFY(driver.Done());
        QVERIFY(proceedEnabled);
        // A 0 here means that no download was requested. That agrees with the queue, which holds
        // no message between the prompt and the progress dialog.
        QCOMPARE(g_updateAlmanacChosen, uint8_t(0));
        QCOMPARE(fs::file_size("sfd.dat"), uintmax_t(92 + 36 + 40));
    }

    void calculateSavesInPlaceWhereTheFolderTakesNoNewFile() {
        // A folder without write permission but a writable sfd.dat in it: Calculate once
        // refused to run. The folder's refusal is injected (root may write anywhere).
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        // CurrentFileOps() gives access to operations shared by the whole process, so the original
        // set is kept for putting back.
        const FileOps saved = CurrentFileOps();
        // Reports failure as the system call does, by returning -1 with the reason in errno. The
        // saving code then sees what a folder without write permission would give.
        CurrentFileOps().makeTemp = [](char*) {
            errno = EACCES;
            return -1;
        };
        ModalDriver driver;
        bool okWasOff = false;
        driver.Then(FinishProgress(&okWasOff));
        driver.ThenDialog<CResultsDlg>([](CResultsDlg*) {});
        view->calculateButton()->click();
        const bool done = driver.Done();
        // The operations are restored before any check. A failing QVERIFY leaves the function at
        // once, and the replacement would otherwise stay in force for the tests that follow.
        CurrentFileOps() = saved;
        QVERIFY(done);
        // The full 168 bytes must be there although no temporary file could be made, which means
        // that the existing file was written directly.
        QCOMPARE(fs::file_size("sfd.dat"), uintmax_t(92 + 36 + 40));
    }

    // Two downloads that fail in different ways, one cancelled by the user and one refused by the
    // server. After both, the almanac on disk must be the same, byte for byte.
    void updateAlmanacCanBeCancelledAndAsksNoLoginOnNotFound() {
        // The test servers run on the local machine. Without this, a proxy set in the environment
        // could receive the requests instead.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        testing::HttpTestServer silent;  // accepts the connection and never answers in time
        // The reply is held back for 60000 ms, far beyond the 5000 ms allowed below. The transfer
        // can therefore end in time only by being cancelled.
        silent.Enqueue({200, "", {}, 60000});
        QSettings().setValue(QStringLiteral("almanac/url"), QString::fromStdString(silent.Url()));
        UseRealFiles();
        QVERIFY(Start());
        const std::string before = ReadText("ALMANAC.dat");
        ModalDriver driver;
        driver.ThenMessage(nullptr, nullptr);  // "Wait..."
        driver.Then([](QWidget* w) {
            auto* dlg = qobject_cast<CDownloadDlg*>(w);
            if (!dlg)
                return false;
            // The 300 ms lets the transfer get under way before Cancel is pressed. The button is
            // the timer's context, so the click is dropped if the dialog has gone by then.
            QTimer::singleShot(300, dlg->cancelButton(), &QPushButton::click);
            return true;
        });
        QString errorText;
        driver.ThenMessage(nullptr, &errorText);
        QElapsedTimer elapsed;
        elapsed.start();
        m_app->mainFrame()->updateAlmanacAction()->trigger();
        // Done() is polled here, so the closing message may also arrive after trigger() has
        // returned.
        QVERIFY(WaitFor([&] { return driver.Done(); }));
        QVERIFY2(elapsed.elapsed() < 5000, "Cancel must end the transfer promptly");
        QVERIFY2(errorText.contains(QStringLiteral("cancelled")), qPrintable(errorText));
        QCOMPARE(ReadText("ALMANAC.dat"), before);

        // A missing file on the server is an error, never a login prompt.
        testing::HttpTestServer missing;
        missing.Enqueue({404, "not here"});
        QSettings().setValue(QStringLiteral("almanac/url"), QString::fromStdString(missing.Url()));
        QString caption;
        driver.ThenMessage(nullptr, nullptr);  // "Wait..."
        driver.ThenMessage(&caption, &errorText);
        m_app->mainFrame()->updateAlmanacAction()->trigger();
        QVERIFY(WaitFor([&] { return driver.Done(); }));
        QCOMPARE(caption, QStringLiteral("Error"));
        QVERIFY2(errorText.contains(QStringLiteral("HTTP status 404")), qPrintable(errorText));
        QCOMPARE(ReadText("ALMANAC.dat"), before);
    }

    // Covers both ways to a new outage window, typing and pasting, and how they reach the global
    // lists and outages.csv.
    void satelliteOutagesFromSetupPasteAndSave() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        // Flight Setup opens the Satellite Outages dialog.
        ModalDriver driver;
        // The Setup dialog is left open because the outages dialog opens on top of it. When that
        // one is dismissed, Setup is in front again and needs a third step to close it.
        driver.ThenDialog<CFlightSetupDlg>(
            [](CFlightSetupDlg* d) {
                QTimer::singleShot(0, d->outagesButton(), &QPushButton::click);
            },
            ModalDriver::Close::Leave);
        bool opened = false;
        driver.ThenDialog<CSatelliteOutagesDlg>([&](CSatelliteOutagesDlg*) { opened = true; },
                                                ModalDriver::Close::Reject);
        driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg*) {}, ModalDriver::Close::Reject);
        view->setupButton()->click();
        QVERIFY(WaitFor([&] { return driver.Done(); }));
        QVERIFY(opened);

        // Pasted text is shown as read before anything is added.
        const QString nanu = QStringLiteral(
            "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026090\n"
            "SUBJ: SVN71 (PRN21) FORECAST OUTAGE JDAY 229/1200 - JDAY 229/1250\n"
            "1. NANU TYPE: FCSTDV\n NANU NUMBER: 2026090\n PRN: 21\n START JDAY: 229\n"
            " START TIME ZULU: 1200\n STOP JDAY: 229\n STOP TIME ZULU: 1250\n"
            "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026091\n1. NANU TYPE: FCSTDV\n PRN: 3\n");
        ModalDriver edit;
        QString outcome, refused, refusedLine;
        bool addOffBeforeReading = false, addOffWhileRefused = false, addOnOnceMended = false;
        edit.ThenDialog<CSatelliteOutagesDlg>(
            [&](CSatelliteOutagesDlg* dlg) {
                // The typed window is the first of the two expected later. The paste dialog is
                // opened through a timer, because opening it here would keep this handler from
                // returning.
                dlg->addButton()->click();  // a typed window on the departure day
                QTimer::singleShot(0, dlg->pasteButton(), &QPushButton::click);
            },
            ModalDriver::Close::Leave);
        edit.ThenDialog<CPasteNoticesDlg>([&](CPasteNoticesDlg* paste) {
            paste->textEdit()->setPlainText(nanu);
            addOffBeforeReading = !paste->addButton()->isEnabled();
            paste->readButton()->click();
            // Each message has a row in the report, with its line in the pasted text in column 0
            // and the outcome in column 2. The second message starts after nine lines, hence the
            // "10" checked below.
            outcome = paste->report()->topLevelItem(0)->text(2);
            refused = paste->report()->topLevelItem(1)->text(2);
            refusedLine = paste->report()->topLevelItem(1)->text(0);
            // Nothing is applied while a message cannot be read.
            addOffWhileRefused = !paste->addButton()->isEnabled();
            // Cutting the text at the second header leaves the readable message alone. It must be
            // read again before adding is allowed.
            paste->textEdit()->setPlainText(
                nanu.left(nanu.indexOf(QStringLiteral("NOTICE ADVISORY TO NAVSTAR USERS (NANU) "
                                                      "2026091"))));
            paste->readButton()->click();
            addOnOnceMended = paste->addButton()->isEnabled();
        });
        std::vector<OutageWindow> shown;
        edit.Then([&](QWidget* w) {
            auto* dlg = qobject_cast<CSatelliteOutagesDlg*>(w);
            // The step is refused until the table has two rows, so it waits for the outages dialog
            // to return with the pasted window added to the typed one.
            if (!dlg || dlg->table()->rowCount() < 2)
                return false;
            shown = dlg->windows();
            QTimer::singleShot(0, dlg, &QDialog::accept);
            return true;
        });
        EditSatelliteOutages(view);
        QVERIFY(WaitFor([&] { return edit.Done(); }));
        QVERIFY(addOffBeforeReading);
        QVERIFY2(outcome.startsWith(QStringLiteral("window PRN 21")), qPrintable(outcome));
        QVERIFY2(refused.startsWith(QStringLiteral("not read")), qPrintable(refused));
        QCOMPARE(refusedLine, QStringLiteral("10"));
        QVERIFY(addOffWhileRefused);
        QVERIFY(addOnOnceMended);
        QCOMPARE(shown.size(), size_t(2));
        // Accepting updates two global lists, and both must hold the typed window and the pasted
        // one.
        QCOMPARE(g_outageWindows.size(), size_t(2));
        QCOMPARE(g_satelliteOutages.size(), size_t(2));
        // The days and clock times of the message are stored as full UTC times, with the number of
        // the message as the source.
        QVERIFY(ReadText("outages.csv")
                    .find("21,2026-08-17T12:00:00Z,2026-08-17T12:50:00Z,NANU "
                          "2026090") != std::string::npos);
    }

    // A ledger with an end one hour before its start is handed to the dialog, and the check is
    // made when the user accepts.
    void satelliteOutagesRefuseAnEndBeforeItsStart() {
        UseRealFiles();
        QVERIFY(Start());
        OutageWindow w;
        w.prn = 5;
        w.start = DateTime(2026, 8, 17, 12, 0, 0);
        w.end = DateTime(2026, 8, 17, 11, 0, 0);
        OutageLedger ledger;
        w.source = "typed";
        ledger.entries.push_back(LedgerEntry{w, false, {}});
        // The dialog is not executed: accept() is called directly, and a result still at Rejected
        // shows that it returned without closing.
        CSatelliteOutagesDlg dlg(ledger);
        ModalDriver driver;
        QString text;
        driver.ThenMessage(nullptr, &text);
        dlg.accept();
        QVERIFY(driver.Done());
        QVERIFY2(text.contains(QStringLiteral("is not after the start")), qPrintable(text));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));  // still open
    }

    // Calculate reads outages.csv again each time it is pressed. A good file is written after
    // start-up and applied, then a broken one must stop the next run.
    void calculateAppliesTheWindowsAndRefusesABrokenFile() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        // PRN 5 out for the whole afternoon of the flight.
        WriteText("outages.csv",
                  "prn,start_utc,end_utc,source\n5,2026-08-17T12:00:00Z,2026-08-17T18:00:00Z,"
                  "NANU 2026093\n");
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        ModalDriver driver;
        bool okWasOff = false;
        driver.Then(FinishProgress(&okWasOff));
        QString applied;
        driver.ThenDialog<CResultsDlg>(
            [&](CResultsDlg* dlg) { applied = dlg->windowsApplied()->text(); });
        view->calculateButton()->click();
        QVERIFY(driver.Done());
        QVERIFY2(applied.contains(QStringLiteral("PRN 5 from 2026-08-17T12:00:00Z")),
                 qPrintable(applied));
        // Besides being shown in the dialog, the windows in force are recorded with the results in
        // g_flight.
        QVERIFY(g_flight.outagesApplied[0]);

        WriteText("outages.csv", "prn,start_utc,end_utc,source\n40,2026-08-17T12:00Z,,x\n");
        QString text;
        // Only the message is queued: no progress dialog is expected, because the file is refused
        // before a run starts.
        driver.ThenMessage(nullptr, &text);
        const uintmax_t saved = fs::file_size("sfd.dat");
        view->calculateButton()->click();
        QVERIFY(driver.Done());
        QVERIFY2(text.contains(QStringLiteral("line 2: PRN 40")), qPrintable(text));
        QCOMPARE(fs::file_size("sfd.dat"), saved);
    }

    // An import goes through a dialog that shows the route first. Orvane.dat may change only when
    // that dialog is accepted, so its text is compared after each failure and after Cancel.
    void importRouteShowsItFirstAndKeepsTheRouteOnErrors() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        const std::string before = ReadText("Orvane.dat");
        // NOWHERE cannot be resolved to a position. One such point refuses the whole route and
        // must be named in the message.
        WriteText("bad.fpl", "EGLL DCT NOWHERE 5020N");
        QString text;
        ModalDriver driver;
        driver.ThenMessage(nullptr, &text, QMessageBox::Cancel);
        QVERIFY(!view->ImportRouteFrom(QStringLiteral("bad.fpl")));
        QVERIFY(driver.Done());
        QVERIFY2(text.contains(QStringLiteral("NOWHERE")), qPrintable(text));
        QCOMPARE(ReadText("Orvane.dat"), before);

        // Shown first; Cancel changes nothing, Replace Route replaces it.
        WriteText("track.fpl", "EGLL 5020N 5130N 5240N N5350");
        QString summary;
        driver.ThenDialog<CImportRouteDlg>(
            [&](CImportRouteDlg* dlg) { summary = dlg->summary()->toPlainText(); },
            ModalDriver::Close::Reject);
        QVERIFY(!view->ImportRouteFrom(QStringLiteral("track.fpl")));
        QVERIFY(driver.Done());
        QVERIFY2(summary.contains(QStringLiteral("half-degree")), qPrintable(summary));
        QCOMPARE(ReadText("Orvane.dat"), before);
        driver.ThenDialog<CImportRouteDlg>([](CImportRouteDlg*) {});
        QVERIFY(view->ImportRouteFrom(QStringLiteral("track.fpl")));
        QVERIFY(driver.Done());
        QCOMPARE(view->waypointList()->topLevelItemCount(), 5);
        QCOMPARE(view->waypointList()->topLevelItem(4)->text(0), QStringLiteral("N5350"));
        QCOMPARE(g_waypointCount, 5);

        // Out again, with the latest results along it.
        QVERIFY(Calculate(view));
        // The record is replaced after the calculation, which would otherwise overwrite it. The
        // exported text can then be predicted: 35 minutes.
        g_flight.fde =
            OutageRecord{0, 50.0f, -20.0f, 35.0f, 450.0f, DateTime(2026, 8, 17, 14, 0, 0)};
        QVERIFY(view->ExportTo(QStringLiteral("route.kml")));
        const std::string kml = ReadText("route.kml");
        QVERIFY(kml.find("<kml") != std::string::npos);
        QVERIFY(kml.find("Longest FDE outage: 35 min") != std::string::npos);
    }

    // Scans a small window, compares the picture with the scan cell by cell, follows a click to
    // the route chart, and finally cancels a large scan.
    void departureWindowHeatMapDrawsTheScanAndCancels() {
        UseRealFiles();
        QVERIFY(Start());
        // Twelve satellites are taken out, so that some departures fail. With only passing cells,
        // the colour check would say little.
        for (int prn : {1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19, 21}) {
            g_almanac[prn].health = kHealthDeselected;
            g_satelliteStatus[prn].selected = 0;
        }
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        g_flight.maxAllowedOutageMin = 10.0f;
        CDepartureWindowView* view = m_app->mainFrame()->windowView();
        // 30 minutes to either side in steps of 10 gives the departures -30, -20 and so on up to
        // +30, which is 7.
        view->halfWindowMinutes()->setValue(30);
        view->stepMinutes()->setValue(10);
        view->resize(900, 400);
        view->runButton()->click();
        // The scan is worked out in the background. Both conditions are needed: a result has to
        // exist, and the run has to be over.
        QVERIFY(WaitFor([&] { return view->scan() != nullptr && !view->running(); }));
        // This refers to the view's own scan and is not a copy, so it is used only until the next
        // run is started. The last check asks the view again.
        const WindowScan& scan = *view->scan();
        QCOMPARE(scan.departures.size(), size_t(7));
        // Every cell is drawn in its verdict's colour where the scan puts it.
        view->heatMap()->resize(view->heatMap()->sizeHint());
        const QImage picture = view->heatMap()->grab().toImage();
        int stops = 0;
        for (size_t row = 0; row < scan.runs.size(); ++row) {
            for (int c = 0; c < scan.runs[row].passes; ++c) {
                const OutageRecord& r = scan.runs[row].pass[c].fde;
                const QRect cell = view->heatMap()->CellRect(int(row), c);
                const QColor seen = picture.pixelColor(cell.left() + 3, cell.top() + 2);
                // The colour is worked out again from the record with the limit of 10 minutes set
                // above. The drawn cell must follow both.
                QCOMPARE(seen, CHeatMap::CellColour(r, 10.0f));
                stops += !r.available;
            }
        }
        QVERIFY2(stops > 0, "the thinned sky should give STOP cells");
        // An outage of 25 minutes against a limit of 10 is a STOP, and its colour is fixed here by
        // value. Without this the loop would accept any colour, as it compares the map with its
        // own function.
        QCOMPARE(CHeatMap::CellColour(OutageRecord{0, 0, 0, 25, 0, {}}, 10.0f),
                 QColor(214, 48, 49));
        QVERIFY2(view->summary()->text().startsWith(QStringLiteral("FDE: planned departure")),
                 qPrintable(view->summary()->text()));

        // A cell clicked shows that pass along the route: the shaded FDE outages are the
        // trace's failing stretches.
        const int row = scan.summary.plannedIndex, column = 5;
        QTest::mouseClick(view->heatMap(), Qt::LeftButton, {},
                          view->heatMap()->CellRect(row, column).center());
        CRouteChart* chart = m_app->mainFrame()->routeChart();
        // The pass is traced again from the scan's own plan, departure and speed, to give an
        // independent count for comparison with the chart.
        const PassTrace trace = TracePass(*view->scanPlan(), scan.departures[size_t(row)],
                                          scan.runs[size_t(row)].pass[column].speedKt);
        QVERIFY(chart->caption()->text().contains(
            QStringLiteral("%1 points").arg(trace.points.size())));
        size_t failing = 0;
        // Counts where a failing stretch begins: a point without FDE that is the first one or
        // follows a point with it. For pass, fail, fail, pass, fail this gives 2.
        for (size_t i = 0; i < trace.points.size(); ++i)
            failing += !trace.points[i].fde && (i == 0 || trace.points[i - 1].fde);
        QCOMPARE(chart->fdeSpans().size(), failing);
        QVERIFY(chart->chart()->series().size() >= 3);

        // A day at one-minute steps, cancelled at once: the workers stop promptly and the
        // last complete scan stays.
        view->halfWindowMinutes()->setValue(720);
        view->stepMinutes()->setValue(1);
        QElapsedTimer elapsed;
        elapsed.start();
        view->runButton()->click();
        // The run must be in progress as soon as click() returns, which shows that the work is not
        // done in the button's handler.
        QVERIFY(view->running());
        view->cancelButton()->click();
        QVERIFY(WaitFor([&] { return !view->running(); }, 5000));
        QVERIFY(elapsed.elapsed() < 5000);
        // The cancelled scan is thrown away. Seven departures mean that the earlier result is
        // still shown, and not a part of the 1441.
        QCOMPARE(view->scan()->departures.size(), size_t(7));
    }

    // The map is checked by its pixels as well as its geometry, on routes that are awkward to
    // project and then with an outage drawn along one.
    void routeMapDrawsTheRouteWhereItIsInOnePiece() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        CRouteMap* map = m_app->mainFrame()->routeMap();
        QVERIFY2(map->coastlineError().isEmpty(), qPrintable(map->coastlineError()));
        map->resize(640, 480);
        // The route is recognised by range, not by an exact value, because the edges of a drawn
        // line are blended with what lies beneath.
        auto isRoute = [](const QColor& c) { return c.blue() > 120 && c.red() < 90; };

        // The track, the shared routes across 180 degrees and over the pole: every leg is drawn
        // between its waypoints, and no step of the line jumps across the picture.
        for (const char* route :
             {"routes/nat_eggx_20251005_trackG_EGLL_YYT.txt",
              "routes/nopac_R220_TED_NIPPI_cross180.txt", "routes/polar_B480_DEVID_AI.txt"}) {
            testing::CopyTestData(route, "route.txt");
            QVERIFY(view->OpenRouteFrom(QStringLiteral("route.txt")));
            const QPolygonF line = map->RouteLine();
            QVERIFY(line.size() > 10);
            for (int i = 1; i < line.size(); ++i) {
                // A line broken at 180 degrees or at the pole would show as one long step between
                // two points that lie close together on the globe. Consecutive points must be less
                // than 40 pixels apart.
                QVERIFY2(QLineF(line[i - 1], line[i]).length() < 40.0,
                         qPrintable(QStringLiteral("%1: jump at point %2").arg(route).arg(i)));
                QVERIFY(map->rect().contains(line[i].toPoint()));
            }
            const QImage picture = map->Picture();
            for (int32_t w = 0; w + 1 < g_waypointCount; ++w) {
                // Half-way along a leg, near enough, the pixel is the route's.
                const QPointF a = map->ToWidget(g_waypoints[w].latDeg, g_waypoints[w].lonDeg);
                const QPointF b =
                    map->ToWidget(g_waypoints[w + 1].latDeg, g_waypoints[w + 1].lonDeg);
                // On a leg shorter than 12 pixels the marks of the two waypoints may cover the
                // middle, so it proves nothing about the line.
                if (QLineF(a, b).length() < 12.0)
                    continue;  // too short to leave the waypoint's mark
                // The middle of the straight line between the waypoints is only near the route,
                // which may curve. For that reason a square of 5 by 5 pixels around it is
                // searched.
                const QPoint mid = ((a + b) / 2.0).toPoint();
                bool found = false;
                for (int dy = -2; dy <= 2 && !found; ++dy)
                    for (int dx = -2; dx <= 2 && !found; ++dx)
                        found = isRoute(picture.pixelColor(mid + QPoint(dx, dy)));
                QVERIFY2(found, qPrintable(QStringLiteral("%1 leg %2").arg(route).arg(w)));
            }
        }

        // Shorelines are drawn: the picture holds their colour.
        const QImage picture = map->Picture();
        // Counts the darker pixels, with green and blue both below 140. The limit of 200 is high
        // enough that a few stray dark points do not pass for a coastline.
        int shore = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                shore +=
                    picture.pixelColor(x, y).green() < 140 && picture.pixelColor(x, y).blue() < 140;
        QVERIFY2(shore > 200, qPrintable(QString::number(shore)));

        // The longest FDE outage is drawn in its colour from its first point along the route.
        testing::CopyTestData("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt", "route.txt");
        QVERIFY(view->OpenRouteFrom(QStringLiteral("route.txt")));
        QVERIFY(Calculate(view));
        // The outage is made to begin exactly at the fourth waypoint. 60 minutes at 450 knots then
        // covers 450 NM of the route, long enough to be seen on the map.
        const float lat = g_waypoints[3].latDeg, lon = g_waypoints[3].lonDeg;
        g_flight.fde = OutageRecord{0, lat, lon, 60.0f, 450.0f, DateTime(2026, 8, 17, 14, 0, 0)};
        view->ShowDeparture();  // the plan changed: the map shows the latest results
        const QImage withOutage = map->Picture();
        // The path is worked out with the same function and inputs that describe the outage, and
        // its middle point tells where on the picture to look.
        const auto path = OutagePath(CurrentRoutePoints(), g_flight.fde);
        QVERIFY(path.size() > 4);
        const auto& middle = path[path.size() / 2];
        const QPoint at = map->ToWidget(middle.first, middle.second).toPoint();
        bool red = false;
        // A square of 7 by 7 pixels is searched, which allows for rounding and for the width of
        // the line.
        for (int dy = -3; dy <= 3 && !red; ++dy)
            for (int dx = -3; dx <= 3 && !red; ++dx) {
                const QColor c = withOutage.pixelColor(at + QPoint(dx, dy));
                red = c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        QVERIFY(red);
    }

    // Compares what the panel says about losing one satellite with a separate assessment of the
    // same inputs.
    void robustnessOfThePlanIsShownInThePlanPanel() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        // A thinned sky, so that some single losses matter.
        for (int prn : {2, 4, 6, 9, 11, 13, 17, 20, 23, 26, 29, 31}) {
            g_almanac[prn].health = kHealthDeselected;
            g_satelliteStatus[prn].selected = 0;
        }
        CPlanPanel* panel = m_app->mainFrame()->planPanel();
        panel->checkLossesButton()->click();
        // The assessment has to use the plan as it stands after the removals above, the same one
        // that the panel has just used.
        const RobustnessReport report = AssessSingleSatelliteLoss(InputsFromFlightData(), 1);
        const QString text = panel->robustnessText()->text();
        QVERIFY2(text.contains(QStringLiteral("2026-08-17T12:00:00Z")), qPrintable(text));
        // If the plan already fails with all its satellites, a further loss cannot turn GO into
        // STOP. The panel must say that instead, and there is nothing more to compare.
        if (!IsGo(report.baseline)) {
            QVERIFY(text.contains(QStringLiteral("not available for this plan already")));
            return;
        }
        for (const SatelliteLoss& loss : report.losses) {
            // The closing tag is part of the search text. Without it, "PRN 2" would also be found
            // in "PRN 21", and a satellite merely mentioned would count as a harmful one.
            const QString harmful = QStringLiteral("PRN %1</span>").arg(loss.prn);
            // This works both ways: a harmful loss must be marked, and a harmless one must not be.
            QCOMPARE(text.contains(harmful), loss.turnsGoToStop);
        }
    }

    // Builds the planning report from a calculation, a scan and a chart, then takes the PDF apart
    // with pdfinfo and pdftotext, which must be installed. The calculation, the scan and the click
    // have to come before the export, which draws on all three.
    void planningReportHasTheReportThenTheRecordAndTheViews() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        // The route's ledger, which Calculate reads.
        WriteText("outages.csv",
                  "prn,start_utc,end_utc,source\n"
                  "7,2026-08-17T11:00:00Z,2026-08-17T15:00:00Z,NANU 2026042\n");
        // The report is of a Calculate of this session, with the inputs it was made from.
        QVERIFY(Calculate(view));
        CFDE_MainFrame* frame = m_app->mainFrame();
        CDepartureWindowView* window = frame->windowView();
        // 10 minutes to either side in steps of 5 gives five departures, 11:50 to 12:10. Row 1,
        // clicked below, leaves at 11:55, inside the time when PRN 7 is out.
        window->halfWindowMinutes()->setValue(10);
        window->stepMinutes()->setValue(5);
        window->runButton()->click();
        QVERIFY(WaitFor([&] { return window->scan() != nullptr && !window->running(); }));
        QTest::mouseClick(window->heatMap(), Qt::LeftButton, {},
                          window->heatMap()->CellRect(1, 2).center());
        QVERIFY(frame->routeChart()->showing());
        // The window that left PRN 7 out during the pass is drawn, named by its source.
        QCOMPARE(frame->routeChart()->windowNames(), QStringList{"PRN 7 out (NANU 2026042)"});

        QVERIFY(frame->ExportPlanningReportTo(QStringLiteral("plan.pdf")));
        QCOMPARE(std::system("pdfinfo plan.pdf > info.txt"), 0);
        // The report, the record (one page for this route), the window, the chart and map.
        QVERIFY2(ReadText("info.txt").find("Pages:           4") != std::string::npos,
                 ReadText("info.txt").c_str());

        // Page 1 is the one-page report, word for word.
        QPrinter printer;
        PrepareReportPrinter(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("report.pdf"));
        QVERIFY(view->PrintReportTo(&printer));
        // Both texts are extracted with the same options, so any difference between them comes
        // from the reports and not from the tool.
        QCOMPARE(std::system("pdftotext -f 1 -l 1 plan.pdf page1.txt && "
                             "pdftotext report.pdf report.txt"),
                 0);
        QCOMPARE(ReadText("page1.txt"), ReadText("report.txt"));

        QCOMPARE(std::system("pdftotext -layout -f 2 plan.pdf rest.txt"), 0);
        const std::string rest = ReadText("rest.txt");
        const std::string expected[] = {
            "PLANNING RECORD",
            std::string("Orvane ") + ORVANE_VERSION,
            fs::absolute("Orvane.dat").string(),
            Sha256Hex(ReadText("Orvane.dat")),
            "Total (NM)",
            g_waypoints[1].ident,
            fs::absolute("ALMANAC.dat").string(),
            Sha256Hex(ReadText("ALMANAC.dat")),
            "Week 384",
            "32 satellites",
            "PRN 7 from 2026-08-17T11:00:00Z",
            "NANU 2026042",
            "Maximum allowed outage",
            "Speeds flown:           350, 370, 390",
            "Results calculated for departure 2026-08-17T12:00:00Z at a planned 450 kt",
            "DEPARTURE WINDOW",
            "FDE: planned departure",
            "ROUTE CHART",
            "ROUTE MAP",
        };
        size_t at = 0;
        for (const std::string& piece : expected) {
            // As in the printed report, each search starts at the previous piece, so the list
            // fixes the order of the sections and of the lines in them.
            const size_t found = rest.find(piece, at);
            QVERIFY2(found != std::string::npos, piece.c_str());
            at = found;
        }

        // A report that cannot be written says so and leaves the good one in place.
        const std::string good = ReadText("plan.pdf");
        // Only the file is made read-only, while its folder still takes new files. The export
        // therefore has to look at the file itself, and must not simply put a new one in its
        // place.
        fs::permissions("plan.pdf", fs::perms::owner_read, fs::perm_options::replace);
        ModalDriver driver;
        QString text;
        driver.ThenMessage(nullptr, &text);
        QVERIFY(!frame->ExportPlanningReportTo(QStringLiteral("plan.pdf")));
        QVERIFY(driver.Done());
        QVERIFY2(text.contains(QStringLiteral("write-protected")), qPrintable(text));
        QCOMPARE(ReadText("plan.pdf"), good);
    }

    // Opens the guide from the menu and checks what the browser holds after rendering. The window
    // is not modal, so the main window stays usable beside it.
    void userGuideOpensRenderedWithItsPicturesAndTheAlgorithmNote() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        CFDE_MainFrame* frame = m_app->mainFrame();
        frame->guideAction()->trigger();
        CGuideDlg* guide = frame->guide();
        QVERIFY(guide && guide->isVisible());
        QVERIFY(!guide->isModal());
        const QString text = guide->browser()->toPlainText();
        for (const char* heading : {"Orvane user guide", "Workflow 2: a departure window",
                                    "Workflow 5: the planning report", "Keeping the almanac"})
            QVERIFY2(text.contains(QLatin1String(heading)), heading);
        QVERIFY(!text.contains(QLatin1String("```")));  // rendered, not shown as source
        // The document keeps an image as whatever type it was given: a picture, a pixmap or raw
        // bytes. Any one of them that is not empty shows that the file was found.
        const QVariant picture = guide->browser()->document()->resource(
            QTextDocument::ImageResource, QUrl(QStringLiteral("images/main.png")));
        QVERIFY(!picture.value<QImage>().isNull() || !picture.value<QPixmap>().isNull() ||
                !picture.toByteArray().isEmpty());
        // Follows the relative name of the note as a link in the guide would, which tests that the
        // browser can find the document by it.
        guide->browser()->setSource(QUrl(QStringLiteral("algorithm.md")),
                                    QTextDocument::MarkdownResource);
        QVERIFY(guide->browser()->toPlainText().contains(QLatin1String("What Orvane computes")));
        frame->guideAction()->trigger();
        QCOMPARE(frame->guide(), guide);  // the same window, raised
    }

    void windowsFitAScreenAt200PercentScaling() {
        // 1920 x 1080 pixels at 200% leave 960 x 540 (less a task bar) for a window.
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        // 540 lines less 40 for the task bar leave 500.
        const QSize room(960, 500);
        auto fits = [&](QWidget* w, const char* name) {
            // The larger of the layout's own minimum and the one set on the widget is taken,
            // separately for width and height, since either can keep a window from shrinking.
            const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
            // Inside this lambda a failed check returns from the lambda alone. The failure is
            // recorded, and the remaining windows are still measured.
            QVERIFY2(need.width() <= room.width() && need.height() <= room.height(),
                     qPrintable(QStringLiteral("%1 needs %2 x %3")
                                    .arg(QLatin1String(name))
                                    .arg(need.width())
                                    .arg(need.height())));
        };
        fits(m_app->mainFrame(), "main window");
        CFlightSetupDlg setup(view);
        fits(&setup, "Flight Setup");
        CResultsDlg results(view);
        fits(&results, "Results");
        CSatelliteOutagesDlg outages(g_outageLedger, view);
        fits(&outages, "Satellite Outages");
        CPasteNoticesDlg paste(g_outageLedger, view);
        fits(&paste, "Paste NANU/NOTAM");
        CAlmanacAgeDlg age(view);
        fits(&age, "Almanac age");
        CGuideDlg guide(view);
        fits(&guide, "User Guide");
    }

    // Changes the plan behind the panel's back and refreshes the views. The panel must then give
    // the new state in words.
    void planPanelShowsThePlan() {
        UseRealFiles();
        QVERIFY(Start());
        g_almanac[5].health = kHealthDeselected;
        g_flight.groundSpeedKt = 450.0f;
        m_app->mainFrame()->RefreshViews();
        const QString text = m_app->mainFrame()->planPanel()->text()->text();
        // For a planned speed of 450 knots the band starts 100 knots lower, at 350, and goes up in
        // steps of 20.
        QVERIFY2(text.contains(QStringLiteral("band 350, 370")), qPrintable(text));
        // A satellite removed by the user and one unhealthy in the almanac are listed apart. Both
        // still count among the 32 in the almanac.
        QVERIFY2(text.contains(QStringLiteral("Removed for the whole run: 5")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Unhealthy in the almanac: 13")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Week 384")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("32 satellites")), qPrintable(text));
        // The age: toa 147456 s of week 384 is 2026-08-17 16:57:36; now is a day later.
        QVERIFY2(text.contains(QStringLiteral("0.8 days old")), qPrintable(text));
    }

    // Beyond 12 weeks the prompt offers only the update. When that fails, Calculate must stop
    // without a run, leaving both files as they were.
    void calculateWithATooOldAlmanacTriesTheUpdateAndStops() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        const std::string before = ReadText("ALMANAC.dat");
        g_gpsWeek = 400;  // sixteen weeks on
        ModalDriver driver;
        bool proceedEnabled = true;
        driver.Then([&](QWidget* w) {
            auto* dlg = qobject_cast<CAlmanacAgeDlg*>(w);
            if (!dlg)
                return false;
            proceedEnabled = dlg->proceedButton()->isEnabled();
            ClickLater(dlg, QStringLiteral("OK"));
            return true;
        });
        QString waitCaption, waitText, errorCaption, errorText;
        // The notice before the transfer comes first and the error after it, so the two messages
        // are queued in that order and kept apart.
        driver.ThenMessage(&waitCaption, &waitText);
        driver.ThenMessage(&errorCaption, &errorText);
        view->calculateButton()->click();
        QVERIFY(WaitFor([&] { return driver.Done(); }));
        QVERIFY(!proceedEnabled);
        QCOMPARE(waitCaption, QStringLiteral("Wait..."));
        QCOMPARE(waitText, QStringLiteral("Uploading almanac...\nPlease wait for confirmation."));
        QCOMPARE(errorCaption, QStringLiteral("Error"));
        QVERIFY(errorText.contains(QStringLiteral("network error")));
        QCOMPARE(ReadText("ALMANAC.dat"), before);
        QCOMPARE(fs::file_size("sfd.dat"), uintmax_t(0));  // no run, nothing saved
        // The main window must be usable again after the failed download, or the user could not
        // try once more.
        QVERIFY(m_app->mainFrame()->isEnabled());
    }

    // Closing the prompt makes no choice, so no download starts. The almanac is then still 16
    // weeks old, and a second check has to refuse the run.
    void calculateGateRefusesAnAlmanacThatStaysOld() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_gpsWeek = 400;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* dlg = qobject_cast<CAlmanacAgeDlg*>(w);
            if (!dlg)
                return false;
            dlg->reject();  // the close box: no update
            return true;
        });
        QString caption, text;
        // This error box is answered with its Retry button, unlike the plain messages elsewhere.
        driver.ThenMessage(&caption, &text, QMessageBox::Retry);
        view->calculateButton()->click();
        QVERIFY(driver.Done());
        QCOMPARE(text, QStringLiteral("Almanac is still out of date."));
        QCOMPARE(caption, QStringLiteral("Error"));
        QCOMPARE(fs::file_size("sfd.dat"), uintmax_t(0));
    }

    // Downloads a good almanac from the menu while one satellite is removed by the user. The new
    // file must replace the old one without undoing that choice.
    void updateAlmanacCommandDownloadsAndKeepsTheSatellitesRemoved() {
        testing::HttpTestServer server;
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        const std::string fresh = ReadText(
            testing::TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"));
        server.Enqueue({200, fresh});
        // The address is read from the settings, which is how the download is directed to the test
        // server.
        QSettings().setValue(QStringLiteral("almanac/url"), QString::fromStdString(server.Url()));
        UseRealFiles();
        QVERIFY(Start());
        // A removal is held in two places, the health and the selected flag. Both are set here, as
        // the selection dialog would do, and both are checked after the update.
        g_almanac[5].health = kHealthDeselected;
        g_satelliteStatus[5].selected = 0;
        ModalDriver driver;
        QString successCaption, successText;
        driver.ThenMessage(nullptr, nullptr);  // "Wait..."
        driver.ThenMessage(&successCaption, &successText);
        m_app->mainFrame()->updateAlmanacAction()->trigger();
        QVERIFY(WaitFor([&] { return driver.Done(); }));
        QCOMPARE(successCaption, QStringLiteral("Success!"));
        QCOMPARE(successText,
                 QStringLiteral("A current almanac was successfully uploaded\nfrom the Internet"));
        // A satellite removed stays removed: an update never puts it back without a word.
        QCOMPARE(int(g_almanac[5].health), int(kHealthDeselected));
        QCOMPARE(g_satelliteStatus[5].selected, 0);
        // The stored file must have plain line feeds, whatever line ends the server sent.
        QVERIFY(ReadText("ALMANAC.dat").find('\r') == std::string::npos);
    }

    // The ledger belongs to the folder of the route in use. The route is copied to a second
    // folder, so that writing beside it can be told from writing in the working folder.
    void updateOutagesReadsTheArchiveIntoTheLedgerBesideTheRoute() {
        testing::HttpTestServer server;
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        // The message is served under its year and its number. Day 229 of 2026 is 17 August, and
        // the window is for PRN 21.
        server.Route("/nanu/2026/2026001.nnu",
                     {200,
                      "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026001\nSUBJ: SVN71 (PRN21) "
                      "FORECAST OUTAGE JDAY 229/1200 - JDAY 229/1250\n1. NANU TYPE: FCSTDV\nNANU "
                      "NUMBER: 2026001\nPRN: 21\nSTART JDAY: 229\nSTART TIME ZULU: 1200\nSTOP "
                      "JDAY: 229\nSTOP TIME ZULU: 1250\n"});
        QSettings().setValue(QStringLiteral("outages/url"),
                             QString::fromStdString(server.Url("/nanu/")));
        UseRealFiles();
        fs::create_directories("plans");
        fs::copy_file("Orvane.dat", "plans/Orvane.dat");
        COrvaneView* view = Start();
        QVERIFY(view);
        // This has to come before the update, since the route in use decides which outages.csv is
        // written.
        QVERIFY(view->OpenRouteFrom(QStringLiteral("plans/Orvane.dat")));
        QAction* update = nullptr;
        // The action is found by the text of its menu entry, including the & of its shortcut, so a
        // change of that text must be made here as well.
        for (QAction* a : m_app->mainFrame()->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("Update &Outages"))
                update = a;
        }
        QVERIFY(update);
        ModalDriver driver;
        QString text;
        driver.ThenMessage(nullptr, &text);  // after the progress dialog has closed itself
        update->trigger();
        QVERIFY(WaitFor([&] { return driver.Done(); }));
        QVERIFY2(text.contains(QStringLiteral("1 NANU(s) read")), qPrintable(text));
        QCOMPARE(g_outageWindows.size(), size_t(1));
        QCOMPARE(g_outageWindows[0].prn, 21);
        QVERIFY(ReadText("plans/outages.csv").find("NANU 2026001") != std::string::npos);
        QVERIFY(!fs::exists("outages.csv"));

        // Another route's ledger is its own: nothing of this one is shown with it.
        QVERIFY(view->OpenRouteFrom(QStringLiteral("Orvane.dat")));
        // The route in the working folder has no ledger, so opening it must empty the list and not
        // keep the window of the route before.
        QCOMPARE(g_outageWindows.size(), size_t(0));
    }

    // Runs the same update twice on one readable message and one of an unknown type. The user
    // first leaves the ledger as it is, and then passes the unknown one over.
    void updateOutagesShowsWhatItCouldNotReadAndPassesItOverWhenTheUserHasReadIt() {
        testing::HttpTestServer server;
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        server.Route("/nanu/2026/2026001.nnu",
                     {200,
                      "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026001\nSUBJ: SVN71 (PRN21) "
                      "FORECAST OUTAGE JDAY 229/1200 - JDAY 229/1250\n1. NANU TYPE: FCSTDV\nNANU "
                      "NUMBER: 2026001\nPRN: 21\nSTART JDAY: 229\nSTART TIME ZULU: 1200\nSTOP "
                      "JDAY: 229\nSTOP TIME ZULU: 1250\n"});
        // This message is well formed up to its type, NEWKIND, which the reader does not know. The
        // replies are tied to paths and not queued, so the second update finds the same two
        // messages.
        server.Route("/nanu/2026/2026002.nnu",
                     {200, "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026002\nNANU TYPE: NEWKIND\n"
                           "NANU NUMBER: 2026002\nA KIND OF MESSAGE NOT SEEN BEFORE\n"});
        QSettings().setValue(QStringLiteral("outages/url"),
                             QString::fromStdString(server.Url("/nanu/")));
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        QAction* update = nullptr;
        for (QAction* a : m_app->mainFrame()->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("Update &Outages"))
                update = a;
        }
        QVERIFY(update);

        // First the user keeps the ledger: nothing changes.
        ModalDriver keep;
        QString shownText;
        bool buttonOn = true;
        keep.ThenDialog<CUnreadNanusDlg>(
            [&](CUnreadNanusDlg* dlg) {
                shownText = dlg->textView()->toPlainText();
                // Passing over is not offered until the message has been ticked in the list, so
                // the button has to be off when the dialog opens.
                buttonOn = dlg->passOverButton()->isEnabled();
            },
            ModalDriver::Close::Reject);
        update->trigger();
        QVERIFY(WaitFor([&] { return keep.Done(); }));
        QVERIFY2(shownText.contains(QStringLiteral("A KIND OF MESSAGE NOT SEEN BEFORE")),
                 qPrintable(shownText));
        QVERIFY(!buttonOn);
        // The readable message is not applied either. An update takes effect as a whole or not at
        // all, so a partial ledger is not mistaken for a full one.
        QCOMPARE(g_outageWindows.size(), size_t(0));
        QVERIFY(!fs::exists("outages.csv"));

        // Then passes it over once read: the readable one is applied, the other remembered.
        ModalDriver pass;
        QString text;
        pass.ThenDialog<CUnreadNanusDlg>([](CUnreadNanusDlg* dlg) {
            QCOMPARE(dlg->list()->count(), 1);
            // Ticking the entry is the user's statement that it has been read. It enables the
            // button, and the dialog is then accepted.
            dlg->list()->item(0)->setCheckState(Qt::Checked);
            QVERIFY(dlg->passOverButton()->isEnabled());
        });
        pass.ThenMessage(nullptr, &text);
        update->trigger();
        QVERIFY(WaitFor([&] { return pass.Done(); }));
        QVERIFY2(text.contains(QStringLiteral("NANU 2026002: passed over")), qPrintable(text));
        QCOMPARE(g_outageWindows.size(), size_t(1));
        // The number passed over is written to the file as a line of its own kind, so the decision
        // is kept with the ledger.
        QVERIFY(ReadText("outages.csv").find("#skipped,2026002,") != std::string::npos);
    }

    // The longest path through Calculate: prompt, download, run, results and print dialog, in that
    // order, with one satellite removed by the user beforehand.
    void calculateUpdateKeepsTheUserDeselectionsAndPrintsAfterSaving() {
        testing::HttpTestServer server;
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        server.Enqueue({200, ReadText(testing::TestDataPath(
                                 "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"))});
        QSettings().setValue(QStringLiteral("almanac/url"), QString::fromStdString(server.Url()));
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_almanac[5].health = kHealthDeselected;  // the user took PRN 5 out
        g_satelliteStatus[5].selected = 0;
        // The almanac served is again that of week 384, so it is still five weeks old after the
        // download. That is within the limit, and the run goes on, while the 16 weeks used in the
        // tests above are refused.
        g_gpsWeek = 389;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* dlg = qobject_cast<CAlmanacAgeDlg*>(w);
            if (!dlg)
                return false;  // "Update almanac via internet" is already chosen
            ClickLater(dlg, QStringLiteral("OK"));
            return true;
        });
        QString success;
        driver.ThenMessage(nullptr, nullptr);  // "Wait..."
        driver.ThenMessage(nullptr, &success);
        bool okWasOff = false;
        driver.Then(FinishProgress(&okWasOff));
        driver.Then([](QWidget* w) {
            auto* dlg = qobject_cast<CResultsDlg*>(w);
            if (!dlg)
                return false;
            ClickLater(dlg, QStringLiteral("Print"));
            return true;
        });
        uintmax_t savedWhenPrinting = 0;
        driver.ThenDialog<QPrintDialog>(
            [&](QPrintDialog*) { savedWhenPrinting = fs::file_size("sfd.dat"); },
            ModalDriver::Close::Reject);
        view->calculateButton()->click();
        QVERIFY(WaitFor([&] { return driver.Done(); }));
        QCOMPARE(success,
                 QStringLiteral("A current almanac was successfully uploaded\nfrom the Internet"));
        QCOMPARE(int(g_almanac[5].health), int(kHealthDeselected));
        QCOMPARE(g_satelliteStatus[5].selected, 0);
        // The request for an update is cleared once it has been carried out, so it does not carry
        // over to the next calculation.
        QCOMPARE(g_updateAlmanacChosen, uint8_t(0));
        QCOMPARE(g_printRequested, uint8_t(1));
        QCOMPARE(savedWhenPrinting, uintmax_t(92 + 36 + 40));
    }

    void aboutBox() {
        UseRealFiles();
        QVERIFY(Start());
        ModalDriver driver;
        QString title;
        bool versionShown = false;
        driver.Then([&](QWidget* w) {
            title = w->windowTitle();
            // The label is looked up while the box is still open, and only the answer is kept, not
            // the pointer.
            versionShown = Find<QLabel>(w, QStringLiteral("Orvane Version 2.0")) != nullptr;
            ClickLater(w, QStringLiteral("OK"));
            return true;
        });
        m_app->mainFrame()->aboutAction()->trigger();
        QVERIFY(driver.Done());
        QCOMPARE(title, QStringLiteral("About Orvane"));
        QVERIFY(versionShown);
    }
};

int main(int argc, char** argv) {
    // Headless: CTest runs this without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen when this object is constructed, so the environment variable above
    // must be set before it.
    QApplication app(argc, argv);
    // These two names decide where a default QSettings object keeps its values. With names of
    // their own, the tests do not change the settings of an installed program.
    QApplication::setOrganizationName(QStringLiteral("OrvaneTest"));
    QApplication::setApplicationName(QStringLiteral("OrvaneGuiTest"));
    // Moves the standard folders to test locations, so files kept there by the user are not
    // touched.
    QStandardPaths::setTestModeEnabled(true);
    OrvaneGuiTest test;
    // The result is the number of failed tests, so zero tells CTest that all went well.
    return QTest::qExec(&test, argc, argv);
}

#include "ui_test.moc"
