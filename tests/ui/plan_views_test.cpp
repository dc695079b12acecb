// Every result on screen belongs to the inputs it was computed from: each view is computed,
// each input is changed as a user changes it, and each view must then say that it is out of
// date (or clear itself), on screen and in what is printed and exported.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "arrival_panel.h"
#include "command_line_program.h"
#include "files/dispatch_record.h"
#include "files/sha256.h"
#include "files/signing_key.h"
#include "verify_record_dlg.h"
#include "availability_layer_bar.h"
#include "core/availability_map.h"
#include "core/adsb_check.h"
#include "core/pass_trace.h"
#include "receiver_box.h"
#include "base/iso_time.h"
#include "core/outage_window.h"
#include "core/planning.h"
#include "core/report.h"
#include "files/file_lock.h"
#include "files/outage_file.h"
#include "flight_setup_dlg.h"
#include "gui_fixture.h"
#include "guide_dlg.h"
#include "import_route_dlg.h"
#include "nat_tracks_window.h"
#include "paste_notices_dlg.h"
#include "plan_panel.h"
#include "planning_report.h"
#include "receiver_box.h"
#include "report_printer.h"
#include "results_dlg.h"
#include "route_chart.h"
#include "route_map.h"
#include "satellite_outages_dlg.h"
#include "satellite_select_dlg.h"
#include "window_view.h"

using namespace orvane;
using namespace gui_test;
namespace fs = std::filesystem;

namespace {

const QString kEarlier = QStringLiteral("Computed for the earlier ");

// The almanac in use with its last satellite's record left out: another almanac of the same
// week, as a later download would be.
void WriteOtherAlmanac(const fs::path& to) {
    const std::string text = ReadText("ALMANAC.dat");
    const size_t last = text.rfind("******** Week");
    QVERIFY(last != std::string::npos);
    WriteText(to, text.substr(0, last));
}

// A NAT track message of the test almanac's week, in the published layout: one track with
// named ends (no list places them) and one of coordinate points only.
const char kTracks[] =
    "181130 EGGXZOZX\n"
    "(NAT-1/1 TRACKS FLS 310/390 INCLUSIVE\n"
    "AUG 18/1130Z TO AUG 18/1500Z\n"
    "PART ONE OF ONE PART-\n"
    "A PIKIL 57/20 58/30 58/40 57/50 HOIST\n"
    "EAST LVLS NIL\n"
    "WEST LVLS 310 320 330 340 350 360 370 380 390\n"
    "EUR RTS WEST NIL\n"
    "NAR NIL-\n"
    "B 5630/20 5730/30 5730/40 5630/50\n"
    "EAST LVLS NIL\n"
    "WEST LVLS 320 340 360\n"
    "EUR RTS WEST NIL\n"
    "NAR NIL-\n"
    "REMARKS:\n"
    "1. TMI IS 230 AND OPERATORS ARE REMINDED TO INCLUDE THE TMI NUMBER\n"
    "AS PART OF THE OCEANIC CLEARANCE READ BACK.\n"
    "END OF PART ONE OF ONE PART)\n";

// What an action refused with a message box said; "(not refused)" when it went ahead and
// "(no message)" when it said nothing.
static QString RefusalMessage(const std::function<bool()>& action) {
    ModalDriver driver;
    QString told;
    driver.ThenMessage(nullptr, &told);
    if (action())
        return QStringLiteral("(not refused)");
    return driver.Done() ? told : QStringLiteral("(no message)");
}

// The texts of a PDF, page by page from the first given.
std::string PdfText(const QString& path, int firstPage = 1) {
    const std::string command =
        "pdftotext -layout -f " + std::to_string(firstPage) + " " + path.toStdString() + " pdf.txt";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadText("pdf.txt");
}

}  // namespace

class PlanViewsTest : public GuiFixture {
    Q_OBJECT

    CFDE_MainFrame* Frame() const { return m_app->mainFrame(); }

    // Satellites left out so that FDE has outages on the test route.
    static void ThinTheSky(std::initializer_list<int> prns = {1, 2, 4, 5, 7, 8, 10, 11, 14, 16,
                                                              19, 21}) {
        for (int prn : prns) {
            g_almanac[prn].health = kHealthDeselected;
            g_satelliteStatus[prn].selected = 0;
        }
    }

    // A small departure window scanned around the plan now.
    bool Scan() {
        CDepartureWindowView* window = Frame()->windowView();
        window->halfWindowMinutes()->setValue(10);
        window->stepMinutes()->setValue(5);
        window->runButton()->click();
        return WaitFor([&] { return window->scan() != nullptr && !window->running(); });
    }

    // The planned departure's cell at the planned speed, clicked.
    bool OpenPlannedPass() {
        CDepartureWindowView* window = Frame()->windowView();
        const WindowScan* scan = window->scan();
        if (!scan || scan->summary.plannedIndex < 0)
            return false;
        const int row = scan->summary.plannedIndex;
        int column = 0;
        for (int c = 0; c < scan->runs[size_t(row)].passes; ++c)
            if (scan->runs[size_t(row)].pass[c].speedKt == g_flight.groundSpeedKt)
                column = c;
        QTest::mouseClick(window->heatMap(), Qt::LeftButton, {},
                          window->heatMap()->CellRect(row, column).center());
        return Frame()->routeChart()->showing();
    }

    // Calculate (with its loss check), a scan, the planned pass: every view computed.
    // Draw Availability pressed, and its layer finished.
    bool DrawLayer() {
        CAvailabilityLayerBar* layer = Frame()->availabilityLayer();
        layer->drawButton()->click();
        return WaitFor([&] { return !layer->running() && layer->drawButton()->isEnabled(); }) &&
               layer->layer() != nullptr;
    }

    bool ComputeEveryView(COrvaneView* view) {
        return Calculate(view) && Scan() && OpenPlannedPass();
    }

    // File > Open NAT Tracks on a message file, scanned to the end.
    bool OpenTracks(const std::string& message) {
        WriteText("tracks.txt", message);
        ModalDriver driver;
        driver.Then(ChooseFile(fs::absolute("tracks.txt")));
        QAction* open = nullptr;
        for (QAction* a : Frame()->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Open NAT &Tracks..."))
                open = a;
        if (!open)
            return false;
        open->trigger();
        if (!driver.Done() || !Frame()->tracksWindow())
            return false;
        CNatTracksWindow* tracks = Frame()->tracksWindow();
        return WaitFor([&] { return !tracks->running(); }) && tracks->table()->rowCount() > 0;
    }

    // A track's cell at an entry, clicked.
    void ClickEntry(int track, int entry) {
        CNatTracksWindow* tracks = Frame()->tracksWindow();
        QTableWidget* table = tracks->table();
        const int column = tracks->ColumnOf(track, entry);
        QVERIFY(column >= 0);
        table->scrollToItem(table->item(track, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(track, column)).center());
    }

    // What View Results shows above the results; "" when the note is hidden.
    QString ResultsNote() {
        ModalDriver driver;
        QString note;
        driver.ThenDialog<CResultsDlg>([&](CResultsDlg* dlg) {
            note = dlg->outOfDate()->isHidden() ? QString() : dlg->outOfDate()->text();
        });
        Frame()->resultsAction()->trigger();
        return driver.Done() ? note : QStringLiteral("(no results dialog)");
    }

    // The one-page report as printed now.
    std::string PrintedReport() {
        QPrinter printer;
        PrepareReportPrinter(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("one-page.pdf"));
        return Frame()->view()->PrintReportTo(&printer) ? PdfText(QStringLiteral("one-page.pdf"))
                                                        : std::string();
    }

    // Setup closed with OK and nothing changed: the limit becomes the whole minutes the
    // dialog shows, as it does for any change made there.
    void SetupOk(COrvaneView* view) {
        ModalDriver driver;
        driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg*) {});
        view->setupButton()->click();
        QVERIFY(driver.Done());
    }

    // The change of one input as a user makes it; the name is the one the marks use.
    void ChangeInput(COrvaneView* view, const QString& input) {
        ModalDriver driver;
        if (input == QLatin1String("route")) {
            testing::CopyTestData("routes/pacific_R465_SFO_HNL.txt", "other-route.txt");
            QVERIFY(view->OpenRouteFrom(QStringLiteral("other-route.txt")));
        } else if (input == QLatin1String("almanac")) {
            WriteOtherAlmanac("other-almanac.txt");
            QVERIFY(view->UseAlmanacFrom(QStringLiteral("other-almanac.txt")));
        } else if (input == QLatin1String("satellites removed")) {
            // Setup, De-select Satellites, one more satellite out; Setup then cancelled: the
            // selection holds all the same.
            driver.ThenDialog<CFlightSetupDlg>(
                [](CFlightSetupDlg* d) { ClickLater(d, QStringLiteral("De-select Satellites")); },
                ModalDriver::Close::Leave);
            driver.ThenDialog<CSatelliteSelectDlg>(
                [](CSatelliteSelectDlg* dlg) { dlg->box(3)->setChecked(false); });
            driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg*) {}, ModalDriver::Close::Reject);
            view->setupButton()->click();
        } else if (input == QLatin1String("outage windows")) {
            driver.ThenDialog<CFlightSetupDlg>(
                [](CFlightSetupDlg* d) {
                    QTimer::singleShot(0, d->outagesButton(), &QPushButton::click);
                },
                ModalDriver::Close::Leave);
            driver.ThenDialog<CSatelliteOutagesDlg>(
                [](CSatelliteOutagesDlg* dlg) { dlg->addButton()->click(); });
            driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg*) {});
            view->setupButton()->click();
        } else if (input == QLatin1String("departure")) {
            view->timePicker()->setTime(view->timePicker()->time().addSecs(3600));
        } else if (input == QLatin1String("planned speed")) {
            driver.ThenDialog<CFlightSetupDlg>(
                [](CFlightSetupDlg* d) { d->groundSpeedEdit()->setText(QStringLiteral("480")); });
            view->setupButton()->click();
        } else if (input == QLatin1String("receiver settings")) {
            driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg* d) {
                d->receiverBox()->functionChooser()->setCurrentIndex(1);  // FD
            });
            view->setupButton()->click();
        } else if (input == QLatin1String("cruise level")) {
            driver.ThenDialog<CFlightSetupDlg>(
                [](CFlightSetupDlg* d) { d->cruiseLevelEdit()->setText(QStringLiteral("FL310")); });
            view->setupButton()->click();
        } else if (input == QLatin1String("interference counted")) {
            driver.ThenDialog<CFlightSetupDlg>(
                [](CFlightSetupDlg* d) { d->interferenceCountsBox()->setChecked(true); });
            view->setupButton()->click();
        } else if (input == QLatin1String("maximum allowed outage")) {
            driver.ThenDialog<CFlightSetupDlg>(
                [](CFlightSetupDlg* d) { d->maxOutageEdit()->setText(QStringLiteral("20")); });
            view->setupButton()->click();
        }
        QVERIFY(WaitFor([&] { return driver.Done(); }));
    }

private slots:
    void everyViewIsMarkedWhenAnInputChanges_data() {
        QTest::addColumn<QString>("input");
        for (const char* input :
             {"route", "almanac", "satellites removed", "outage windows", "departure",
              "planned speed", "maximum allowed outage", "receiver settings", "cruise level",
              "interference counted"})
            QTest::newRow(input) << QString::fromLatin1(input);
    }

    void everyViewIsMarkedWhenAnInputChanges() {
        QFETCH(QString, input);
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        SetupOk(view);
        QVERIFY(ComputeEveryView(view));
        CPlanPanel* plan = Frame()->planPanel();
        CDepartureWindowView* window = Frame()->windowView();
        CRouteChart* chart = Frame()->routeChart();
        CRouteMap* map = Frame()->routeMap();
        // Computed for the plan now: nothing is marked.
        QVERIFY2(!plan->text()->text().contains(kEarlier), qPrintable(plan->text()->text()));
        QVERIFY(!plan->robustnessText()->text().contains(kEarlier));
        QVERIFY(window->note()->isHidden());
        QVERIFY(!window->heatMap()->outOfDate());
        QVERIFY(chart->note()->isHidden());
        QVERIFY(!map->LegendText().contains(kEarlier));
        QCOMPARE(ResultsNote(), QString());
        QVERIFY(PrintedReport().find("NOTE:") == std::string::npos);

        QVERIFY(DrawLayer());
        CAvailabilityLayerBar* layer = Frame()->availabilityLayer();
        QVERIFY(layer->note()->isHidden());

        ChangeInput(view, input);
        if (QTest::currentTestFailed())
            return;
        const QString mark = kEarlier + input + QStringLiteral(" \u2014 ");
        QVERIFY2(layer->note()->text().contains(mark + QStringLiteral("Draw it again")),
                 qPrintable(layer->note()->text()));
        QVERIFY2(map->LegendText().contains(QStringLiteral("out of date")),
                 qPrintable(map->LegendText()));
        QVERIFY2(plan->text()->text().contains(mark.toHtmlEscaped()),
                 qPrintable(plan->text()->text()));
        QVERIFY2(plan->robustnessText()->text().contains(mark.toHtmlEscaped()),
                 qPrintable(plan->robustnessText()->text()));
        QVERIFY2(plan->robustnessText()->text().contains(QStringLiteral("Check Satellite Losses "
                                                                        "again")),
                 qPrintable(plan->robustnessText()->text()));
        QVERIFY(!window->note()->isHidden());
        QVERIFY2(window->note()->text().contains(mark + QStringLiteral("Scan again")),
                 qPrintable(window->note()->text()));
        QVERIFY(window->heatMap()->outOfDate());
        QVERIFY(!chart->note()->isHidden());
        QVERIFY2(chart->note()->text().startsWith(mark), qPrintable(chart->note()->text()));
        // The map draws no outage of other inputs, and says why.
        QVERIFY(map->shown().outages.empty());
        QVERIFY2(map->LegendText().contains(mark), qPrintable(map->LegendText()));
        QVERIFY2(ResultsNote().startsWith(mark), qPrintable(ResultsNote()));
        const std::string printed = PrintedReport();
        QVERIFY2(printed.find("NOTE: " + mark.toStdString()) != std::string::npos, printed.c_str());
        // Exported without the outages, saying so.
        ModalDriver driver;
        QString told, titled;
        driver.ThenMessage(&titled, &told);
        QVERIFY(view->ExportTo(QStringLiteral("route.csv")));
        QVERIFY(driver.Done());
        QVERIFY2(told.contains(mark), qPrintable(told));
        QCOMPARE(titled, QStringLiteral("Export Route and Outages"));
        QVERIFY(ReadText("route.csv").find("outage") == std::string::npos);
    }

    void marksGoWhenThePlanIsAsComputedAgain() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        QVERIFY(ComputeEveryView(view));
        const QTime planned = view->timePicker()->time();
        view->timePicker()->setTime(planned.addSecs(600));
        QVERIFY(Frame()->windowView()->heatMap()->outOfDate());
        QVERIFY(!Frame()->routeChart()->note()->isHidden());
        view->timePicker()->setTime(planned);
        QVERIFY(!Frame()->windowView()->heatMap()->outOfDate());
        QVERIFY(Frame()->windowView()->note()->isHidden());
        QVERIFY(Frame()->routeChart()->note()->isHidden());
        QVERIFY(!Frame()->planPanel()->text()->text().contains(kEarlier));
        QCOMPARE(ResultsNote(), QString());
        // The pass shown on the map is the clicked cell's again, of the plan now.
        QVERIFY(Frame()->routeMap()->LegendText().startsWith(QStringLiteral("Red")) ||
                Frame()->routeMap()->LegendText().startsWith(QStringLiteral("No FDE")));
    }

    // The scan and the loss check once ran with an almanac Calculate refuses: 17 weeks old
    // gave a grid of GO, 7 years old a grid of STOP.
    void scanAndLossCheckRefuseAnAlmanacCalculateRefuses_data() {
        QTest::addColumn<int>("gpsWeek");
        QTest::addColumn<QString>("departure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("17 weeks old")
            << 401 << QString() << QStringLiteral("the current GPS week is 401: 17 weeks old");
        QTest::newRow("7 years old")
            << 749 << QString() << QStringLiteral("the current GPS week is 749: 365 weeks old");
        QTest::newRow("departure 14 weeks ahead")
            << 384 << QStringLiteral("2026-11-22")
            << QStringLiteral("the departure's GPS week is 398: 14 weeks old");
    }

    void scanAndLossCheckRefuseAnAlmanacCalculateRefuses() {
        QFETCH(int, gpsWeek);
        QFETCH(QString, departure);
        QFETCH(QString, reason);
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_gpsWeek = gpsWeek;
        if (!departure.isEmpty())
            view->datePicker()->setDate(QDate::fromString(departure, Qt::ISODate));
        ModalDriver driver;
        QString scanText, lossText;
        driver.ThenMessage(nullptr, &scanText);
        driver.ThenMessage(nullptr, &lossText);
        Frame()->windowView()->runButton()->click();
        QVERIFY(!Frame()->windowView()->running());
        Frame()->planPanel()->checkLossesButton()->click();
        QVERIFY(driver.Done());
        QVERIFY(Frame()->windowView()->scan() == nullptr);
        QVERIFY2(scanText.startsWith(QStringLiteral("The departure window cannot be scanned: ")) &&
                     scanText.contains(reason),
                 qPrintable(scanText));
        QVERIFY2(lossText.startsWith(QStringLiteral("Satellite losses cannot be checked: ")) &&
                     lossText.contains(reason),
                 qPrintable(lossText));
        QVERIFY(!Frame()->planPanel()->robustnessText()->text().contains(
            QStringLiteral("Would turn GO")));
    }

    // A receiver that is an ADS-B source assuming SA gets its NIC and NACp line in the Plan
    // with Calculate, the same as orvane adsb; chosen in Flight Setup, kept in the settings,
    // marked out of date when the plan changes; other receivers have no line.
    void theAdsbLineComesWithCalculateForAnSaOnSource() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky({3, 7});
        QVERIFY(Calculate(view));
        QVERIFY(Frame()->planPanel()->adsbText()->isHidden());

        ModalDriver driver;
        driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg* d) {
            QComboBox* source = d->receiverBox()->adsbSourceChooser();
            source->setCurrentIndex(source->findText(QStringLiteral("assumes SA"),
                                                     Qt::MatchStartsWith));
        });
        view->setupButton()->click();
        QVERIFY(driver.Done());
        QCOMPARE(g_receiver.adsb, AdsbSource::SaOn);
        QCOMPARE(ReceiverSetting().adsb, AdsbSource::SaOn);
        QVERIFY(Calculate(view));
        QLabel* line = Frame()->planPanel()->adsbText();
        QVERIFY(!line->isHidden());
        auto engine = std::make_unique<EngineState>();
        const AdsbReport expected =
            PredictAdsb(view->CopyPlan().Inputs(), AdsbOptions(), *engine);
        QVERIFY2(line->text().contains(expected.go ? QStringLiteral(">GO<") : QStringLiteral(">STOP<")),
                 qPrintable(line->text()));
        if (expected.nic.longest >= 0)
            QVERIFY2(line->text().contains(QString::fromStdString(FormatIsoUtc(
                         expected.outages[size_t(expected.nic.longest)].start))),
                     qPrintable(line->text()));
        QVERIFY(!line->text().contains(QStringLiteral("Calculate again")));
        // The map draws the longest ADS-B outages beside the FDE and GPS ones.
        int adsbOnMap = 0;
        for (const ExportOutage& o : Frame()->routeMap()->shown().outages)
            adsbOnMap += o.kind.rfind("ADS-B", 0) == 0 ? 1 : 0;
        QCOMPARE(adsbOnMap, int(expected.nic.longest >= 0) + int(expected.nacp.longest >= 0));
        QVERIFY2(adsbOnMap > 0, "PRN 3 and 7 left out take NIC below 7 on this route");
        QVERIFY(Frame()->routeMap()->LegendText().contains(QStringLiteral("ADS-B NIC")));

        // The route view draws the pass's containment radius and HFOM against their bounds.
        QVERIFY(Scan());
        QVERIFY(OpenPlannedPass());
        QLineSeries* radius = nullptr;
        for (QAbstractSeries* series : Frame()->routeChart()->chart()->series())
            if (series->name() == QStringLiteral("ADS-B containment radius (NIC)"))
                radius = qobject_cast<QLineSeries*>(series);
        QVERIFY(radius);
        const PassTrace adsb = TracePass(*Frame()->windowView()->scanPlan(),
                                         view->CopyPlan().stamp.departure, g_flight.groundSpeedKt,
                                         PointCheck::Adsb);
        int formed = 0;
        for (const PointSample& p : adsb.points)
            formed += std::isfinite(p.diagnostics.worstProtectionLevelM) ? 1 : 0;
        QCOMPARE(radius->count(), formed);
        QVERIFY(Frame()->routeChart()->legend()->text().contains(QStringLiteral("NIC 7")));
        ChangeInput(view, QStringLiteral("planned speed"));
        QVERIFY2(line->text().contains(QStringLiteral("Calculate again")), qPrintable(line->text()));
    }

    // The toolbar held only About and Results: the day's work has its own bar, and its buttons
    // do what the menus and the form do.
    void thePlanToolbarCarriesTheDaysWork() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        auto* bar = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar"));
        auto* work = Frame()->findChild<QToolBar*>(QStringLiteral("planToolbar"));
        QVERIFY(bar && work);
        QStringList first, texts;
        for (QAction* a : bar->actions())
            first << a->toolTip();
        QCOMPARE(first, QStringList({QStringLiteral("About"), QStringLiteral("Result")}));
        for (QAction* a : work->actions())
            texts << a->text();
        QCOMPARE(texts, QStringList({QStringLiteral("Open Route..."), QStringLiteral("Setup..."),
                                     QStringLiteral("Calculate"), QStringLiteral("NAT Tracks..."),
                                     QStringLiteral("Planning Report...")}));
        QVERIFY(!work->isHidden());
        ModalDriver driver;
        driver.ThenDialog<CFlightSetupDlg>(
            [](CFlightSetupDlg* d) { d->groundSpeedEdit()->setText(QStringLiteral("470")); });
        work->actions()[1]->trigger();
        QVERIFY(driver.Done());
        QCOMPARE(g_flight.groundSpeedKt, 470.0f);
        bool okWasOff = false;
        driver.Then(FinishProgress(&okWasOff));
        driver.ThenDialog<CResultsDlg>([](CResultsDlg*) {});
        work->actions()[2]->trigger();
        QVERIFY(driver.Done());
        QCOMPARE(view->resultsOrigin(), COrvaneView::ResultsOrigin::ThisSession);
    }

    // The satellites a run did not use were listed each with its reason, the same reason
    // repeated for every PRN; one line per reason.
    void theSatellitesNotUsedAreListedOncePerReason() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky({3, 7, 17});
        QVERIFY(Calculate(view));
        QVERIFY(WaitFor([&] {
            return Frame()->planPanel()->robustnessText()->text().contains(
                QStringLiteral("No effect"));
        }));
        const QString text = Frame()->planPanel()->robustnessText()->text();
        QVERIFY2(text.contains(QStringLiteral("Not used, left out for the whole run: PRN 3, 7, 17")),
                 qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("left out for the whole run")), 1);
        QCOMPARE(text.count(QStringLiteral("unhealthy in the almanac")), 1);  // PRN 13
    }

    // After Open Route or Import Route the map once drew the earlier pass's outage on the new
    // route, and the plan, the grid and the pass stayed those of the earlier route.
    void aNewRouteNeverShowsTheOutageOfTheEarlierOne() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky();
        QVERIFY(ComputeEveryView(view));
        CRouteMap* map = Frame()->routeMap();
        map->resize(640, 480);
        QVERIFY2(!map->shown().outages.empty(), "the thinned sky should give an outage");
        const auto redPixels = [&] {
            const QImage picture = map->Picture();
            int red = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
                }
            return red;
        };
        QVERIFY(redPixels() > 20);

        testing::CopyTestData("routes/polar_B480_DEVID_AI.txt", "polar.txt");
        QVERIFY(view->OpenRouteFrom(QStringLiteral("polar.txt")));
        QVERIFY(map->shown().outages.empty());
        QCOMPARE(map->shown().route.size(), size_t(g_waypointCount));
        QCOMPARE(redPixels(), 0);
        QVERIFY(map->LegendText().contains(kEarlier + QStringLiteral("route")));
        QVERIFY(Frame()->planPanel()->text()->text().contains(kEarlier + QStringLiteral("route")));
        QVERIFY(Frame()->windowView()->heatMap()->outOfDate());
        QVERIFY(
            Frame()->routeChart()->note()->text().startsWith(kEarlier + QStringLiteral("route")));

        // Imported as the working folder's route: the same.
        WriteText("track.fpl", "5020N 5130N 5240N 5350N");
        ModalDriver driver;
        driver.ThenDialog<CImportRouteDlg>([](CImportRouteDlg*) {});
        QVERIFY(view->ImportRouteFrom(QStringLiteral("track.fpl")));
        QVERIFY(driver.Done());
        QVERIFY(map->shown().outages.empty());
        QCOMPARE(redPixels(), 0);
        QVERIFY(map->LegendText().contains(kEarlier + QStringLiteral("route")));
        QVERIFY(Frame()->planPanel()->text()->text().contains(kEarlier + QStringLiteral("route")));

        // A Calculate of the new route makes everything of it current again.
        QVERIFY(Calculate(view));
        QVERIFY(!Frame()->planPanel()->text()->text().contains(kEarlier));
        QVERIFY(!map->LegendText().contains(kEarlier));
    }

    // Before any Calculate the planning report once said "FDE is Available ... No FDE Outage
    // occurred"; and its record printed the inputs now beside results of other ones.
    void planningReportIsOfACalculateAndItsOwnInputs() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        SetupOk(view);
        const QString told =
            RefusalMessage([&] { return Frame()->ExportPlanningReportTo(QStringLiteral("plan.pdf")); });
        QVERIFY2(told.startsWith(QStringLiteral("Nothing has been calculated in this session")),
                 qPrintable(told));
        QVERIFY(!fs::exists("plan.pdf"));

        QVERIFY(ComputeEveryView(view));
        QVERIFY(Frame()->ExportPlanningReportTo(QStringLiteral("plan.pdf")));
        QVERIFY(PdfText(QStringLiteral("plan.pdf")).find("NOTE:") == std::string::npos);
        QVERIFY(PdfText(QStringLiteral("plan.pdf"), 2).find("* Now") == std::string::npos);

        // The speed changed after the Calculate: page 1 says so, the record gives the results'
        // speed and the one now, marked, and each view's picture goes with its mark.
        ChangeInput(view, QStringLiteral("planned speed"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Frame()->ExportPlanningReportTo(QStringLiteral("plan.pdf")));
        const std::string all = PdfText(QStringLiteral("plan.pdf"));
        const std::string mark = "Computed for the earlier planned speed";
        // OK on the untouched Setup keeps the Route Space's limit unrounded.
        QVERIFY2(all.find("Maximum allowed outage: 8.57 min") != std::string::npos, all.c_str());
        QVERIFY2(all.find("NOTE: " + mark) != std::string::npos, all.c_str());
        QVERIFY(all.find("Planned ground speed:   450 kt") != std::string::npos);
        QVERIFY(all.find("* Now: planned 480 kt") != std::string::npos);
        QVERIFY(all.find(mark + " \u2014 Scan again") != std::string::npos);
        size_t marks = 0;
        for (size_t at = all.find(mark); at != std::string::npos; at = all.find(mark, at + 1))
            ++marks;
        QVERIFY2(marks >= 4, all.c_str());  // page 1, the window, the chart, the map
    }

    // A record of the Calculate: refused without a current one; made from the plan's own files,
    // named by the planning report, verified and replayed from File > Verify Record...
    void aDispatchRecordKeepsTheCalculateAndReplays() {
        UseRealFiles();
        SetCommandLineProgramPath(QStringLiteral(ORVANE_CLI_PATH));
        const fs::path settings = fs::absolute("settings");
        qputenv("ORVANE_CONFIG_DIR", QByteArray(settings.c_str()));
        std::string error;
        QVERIFY2(orvane::CreateSigningKey(settings, "desk ops", "", &error), error.c_str());
        COrvaneView* view = Start();
        QVERIFY(view);
        SetupOk(view);
        const QString early = RefusalMessage(
            [&] { return Frame()->SaveDispatchRecordTo(QStringLiteral("plan.zip"), QString()); });
        QVERIFY2(early.contains(QStringLiteral("Calculate first")), qPrintable(early));
        QVERIFY(!fs::exists("plan.zip"));
        // Satellites removed, so that the record's verdicts have outages to agree on.
        ThinTheSky();
        QVERIFY(Calculate(view));
        QVERIFY(g_flight.fde.durationMin > 0.0f);
        QVERIFY(Frame()->SaveDispatchRecordTo(QStringLiteral("plan.zip"), QString()));

        orvane::DispatchRecord record;
        QVERIFY2(orvane::ReadDispatchRecord(ReadText("plan.zip"), orvane::RecordLimits(), &record,
                                            &error),
                 error.c_str());
        const orvane::RecordMember* route = orvane::FindMember(record, "inputs/work/Orvane.dat");
        QVERIFY(route && route->bytes == ReadText("Orvane.dat"));
        const orvane::RecordMember* almanac = orvane::FindMember(record, "inputs/work/ALMANAC.dat");
        QVERIFY(almanac && almanac->bytes == ReadText("ALMANAC.dat"));
        QCOMPARE(record.header.signer, std::string("desk ops"));
        const std::vector<std::string>& line = record.header.commandLine;
        const auto exclude = std::find(line.begin(), line.end(), "--exclude");
        QVERIFY(exclude != line.end() && exclude + 1 != line.end());
        QCOMPARE(exclude[1], std::string("1,2,4,5,7,8,10,11,14,16,19,21"));
        QVERIFY(Frame()->ExportPlanningReportTo(QStringLiteral("plan.pdf")));
        const std::string pdf = PdfText(QStringLiteral("plan.pdf"));
        QVERIFY2(pdf.find("plan.zip") != std::string::npos, pdf.c_str());
        QVERIFY2(pdf.find(orvane::Sha256Hex(record.manifest)) != std::string::npos, pdf.c_str());

        {
            CVerifyRecordDlg dialog(QStringLiteral("plan.zip"),
                                    QString::fromStdString((settings / "dispatch-key.pub.pem").string()));
            QVERIFY2(dialog.outcome().startsWith(QStringLiteral("Reproduced")),
                     qPrintable(dialog.outcome() + dialog.details()));
            QVERIFY(dialog.inputs().contains(QStringLiteral("Orvane.dat")));
            QVERIFY(dialog.recordedReport().contains(QStringLiteral("FDE")));
        }
        // One stored byte changed: refused, and said so.
        std::string changed = ReadText("plan.zip");
        const size_t at = changed.find("outputs/stdout.txt");
        QVERIFY(at != std::string::npos);
        changed[at + 18 + 40] ^= 0x55;
        WriteText("changed.zip", changed);
        {
            CVerifyRecordDlg dialog(QStringLiteral("changed.zip"), QString());
            QVERIFY2(dialog.outcome().startsWith(QStringLiteral("Refused")),
                     qPrintable(dialog.outcome() + dialog.details()));
        }

        // Out of date: refused, and the planning report no longer names the record.
        ChangeInput(view, QStringLiteral("planned speed"));
        if (QTest::currentTestFailed())
            return;
        const QString stale = RefusalMessage(
            [&] { return Frame()->SaveDispatchRecordTo(QStringLiteral("later.zip"), QString()); });
        QVERIFY2(stale.contains(QStringLiteral("planned speed")), qPrintable(stale));
        QVERIFY(!fs::exists("later.zip"));
        qunsetenv("ORVANE_CONFIG_DIR");
    }

    // In GPS mode the line above the grid once gave the FDE verdict and earliest GO.
    void theGridNamesItsFunctionUnitAndColours() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky();
        QVERIFY(Scan());
        CDepartureWindowView* window = Frame()->windowView();
        const WindowScan& scan = *window->scan();
        for (const IntegrityFunction function : {IntegrityFunction::Fde, IntegrityFunction::Gps}) {
            const bool fde = function == IntegrityFunction::Fde;
            window->mode()->setCurrentIndex(fde ? 0 : 1);
            const WindowSummary s =
                SummariseWindow(scan.departures, scan.runs, g_flight.departure, function);
            const QString summary = window->summary()->text();
            QVERIFY2(summary.startsWith(fde ? QStringLiteral("FDE: planned departure")
                                            : QStringLiteral("GPS: planned departure")),
                     qPrintable(summary));
            const QString verdict =
                fde ? (s.plannedGo ? QStringLiteral(": GO.") : QStringLiteral(": STOP."))
                    : (s.plannedGo ? QStringLiteral(": GPS available.")
                                   : QStringLiteral(": GPS not available."));
            QVERIFY2(summary.contains(verdict), qPrintable(summary));
            QVERIFY2(window->caption()->text().contains(
                         QStringLiteral("Longest %1 outage in minutes")
                             .arg(fde ? QStringLiteral("FDE") : QStringLiteral("GPS"))),
                     qPrintable(window->caption()->text()));
            for (const auto& [colour, text] :
                 CHeatMap::Legend(fde ? CHeatMap::Mode::Fde : CHeatMap::Mode::Gps)) {
                QVERIFY(window->legend()->text().contains(colour.name()));
                QVERIFY(window->legend()->text().contains(text.toHtmlEscaped()));
            }
        }
        QVERIFY(CHeatMap::Legend(CHeatMap::Mode::Gps).back().second ==
                QStringLiteral("not available"));
        // The picture for the report has the speeds and the legend beside the grid.
        const QImage picture = window->heatMap()->Picture();
        QVERIFY(picture.height() > int(scan.departures.size()) * 14 + 30);
    }

    // Before any Calculate the map said "No FDE or GPS outage of a minute or more".
    void beforeAnyCalculateTheMapAndPlanSayNothingWasCalculated() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        QVERIFY2(Frame()->routeMap()->LegendText().startsWith(
                     QStringLiteral("Nothing has been calculated yet")),
                 qPrintable(Frame()->routeMap()->LegendText()));
        QVERIFY(Frame()->planPanel()->text()->text().contains(
            QStringLiteral("Nothing has been calculated yet in this session")));
        QVERIFY(ResultsNote().startsWith(QStringLiteral("Nothing has been calculated yet")));

        // Results saved by an earlier session: their inputs are not known.
        QVERIFY(Calculate(view));
        m_app.reset();
        view = Start();
        QVERIFY(view);
        QVERIFY2(Frame()->routeMap()->LegendText().startsWith(
                     QStringLiteral("Outages not drawn. Results of an earlier session")),
                 qPrintable(Frame()->routeMap()->LegendText()));
        QVERIFY(ResultsNote().startsWith(QStringLiteral("Results of an earlier session")));
    }

    void theRouteChartMarksWaypointsAndKeepsItsColours() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky();
        QVERIFY(Scan());
        QVERIFY(OpenPlannedPass());
        CRouteChart* chart = Frame()->routeChart();
        QStringList idents;
        for (int32_t i = 0; i < g_waypointCount; ++i)
            idents << QString::fromLatin1(g_waypoints[i].ident);
        QCOMPARE(chart->waypointMarks(), idents);
        const auto colours = [&] {
            QStringList seen;
            for (QAbstractSeries* series : chart->chart()->series())
                if (auto* line = qobject_cast<QLineSeries*>(series);
                    line && !series->name().startsWith(QLatin1String("PRN ")))
                    seen << series->name() + QLatin1Char('=') + line->pen().color().name();
            return seen;
        };
        const QStringList first = colours();
        // Another cell: other shaded stretches, the same line colours.
        CDepartureWindowView* window = Frame()->windowView();
        QTest::mouseClick(window->heatMap(), Qt::LeftButton, {},
                          window->heatMap()->CellRect(0, 0).center());
        QCOMPARE(colours(), first);
        // No tooltip of the chart's own to replace a point's values.
        QVERIFY(chart->findChild<QChartView*>()->toolTip().isEmpty());

        // Time ticks fell at odd minutes (12:57, 13:55) and the last names printed over each
        // other: the ticks are on whole steps, and at any width the names drawn neither touch
        // nor leave the chart, the first always named; the legend names each line whole.
        auto* time = qobject_cast<QDateTimeAxis*>(chart->chart()->axes(Qt::Horizontal).front());
        QVERIFY(time);
        const qint64 spanMs = time->max().toMSecsSinceEpoch() - time->min().toMSecsSinceEpoch();
        const qint64 stepMs = spanMs / (time->tickCount() - 1);
        QCOMPARE(stepMs * (time->tickCount() - 1), spanMs);
        QCOMPARE(stepMs % (5 * 60000), 0);
        QCOMPARE(time->min().toUTC().time().minute() % 5, 0);
        QCOMPARE(time->min().toUTC().time().second(), 0);
        QVERIFY(time->tickCount() <= 9);
        for (int width : {360, 560, 900}) {
            chart->resize(width, 420);
            QTest::qWait(20);
            const auto names = chart->waypointNames();
            QVERIFY(!names.empty());
            QCOMPARE(names.front().first, idents.front());
            for (size_t i = 0; i < names.size(); ++i) {
                QVERIFY2(chart->chart()->rect().contains(names[i].second),
                         qPrintable(names[i].first));
                if (i > 0)
                    QVERIFY2(!names[i].second.intersects(names[i - 1].second),
                             qPrintable(names[i].first + QLatin1Char('/') + names[i - 1].first));
            }
            if (width == 900)
                QVERIFY2(names.size() >= 5, qPrintable(QString::number(names.size())));
        }
        for (const char* line : {"Worst protection level", "4 NM alert limit", "Satellites used"})
            QVERIFY2(chart->legend()->text().contains(QLatin1String(line)),
                     qPrintable(chart->legend()->text()));
        QVERIFY(!chart->chart()->legend()->isVisible());

        // The map names the departure and speed of the cell shown, and the grid outlines it.
        QCOMPARE(window->heatMap()->chosenCell(), QPoint(0, 0));
        const QString shown = QStringLiteral("Departure window: departure %1 at %2 kt")
                                  .arg(QString::fromStdString(
                                      FormatIsoUtc(window->scan()->departures.front())))
                                  .arg(double(window->scan()->runs.front().pass[0].speedKt), 0, 'f',
                                       0);
        QVERIFY2(Frame()->routeMap()->LegendText().startsWith(shown),
                 qPrintable(Frame()->routeMap()->LegendText()));

        // A picture of the view carries its caption and, out of date, its note: it is the
        // view as seen, taller than the chart alone by what is written above it.
        const auto above = [&] {
            const QImage view = chart->ViewPicture();
            const QImage alone = chart->Picture();
            return view.height() - alone.height() * int(view.devicePixelRatio() /
                                                        alone.devicePixelRatio());
        };
        const int captionOnly = above();
        QVERIFY(captionOnly >= chart->caption()->height());
        ChangeInput(view, QStringLiteral("planned speed"));
        QVERIFY(!chart->note()->isHidden());
        QVERIFY2(above() >= captionOnly + chart->note()->height(),
                 qPrintable(QStringLiteral("%1 then %2").arg(captionOnly).arg(above())));
    }

    void theGridsSpeedsStayInSightAndItsColumnsFit() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        // A view of its own at the dock's width on a 1280 x 800 screen.
        CDepartureWindowView window;
        window.halfWindowMinutes()->setValue(10);
        window.resize(560, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Run(std::make_shared<const PlanCopy>(view->CopyPlan()));
        QVERIFY(WaitFor([&] { return window.scan() != nullptr && !window.running(); }));
        // The speeds are outside the scrolling grid.
        QVERIFY(!window.gridArea()->isAncestorOf(window.header()));
        QCOMPARE(window.heatMap()->ColumnSpeeds().size(), size_t(11));
        QCOMPARE(window.header()->ColumnText(5), QStringLiteral("450*"));
        const auto headOverCell = [&](int column) {
            const QRect cell = window.heatMap()->CellRect(0, column);
            return window.header()
                       ->mapTo(&window, window.header()->ColumnRect(column).topLeft())
                       .x() == window.heatMap()->mapTo(&window, cell.topLeft()).x();
        };
        // The eleven columns fit without sideways scrolling, the speeds over their columns.
        QTest::qWait(50);
        QCOMPARE(window.gridArea()->horizontalScrollBar()->maximum(), 0);
        for (int c = 0; c < 11; ++c)
            QVERIFY2(headOverCell(c), qPrintable(QString::number(c)));
        // Narrower still, the grid scrolls sideways and the speeds follow.
        window.resize(300, 420);
        QTest::qWait(50);
        QScrollBar* sideways = window.gridArea()->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        sideways->setValue(sideways->maximum());
        QVERIFY(headOverCell(10));

        // A window of more rows than the room scrolls down to its last departure, and a finished
        // scan brings the planned departure's row into sight.
        window.resize(560, 420);
        window.halfWindowMinutes()->setValue(120);
        window.stepMinutes()->setValue(1);
        window.Run(std::make_shared<const PlanCopy>(view->CopyPlan()));
        QVERIFY(WaitFor([&] { return window.scan() != nullptr && !window.running(); }));
        QTest::qWait(100);
        QScrollBar* down = window.gridArea()->verticalScrollBar();
        QVERIFY2(down->maximum() > 0, "241 rows in 420 pixels scroll");
        const int planned = window.scan()->summary.plannedIndex;
        QCOMPARE(planned, 120);
        const QRect plannedRow = window.heatMap()->CellRect(planned, 0);
        const QRect seen(QPoint(0, down->value()), window.gridArea()->viewport()->size());
        QVERIFY2(seen.contains(plannedRow.center()),
                 qPrintable(QStringLiteral("row at %1, seen %2 to %3")
                                .arg(plannedRow.center().y())
                                .arg(seen.top())
                                .arg(seen.bottom())));
        down->setValue(down->maximum());
        QVERIFY(window.heatMap()->CellRect(240, 0).bottom() <= window.heatMap()->height());
        // Within one day the rows are times; across midnight the day is named where it changes.
        QVERIFY2(window.heatMap()->RowLabel(planned).startsWith(QStringLiteral("planned ")) &&
                     !window.heatMap()->RowLabel(planned).contains(QLatin1Char('/')),
                 qPrintable(window.heatMap()->RowLabel(planned)));
        view->timePicker()->setTime(QTime(23, 30));
        window.Run(std::make_shared<const PlanCopy>(view->CopyPlan()));
        QVERIFY(WaitFor([&] { return window.scan() != nullptr && !window.running(); }));
        const std::vector<DateTime>& departures = window.scan()->departures;
        int dated = 0;
        for (size_t row = 0; row < departures.size(); ++row) {
            const QString label = window.heatMap()->RowLabel(int(row));
            const bool newDay = row == 0 || departures[row].GetDay() != departures[row - 1].GetDay();
            QCOMPARE(label.contains(QLatin1Char('/')), newDay);
            if (newDay) {
                QVERIFY2(label.contains(QStringLiteral("%1/").arg(departures[row].GetDay(), 2, 10,
                                                                   QLatin1Char('0'))),
                         qPrintable(label));
                ++dated;
            }
        }
        QCOMPARE(dated, 2);
        window.halfWindowMinutes()->setValue(10);
        window.stepMinutes()->setValue(5);
        window.Run(std::make_shared<const PlanCopy>(view->CopyPlan()));
        QVERIFY(WaitFor([&] { return window.scan() != nullptr && !window.running(); }));

        // A scan cancelled says so; the grid and its summary are the last complete scan's.
        const QString summary = window.summary()->text();
        window.halfWindowMinutes()->setValue(720);
        window.stepMinutes()->setValue(1);
        window.Run(std::make_shared<const PlanCopy>(view->CopyPlan()));
        window.cancelButton()->click();
        QVERIFY(WaitFor([&] { return !window.running(); }, 5000));
        QVERIFY(!window.note()->isHidden());
        QVERIFY2(window.note()->text().contains(QStringLiteral("last complete scan")),
                 qPrintable(window.note()->text()));
        QCOMPARE(window.summary()->text(), summary);
        QCOMPARE(window.scan()->departures.size(), size_t(5));
    }

    // A command changed the ledger while the Satellite Outages dialog was open: OK writes the
    // dialog's edits onto what the command wrote, says so, and loses neither.
    void ledgerEditsGoOntoWhatACommandWroteMeanwhile() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        const OutageLedger base = g_outageLedger;
        std::string error;
        OutageLedger byCommand = base;
        byCommand.entries.push_back(LedgerEntry{
            OutageWindow{5, DateTime(2026, 8, 17, 10, 0, 0), false, DateTime(2026, 8, 17, 11, 0, 0),
                         false, "NANU 2026160"},
            false,
            {}});
        QVERIFY(WriteOutageFile(g_outageLedgerFile, byCommand, &error));
        OutageLedger mine = base;
        mine.entries.push_back(LedgerEntry{
            OutageWindow{21, DateTime(2026, 8, 17, 12, 0, 0), false,
                         DateTime(2026, 8, 17, 13, 0, 0), false, "typed"},
            false,
            {}});
        ModalDriver driver;
        QString caption, text;
        driver.ThenMessage(&caption, &text);
        QVERIFY(StoreOutageLedger(view, base, mine));
        QVERIFY(driver.Done());
        QVERIFY2(text.contains(QStringLiteral("was changed by another program")), qPrintable(text));
        const OutageFileResult file = ReadOutageFile(g_outageLedgerFile);
        QVERIFY(file.ok);
        QCOMPARE(file.ledger.entries.size(), size_t(2));
        QCOMPARE(g_outageLedger.entries.size(), size_t(2));
        QVERIFY(!std::filesystem::exists(LockFileFor(g_outageLedgerFile)));
    }

    // A GNSS interference NOTAM pasted: the area is drawn on the map at the cruise level, the
    // stays are shaded on the route chart and named in the Plan panel, and counted as outages
    // only when Flight Setup says so.
    void interferenceAreasAreDrawnShadedAndCountedAsAsked() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        CPasteNoticesDlg paste(g_outageLedger, view);
        paste.textEdit()->setPlainText(QStringLiteral(
            "(A2001/26 NOTAMN Q) EGGX/QGAXX/IV/NBO/E/300/999/4800N02500W060 A) EGGX "
            "B) 2608171200 C) 2608171800 E) GNSS JAMMING EXERCISE. GNSS MAY BE UNRELIABLE. "
            "F) FL300 G) UNL)"));
        paste.readButton()->click();
        QVERIFY2(paste.report()->topLevelItem(0)->text(2).startsWith(
                     QStringLiteral("interference area circle of 60 NM")),
                 qPrintable(paste.report()->topLevelItem(0)->text(2)));
        QVERIFY(StoreOutageLedger(view, g_outageLedger, paste.ledger()));
        QCOMPARE(g_interferenceAreas.size(), size_t(1));

        QVERIFY(Calculate(view));
        const QString planText = Frame()->planPanel()->text()->text();
        QVERIFY2(planText.contains(QStringLiteral("GNSS interference: the route crosses 1 "
                                                  "announced area, longest")),
                 qPrintable(planText));
        QVERIFY(planText.contains(QStringLiteral("(A2001/26)")));
        QVERIFY(g_flight.fde.available);  // reported beside, not counted
        CRouteMap* map = Frame()->routeMap();
        QCOMPARE(map->areas().size(), size_t(1));
        QVERIFY(map->areas().front().inForce);
        QVERIFY2(map->LegendText().contains(QStringLiteral("Orange: GNSS interference areas in "
                                                           "force during the flight, at FL350")),
                 qPrintable(map->LegendText()));

        // The planned pass on the route chart: its stays, to the second.
        QVERIFY(Scan());
        QVERIFY(OpenPlannedPass());
        const PassTrace trace = TracePass(*Frame()->windowView()->scanPlan(),
                                          DateTime(2026, 8, 17, 12, 0, 0), g_flight.groundSpeedKt);
        QCOMPARE(trace.stays.size(), size_t(1));
        const auto& spans = Frame()->routeChart()->interferenceSpans();
        QCOMPARE(spans.size(), size_t(1));
        QCOMPARE(spans.front().second - spans.front().first, trace.stays.front().seconds * 1000);
        QVERIFY(Frame()->routeChart()->legend()->text().contains(
            QStringLiteral("Inside GNSS interference area A2001/26")));

        // Counted: FDE is out for the stay.
        ModalDriver counted;
        counted.ThenDialog<CFlightSetupDlg>(
            [](CFlightSetupDlg* d) { d->interferenceCountsBox()->setChecked(true); });
        view->setupButton()->click();
        QVERIFY(counted.Done());
        QVERIFY(Calculate(view));
        QVERIFY(!g_flight.fde.available);
        QVERIFY(Frame()->planPanel()->text()->text().contains(
            QStringLiteral("count as FDE and GPS outages")));

        // Below the area's floor nothing is met, and the area is drawn grey.
        ModalDriver lower;
        lower.ThenDialog<CFlightSetupDlg>(
            [](CFlightSetupDlg* d) { d->cruiseLevelEdit()->setText(QStringLiteral("FL290")); });
        view->setupButton()->click();
        QVERIFY(lower.Done());
        QCOMPARE(g_flight.cruiseLevelFt, 29000.0);
        QVERIFY(Calculate(view));
        QVERIFY(g_flight.fde.available);
        QVERIFY(Frame()->planPanel()->text()->text().contains(
            QStringLiteral("crosses none of the announced areas (1 known)")));
        QVERIFY(!map->areas().front().inForce);

        // A level that is not one is refused by Flight Setup.
        ModalDriver refused;
        QString caption, message;
        refused.ThenDialog<CFlightSetupDlg>(
            [](CFlightSetupDlg* d) {
                d->cruiseLevelEdit()->setText(QStringLiteral("high"));
                QTimer::singleShot(0, d, &QDialog::accept);
            },
            ModalDriver::Close::Leave);
        refused.ThenMessage(&caption, &message);
        refused.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg*) {}, ModalDriver::Close::Reject);
        view->setupButton()->click();
        QVERIFY(WaitFor([&] { return refused.Done(); }));
        QVERIFY2(message.contains(QStringLiteral("cruise level")), qPrintable(message));
        QCOMPARE(g_flight.cruiseLevelFt, 29000.0);
    }

    void pasteDialogShowsNoAmpersandAndWholeIdentifiers() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        CPasteNoticesDlg paste(g_outageLedger, view);
        for (QLabel* label : paste.findChildren<QLabel*>())
            QVERIFY2(!label->text().contains(QLatin1Char('&')), qPrintable(label->text()));
        paste.textEdit()->setPlainText(QStringLiteral(
            "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026123\n"
            "SUBJ: SVN71 (PRN21) FORECAST OUTAGE RESCHEDULED JDAY 229/1200 - JDAY 229/1250\n"
            "1. NANU TYPE: FCSTRESCD\n NANU NUMBER: 2026123\n PRN: 21\n START JDAY: 229\n"
            " START TIME ZULU: 1200\n STOP JDAY: 229\n STOP TIME ZULU: 1250\n"
            " REFERENCE NANU: 2026090\n"));
        paste.readButton()->click();
        QTreeWidget* report = paste.report();
        QVERIFY(report->topLevelItemCount() > 0);
        const QString id = report->topLevelItem(0)->text(1);
        QVERIFY2(id.startsWith(QStringLiteral("NANU 2026123")), qPrintable(id));
        QVERIFY(report->columnWidth(1) >= report->fontMetrics().horizontalAdvance(id));
        // Edited after reading: what was read of the earlier text goes, and the dialog says
        // to read again.
        paste.textEdit()->appendPlainText(QStringLiteral(" "));
        QCOMPARE(report->topLevelItemCount(), 0);
        QVERIFY2(paste.verdict()->text().contains(QStringLiteral("Read it again")),
                 qPrintable(paste.verdict()->text()));
    }

    // A failed import told the desktop user to give "--waypoints FILE".
    void aFailedImportOffersAWaypointList() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        const std::string before = ReadText("Orvane.dat");
        WriteText("plan.fpl", "EGLL DCT BAKUR 5020N 5130N");
        WriteText("points.csv", "ident,lat,lon\nBAKUR,50.5,-15.0\n");
        WriteText("empty.csv", "nothing here\n");
        ModalDriver driver;
        QString told;
        // First a list that gives nothing (said, and asked again), then the right one.
        driver.Then(ClickButton(QStringLiteral("Choose &Waypoint List..."), &told));
        driver.Then(ChooseFile(fs::absolute("empty.csv")));
        QString refused;
        driver.ThenMessage(nullptr, &refused);
        driver.Then(ClickButton(QStringLiteral("Choose &Waypoint List...")));
        driver.Then(ChooseFile(fs::absolute("points.csv")));
        QString summary;
        driver.ThenDialog<CImportRouteDlg>(
            [&](CImportRouteDlg* dlg) { summary = dlg->summary()->toPlainText(); });
        QVERIFY(view->ImportRouteFrom(QStringLiteral("plan.fpl")));
        QVERIFY(driver.Done());
        QVERIFY2(told.contains(QStringLiteral("BAKUR")) && !told.contains(QStringLiteral("--")),
                 qPrintable(told));
        QVERIFY2(refused.contains(QStringLiteral("empty.csv")), qPrintable(refused));
        QVERIFY2(summary.contains(QStringLiteral("BAKUR")), qPrintable(summary));
        QCOMPARE(g_waypointCount, 4);
        QCOMPARE(g_waypoints[1].latDeg, 50.5f);
        QVERIFY(ReadText("Orvane.dat") != before);

        // Cancelled at the offer: nothing changes.
        const std::string now = ReadText("Orvane.dat");
        WriteText("plan2.fpl", "EGLL DCT NOWHERE 5020N");
        driver.ThenMessage(nullptr, nullptr, QMessageBox::Cancel);
        QVERIFY(!view->ImportRouteFrom(QStringLiteral("plan2.fpl")));
        QVERIFY(driver.Done());
        QCOMPARE(ReadText("Orvane.dat"), now);
    }

    void dockTabsAndGuidePicturesFitTheirRoom() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        for (QTabBar* tabs : Frame()->findChildren<QTabBar*>())
            QCOMPARE(tabs->elideMode(), Qt::ElideNone);
        CGuideDlg guide(view);
        guide.resize(520, 600);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        QTest::qWait(50);
        QTextDocument* document = guide.browser()->document();
        int pictures = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                if (!image.isValid())
                    continue;
                ++pictures;
                QVERIFY2(image.width() > 0 && image.width() <= guide.browser()->viewport()->width(),
                         qPrintable(image.name()));
            }
        // (Command output keeps its columns and may scroll sideways; pictures never need to.)
        QVERIFY(pictures >= 3);
    }

    // Every cell is the prediction of its track entered then, on all cores as one by one, and
    // coloured as the departure window colours it; each track's earliest GO is its first green.
    void natTracksGiveATableOfTracksAndEntryTimes() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        // Thinned so that the tracks, crossing 30W across the validity, have both verdicts.
        ThinTheSky({1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19});
        QVERIFY(OpenTracks(kTracks));
        CNatTracksWindow* tracks = Frame()->tracksWindow();
        QTableWidget* table = tracks->table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("A"));
        QCOMPARE(table->verticalHeaderItem(1)->text(), QStringLiteral("B"));
        // 11:30 to 15:00 every 15 minutes.
        QCOMPARE(table->columnCount(), CNatTracksWindow::kFirstEntryColumn + 15);
        QVERIFY(table->horizontalHeaderItem(1)->text().startsWith(QStringLiteral("11:30")));
        QCOMPARE(table->horizontalHeaderItem(15)->text(), QStringLiteral("15:00"));
        const float maxAllowed = g_flight.maxAllowedOutageMin;
        int go = 0, stop = 0;
        auto engine = std::make_unique<EngineState>();
        for (int t = 0; t < 2; ++t) {
            int earliestGo = -1;
            for (int e = 0; e < 15; ++e) {
                const auto plan = tracks->EntryPlan(t, e);
                QVERIFY(plan);
                const PredictionResults alone = Predict(plan->Inputs(), *engine);
                const PredictionResults& cell = tracks->trackScan(t)->runs[size_t(e)];
                QCOMPARE(cell.fde.durationMin, alone.fde.durationMin);
                QCOMPARE(cell.fde.available, alone.fde.available);
                QTableWidgetItem* item = table->item(t, tracks->ColumnOf(t, e));
                QVERIFY(item);
                QCOMPARE(item->background().color(), CHeatMap::CellColour(alone.fde, maxAllowed));
                QCOMPARE(item->text(), alone.fde.durationMin > 0.0f
                                           ? QString::number(double(alone.fde.durationMin), 'f', 0)
                                           : QString());
                if (IsGo(alone)) {
                    ++go;
                    if (earliestGo < 0)
                        earliestGo = e;
                } else {
                    ++stop;
                }
            }
            // The earliest GO is named by its time at 30W, the column's, with its entry time.
            const QString first = table->item(t, 0)->text();
            QCOMPARE(
                first.left(5),
                earliestGo < 0
                    ? QStringLiteral("none")
                    : table->horizontalHeaderItem(tracks->ColumnOf(t, earliestGo))->text().left(5));
            if (earliestGo >= 0)
                QCOMPARE(first.mid(6),
                         QStringLiteral("(entry %1)")
                             .arg(QString::fromStdString(
                                 orvane::FormatIsoUtc(tracks->trackScan(t)->departures[size_t(earliestGo)])
                                     .substr(11, 5))));
        }
        // The thinned sky gives both verdicts, or the colours above prove little.
        QVERIFY2(go > 0 && stop > 0,
                 qPrintable(QStringLiteral("%1 GO, %2 STOP").arg(go).arg(stop)));
        QVERIFY2(tracks->summary()->text().contains(QStringLiteral("TMI 230")),
                 qPrintable(tracks->summary()->text()));
        // Track A's named ends are not placed: it runs between its coordinate points, and says so.
        QCOMPARE(tracks->tracks()[0].route.size(), size_t(4));
        QVERIFY2(tracks->summary()->text().contains(QStringLiteral("Note: track A")),
                 qPrintable(tracks->summary()->text()));
    }

    // A clicked cell shows that track entered then, along the route and on the map, named as
    // the track; it stays while only the plan's own route or departure changes (the track flies
    // neither) and is marked, like the table, when an input the tracks were scanned with does.
    void aTrackCellIsShownAndMarkedWhenAnInputItUsesChanges_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("marked");
        for (const char* input : {"almanac", "satellites removed", "outage windows",
                                  "planned speed", "maximum allowed outage", "receiver settings", "cruise level",
              "interference counted"})
            QTest::newRow(input) << QString::fromLatin1(input) << true;
        QTest::newRow("route") << QStringLiteral("route") << false;
        QTest::newRow("departure") << QStringLiteral("departure") << false;
    }

    void aTrackCellIsShownAndMarkedWhenAnInputItUsesChanges() {
        QFETCH(QString, input);
        QFETCH(bool, marked);
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        SetupOk(view);
        ThinTheSky();
        QVERIFY(OpenTracks(kTracks));
        CNatTracksWindow* tracks = Frame()->tracksWindow();
        ClickEntry(1, 3);
        CRouteChart* chart = Frame()->routeChart();
        CRouteMap* map = Frame()->routeMap();
        QVERIFY(chart->showing());
        const QString title = QStringLiteral("NAT track B at 30W 2026-08-18T12:15:00Z (entered ");
        QVERIFY2(chart->caption()->text().startsWith(title), qPrintable(chart->caption()->text()));
        QCOMPARE(QString::fromStdString(chart->plan().routeFile), QStringLiteral("NAT track B"));
        QVERIFY2(map->LegendText().startsWith(title), qPrintable(map->LegendText()));
        QCOMPARE(map->shown().route.size(), tracks->tracks()[1].route.size());
        QVERIFY(chart->note()->isHidden());
        QVERIFY(tracks->note()->isHidden());

        ChangeInput(view, input);
        if (QTest::currentTestFailed())
            return;
        if (!marked) {
            QVERIFY2(tracks->note()->isHidden(), qPrintable(tracks->note()->text()));
            QVERIFY2(chart->note()->isHidden(), qPrintable(chart->note()->text()));
            QVERIFY2(map->LegendText().startsWith(title), qPrintable(map->LegendText()));
            return;
        }
        // (Another almanac also brings its own satellites' selection: both are named.)
        QVERIFY2(
            tracks->note()->text().startsWith(kEarlier + input) &&
                tracks->note()->text().endsWith(QStringLiteral(" \u2014 Scan the tracks again.")),
            qPrintable(tracks->note()->text()));
        QVERIFY(!tracks->table()->isEnabled());
        QVERIFY2(chart->note()->text().startsWith(kEarlier + input),
                 qPrintable(chart->note()->text()));
        // The map goes back to the plan's route, without outages of other inputs.
        QVERIFY2(!map->LegendText().contains(QStringLiteral("NAT track")),
                 qPrintable(map->LegendText()));
        QVERIFY(map->shown().outages.empty());
        // Scanned again: current.
        tracks->scanButton()->click();
        QVERIFY(WaitFor([&] { return !tracks->running(); }));
        QVERIFY(tracks->note()->isHidden());
        QVERIFY(tracks->table()->isEnabled());
    }

    // The message, the waypoint list and the step are inputs of the table: a change to any
    // marks it, veils its cells and makes a click show nothing; back as scanned, it is current.
    // A plan input veils the cells too. A clicked cell shows the pass whose outage it reports.
    void aTrackTableIsMarkedWhenItsOwnInputsChange() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky({1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19});
        QVERIFY(OpenTracks(kTracks));
        CNatTracksWindow* tracks = Frame()->tracksWindow();
        QTableWidget* table = tracks->table();
        CRouteChart* chart = Frame()->routeChart();

        int checked = 0;
        for (int t = 0; t < 2; ++t) {
            for (int e = 0; e < int(tracks->trackScan(t)->runs.size()); ++e) {
                const PredictionResults& run = tracks->trackScan(t)->runs[size_t(e)];
                if (run.fde.durationMin <= 0.0f)
                    continue;
                ClickEntry(t, e);
                const QString speed =
                    QStringLiteral(" at %1 kt. Departure").arg(std::lround(run.fde.groundSpeedKt));
                QVERIFY2(chart->caption()->text().contains(speed),
                         qPrintable(chart->caption()->text() + " / " + speed));
                ++checked;
            }
        }
        QVERIFY(checked > 0);
        // Positions read as every other view writes them.
        for (int e = 0; e < int(tracks->trackScan(0)->runs.size()); ++e) {
            const PredictionResults& run = tracks->trackScan(0)->runs[size_t(e)];
            if (run.fde.durationMin <= 0.0f)
                continue;
            const QString tip = table->item(0, tracks->ColumnOf(0, e))->toolTip();
            QVERIFY2(tip.contains(QString::fromStdString(
                         PositionText(double(run.fde.latDeg), double(run.fde.lonDeg)))),
                     qPrintable(tip));
        }

        const int column = tracks->ColumnOf(0, 2);
        const QColor full = table->item(0, column)->background().color();
        auto current = [&] {
            return tracks->note()->isHidden() && table->isEnabled() &&
                   table->item(0, column)->background().color() == full;
        };
        auto marked = [&](const QString& what) {
            return !tracks->note()->isHidden() && tracks->note()->text().contains(what) &&
                   !table->isEnabled() && table->item(0, column)->background().color() != full;
        };
        QVERIFY(current());
        tracks->stepMinutes()->setValue(30);
        QVERIFY2(marked(QStringLiteral("Computed for the earlier step")),
                 qPrintable(tracks->note()->text()));
        tracks->stepMinutes()->setValue(15);
        QVERIFY(current());

        const QString message = tracks->messageEdit()->toPlainText();
        tracks->messageEdit()->setPlainText(message + QStringLiteral("\n"));
        QVERIFY2(marked(QStringLiteral("track message")), qPrintable(tracks->note()->text()));
        tracks->messageEdit()->setPlainText(message);
        QVERIFY(current());

        WriteText("fixes.csv", "ident,latitude_deg,longitude_deg\nPIKIL,56.0,-15.0\n");
        {
            ModalDriver driver;
            driver.Then(ChooseFile(fs::absolute("fixes.csv")));
            tracks->waypointsButton()->click();
            QVERIFY(driver.Done());
        }
        QVERIFY2(marked(QStringLiteral("waypoint list")), qPrintable(tracks->note()->text()));
        tracks->scanButton()->click();
        QVERIFY(WaitFor([&] { return !tracks->running(); }));
        QVERIFY(tracks->note()->isHidden());
        QVERIFY(table->isEnabled());

        // A plan input: the cells are veiled as well as the note shown.
        const QColor again = table->item(0, column)->background().color();
        ChangeInput(view, QStringLiteral("planned speed"));
        QVERIFY(!tracks->note()->isHidden());
        QVERIFY(table->item(0, column)->background().color() != again);
    }

    // A message that cannot be read, or that the almanac does not suit, computes nothing and
    // says why; Cancel keeps the last complete table.
    void aMessageThatCannotBeUsedComputesNothingAndCancelKeepsTheLastTable() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        std::string broken = kTracks;
        broken.replace(broken.find("B 5630/20"), 9, "B 5630/2X");
        QGuiApplication::clipboard()->setText(QString::fromStdString(broken));
        for (QAction* a : Frame()->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Pa&ste NAT Tracks"))
                a->trigger();
        CNatTracksWindow* tracks = Frame()->tracksWindow();
        QVERIFY(tracks);
        QVERIFY(tracks->isVisible());
        QCOMPARE(tracks->messageEdit()->toPlainText().toStdString(), broken);
        QVERIFY(!tracks->running());
        QVERIFY2(tracks->problem()->text().contains(QStringLiteral("line 10")) &&
                     tracks->problem()->text().contains(QStringLiteral("Nothing was computed")),
                 qPrintable(tracks->problem()->text()));
        QCOMPARE(tracks->table()->rowCount(), 0);

        // December's tracks with an almanac of August: refused, nothing computed.
        std::string december = kTracks;
        december.replace(december.find("AUG 18/1130Z TO AUG 18/1500Z"), 28,
                         "DEC 18/1130Z TO DEC 18/1500Z");
        tracks->messageEdit()->setPlainText(QString::fromStdString(december));
        tracks->scanButton()->click();
        QVERIFY(!tracks->running());
        QVERIFY2(tracks->problem()->text().startsWith(
                     QStringLiteral("The tracks cannot be scanned for 2026-12-18T11:30:00Z")),
                 qPrintable(tracks->problem()->text()));
        QCOMPARE(tracks->table()->rowCount(), 0);

        QVERIFY(OpenTracks(kTracks));
        QVERIFY(tracks->problem()->isHidden());
        const int columns = tracks->table()->columnCount();
        tracks->stepMinutes()->setValue(1);
        tracks->scanButton()->click();
        QVERIFY(tracks->running());
        tracks->cancelButton()->click();
        QVERIFY(WaitFor([&] { return !tracks->running(); }));
        // The table is the last complete scan, of the 15-minute step, and says both.
        QVERIFY2(tracks->note()->text().contains(QStringLiteral("The scan was stopped at ")) &&
                     tracks->note()->text().endsWith(
                         QStringLiteral("the table is the last complete scan.")) &&
                     tracks->note()->text().startsWith(kEarlier + QStringLiteral("step")),
                 qPrintable(tracks->note()->text()));
        QCOMPARE(tracks->table()->columnCount(), columns);
    }

    // Flight Setup's Receiver section: a profile of the settings folder fills the settings,
    // OK makes it the plan's receiver (shown in the Plan, kept for the next session), and a
    // setting changed by hand makes it "custom".
    void theReceiverIsChosenInFlightSetup() {
        fs::create_directories("config");
        WriteText("config/profiles.json",
                  R"({"profiles": [{"name": "terminal FD 5", "phase": "terminal",
                                    "maskDeg": 5, "function": "FD"}]})");
        qputenv("ORVANE_CONFIG_DIR", "config");
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        QCOMPARE(g_receiver.name, std::string(kDefaultProfileName));
        ModalDriver driver;
        driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg* d) {
            CReceiverBox* box = d->receiverBox();
            QVERIFY(box->problem()->isHidden());
            const int terminal = box->profileChooser()->findText(QStringLiteral("terminal FD 5"));
            QVERIFY(terminal > 0);
            box->profileChooser()->setCurrentIndex(terminal);
            emit box->profileChooser()->activated(terminal);
            QCOMPARE(box->maskDegrees()->value(), 5.0);
            QCOMPARE(box->phaseChooser()->currentData().toInt(), 1);
            QCOMPARE(box->functionChooser()->currentIndex(), 1);
            QCOMPARE(box->Receiver().name, std::string("terminal FD 5"));
            box->maskDegrees()->setValue(6.0);
            QCOMPARE(box->profileChooser()->currentText(), QStringLiteral("custom"));
            box->maskDegrees()->setValue(5.0);
            QCOMPARE(box->profileChooser()->currentText(), QStringLiteral("terminal FD 5"));
        });
        view->setupButton()->click();
        QVERIFY(driver.Done());
        qunsetenv("ORVANE_CONFIG_DIR");
        QCOMPARE(g_receiver.name, std::string("terminal FD 5"));

        // Its results say FD and the terminal phase, in the dialog and on the printed page, with
        // the inputs below the specified lines.
        QVERIFY(Calculate(view));
        ModalDriver results;
        QString title, side;
        results.ThenDialog<CResultsDlg>(
            [&](CResultsDlg* dlg) {
                title = dlg->windowTitle();
                side = dlg->fde().availability->text();
            },
            ModalDriver::Close::Reject);
        for (QAction* a : Frame()->findChildren<QAction*>())
            if (a->text() == QStringLiteral("&Results"))
                a->trigger();
        QVERIFY(WaitFor([&] { return results.Done(); }));
        QCOMPARE(title, QStringLiteral("GPS/FD Availability Results"));
        QVERIFY2(side.startsWith(QStringLiteral("FD is")), qPrintable(side));
        QPrinter printer;
        PrepareReportPrinter(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("fd.pdf"));
        QVERIFY(view->PrintReportTo(&printer));
        QCOMPARE(std::system("pdftotext -layout fd.pdf fd.txt"), 0);
        const std::string page = ReadText("fd.txt");
        for (const char* said : {"Terminal Phase of Flight", "FD is", "Maximum allowed outage: ",
                                 "Receiver: terminal FD 5: terminal 1 NM", "Satellites removed: ",
                                 "Outage windows: "})
            QVERIFY2(page.find(said) != std::string::npos, said);
        QVERIFY2(page.find("FDE") == std::string::npos, page.c_str());
        ModalDriver heading;
        heading.ThenDialog<CFlightSetupDlg>(
            [](CFlightSetupDlg* d) {
                QCOMPARE(d->heading()->text(), QStringLiteral("Terminal Phase of Flight (FD)"));
                CReceiverBox* box = d->receiverBox();
                box->phaseChooser()->setCurrentIndex(box->phaseChooser()->findData(3));
                box->functionChooser()->setCurrentIndex(0);
                QCOMPARE(d->heading()->text(), QStringLiteral("Oceanic Phase of Flight"));
            },
            ModalDriver::Close::Reject);
        view->setupButton()->click();
        QVERIFY(heading.Done());
        QCOMPARE(g_receiver.alertIndex, 1);
        QVERIFY(g_receiver.detectionOnly);
        QVERIFY2(Frame()->planPanel()->text()->text().contains(
                     QStringLiteral("Receiver terminal FD 5: terminal 1 NM, mask 5 deg")),
                 qPrintable(Frame()->planPanel()->text()->text()));
        QCOMPARE(ReceiverSetting().name, std::string("terminal FD 5"));
        g_receiver = ReceiverProfile();
    }

    // The Route Map's availability layer: every cell what the map engine gives for the plan's
    // inputs at that epoch, the slider and Play choosing the epoch, each pass's aircraft where
    // it is then, and Cancel keeping the layer drawn before.
    void theAvailabilityLayerDrawsThePlansCellsAtTheTimeChosen() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky();
        view->datePicker()->setDate(QDate(2026, 8, 17));
        view->timePicker()->setTime(QTime(10, 30));
        QVERIFY(DrawLayer());
        CAvailabilityLayerBar* bar = Frame()->availabilityLayer();
        CRouteMap* map = Frame()->routeMap();
        const AvailabilityLayer& layer = *bar->layer();
        const PlanCopy plan = view->CopyPlan();  // the inputs point into it
        const PredictionInputs inputs = plan.Inputs();
        QCOMPARE(layer.times.front(), inputs.departure);
        QVERIFY(layer.times.size() > 50);  // every 5 minutes to the slowest pass's arrival
        QCOMPARE(bar->slider()->maximum(), int(layer.times.size()) - 1);
        QCOMPARE(map->availabilityEpoch(), 0);
        QCOMPARE(map->aircraft().size(), size_t(11));  // every pass at the departure

        int unavailable = 0;
        std::vector<MapCell> cells(size_t(layer.grid.Cells()));
        for (size_t e = 0; e < layer.times.size(); e += 7) {
            QVERIFY(CheckMapEpoch(inputs, layer.grid, layer.times[e], 1, cells.data()));
            for (int32_t r = 0; r < layer.grid.rows; ++r)
                for (int32_t c = 0; c < layer.grid.cols; ++c) {
                    QCOMPARE(layer.Available(e, r, c), cells[size_t(r * layer.grid.cols + c)].fde != 0);
                    unavailable += layer.Available(e, r, c) ? 0 : 1;
                }
        }
        QVERIFY2(unavailable > 0, "a thin sky shows a hole somewhere");

        // Later in the flight the slow passes are behind the fast ones.
        bar->slider()->setValue(24);
        QCOMPARE(map->availabilityEpoch(), 24);
        QCOMPARE(map->aircraft().size(), size_t(11));
        QVERIFY(map->aircraft().front().lonDeg > map->aircraft().back().lonDeg);
        QVERIFY2(map->LegendText().contains(QStringLiteral("At 12:30 UTC: red cells without FDE")),
                 qPrintable(map->LegendText()));
        bar->playButton()->click();
        QVERIFY(WaitFor([&] { return map->availabilityEpoch() > 25; }, 5000));
        bar->playButton()->click();

        // Stopped at once: the layer drawn before stays.
        bar->drawButton()->click();
        bar->cancelButton()->click();
        QVERIFY(WaitFor([&] { return !bar->running() && bar->drawButton()->isEnabled(); }));
        QVERIFY2(bar->note()->text().contains(QStringLiteral("the layer shown is the last complete "
                                                             "one")),
                 qPrintable(bar->note()->text()));
        QCOMPARE(bar->layer()->times.size(), layer.times.size());
    }

    // The Arrival panel checks the plan's own arrivals at the destination and the alternates
    // typed, goes into the planning record, is marked when an input changes, and refuses an
    // alternate it cannot place without losing the check it shows.
    void theArrivalPanelChecksThePlansArrivals() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        ThinTheSky();
        view->datePicker()->setDate(QDate(2026, 8, 17));
        view->timePicker()->setTime(QTime(10, 30));
        CArrivalPanel* arrival = Frame()->arrivalPanel();
        arrival->alternates()->setText(QStringLiteral("4850N 47.6N,52.75W"));
        arrival->checkButton()->click();
        QVERIFY(arrival->check());
        const ArrivalCheck& shown = *arrival->check();
        QCOMPARE(shown.places.size(), size_t(3));
        QCOMPARE(shown.places[0].name, std::string("YYT"));
        QCOMPARE(shown.passes.size(), size_t(11));
        // The plan's own inputs, as the command line's flight data gives them.
        const ArrivalCheck expected =
            CheckArrivals(InputsFromFlightData(), shown.places, shown.windowMin, 1);
        bool anyGap = false;
        for (size_t p = 0; p < expected.passes.size(); ++p) {
            QCOMPARE(shown.passes[p].arrival, expected.passes[p].arrival);
            for (size_t place = 0; place < 3; ++place) {
                QCOMPARE(shown.passes[p].gaps[place].size(), expected.passes[p].gaps[place].size());
                anyGap = anyGap || !shown.passes[p].gaps[place].empty();
            }
        }
        QVERIFY2(anyGap, "a sky with no gap at any arrival proves little");
        QCOMPARE(shown.available, false);
        QVERIFY2(arrival->result()->text().startsWith(QStringLiteral("<b style='color:#c62828'>"
                                                                     "Arrival STOP</b>")),
                 qPrintable(arrival->result()->text()));
        QVERIFY(arrival->note()->isHidden());

        arrival->alternates()->setText(QStringLiteral("NOWHERE"));
        arrival->checkButton()->click();
        QVERIFY2(arrival->note()->text().startsWith(QStringLiteral("Alternate \"NOWHERE\" is "
                                                                   "neither")),
                 qPrintable(arrival->note()->text()));
        QCOMPARE(arrival->check()->places.size(), size_t(3));

        view->timePicker()->setTime(QTime(11, 30));
        // (The alternates typed since are not the check's either: both are said.)
        QVERIFY2(
            arrival->note()->text().contains(kEarlier + QStringLiteral("departure \u2014 "
                                                                       "Check the arrival again.")),
            qPrintable(arrival->note()->text()));
        QVERIFY2(arrival->note()->text().contains(kEarlier + QStringLiteral("alternates")),
                 qPrintable(arrival->note()->text()));
        const std::vector<std::string> lines = arrival->ReportLines();
        QVERIFY(lines.front().rfind(kEarlier.toStdString(), 0) == 0);
        QCOMPARE(lines.back(),
                 std::string("Arrival: STOP (the en-route verdict stands on its own)"));
    }

    // The alternates and the window are inputs of the check: a change marks it and greys its
    // headline with the details, as a plan input does; back as checked, it is current again.
    // A long check scrolls inside the panel.
    void theArrivalHeadlineIsOfItsOwnInputs() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        view->datePicker()->setDate(QDate(2026, 8, 17));
        view->timePicker()->setTime(QTime(10, 30));
        CArrivalPanel* arrival = Frame()->arrivalPanel();
        arrival->alternates()->setText(QStringLiteral("4850N"));
        arrival->checkButton()->click();
        QVERIFY(arrival->check());
        const QString green = QStringLiteral("<b style='color:#2e7d32'>Arrival GO</b>");
        QVERIFY2(arrival->result()->text().startsWith(green), qPrintable(arrival->result()->text()));
        const QString greyed = QStringLiteral("<span style='color:#808080'>Arrival GO (out of "
                                              "date)</span>");
        const struct {
            std::function<void()> change, back;
            QString said;
        } changes[] = {
            {[&] { arrival->windowMinutes()->setValue(60); },
             [&] { arrival->windowMinutes()->setValue(15); },
             QStringLiteral("window around the arrival")},
            {[&] { arrival->alternates()->setText(QStringLiteral("4850N 47.6N,52.75W")); },
             [&] { arrival->alternates()->setText(QStringLiteral(" 4850N")); },
             QStringLiteral("alternates")},
            {[&] { view->timePicker()->setTime(QTime(11, 30)); },
             [&] { view->timePicker()->setTime(QTime(10, 30)); }, QStringLiteral("departure")},
        };
        for (const auto& c : changes) {
            c.change();
            QVERIFY2(arrival->note()->text().contains(kEarlier + c.said),
                     qPrintable(arrival->note()->text()));
            QVERIFY2(arrival->result()->text().startsWith(greyed),
                     qPrintable(arrival->result()->text()));
            QVERIFY(!arrival->result()->isEnabled());
            c.back();
            QVERIFY2(arrival->note()->isHidden(), qPrintable(arrival->note()->text()));
            QVERIFY(arrival->result()->text().startsWith(green));
        }
        QVERIFY(arrival->result()->parentWidget() &&
                qobject_cast<QScrollArea*>(arrival->result()->parentWidget()->parentWidget()));
    }

    // Satellites removed stay removed whichever way an almanac arrives; one the new almanac
    // does not list is named and dropped.
    void everyAlmanacThatArrivesKeepsTheSatellitesRemoved() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        int last = 0;
        for (int prn = 1; prn <= 32; ++prn)
            if (g_satelliteStatus[prn].listed)
                last = prn;
        const std::vector<int> removed = {1, 3, 7, 17};
        for (int prn : removed)
            QVERIFY(g_satelliteStatus[prn].listed && last != prn);
        ThinTheSky({1, 3, 7, 17, last});
        WriteOtherAlmanac("other-almanac.txt");
        {
            ModalDriver driver;
            QString caption, text;
            driver.ThenMessage(&caption, &text);
            QVERIFY(view->UseAlmanacFrom(QStringLiteral("other-almanac.txt")));
            QVERIFY(driver.Done());
            QVERIFY2(text.contains(QStringLiteral("does not list PRN %1").arg(last)),
                     qPrintable(text));
        }
        QVERIFY(!g_satelliteStatus[last].listed);
        for (const char* file : {"ALMANAC.dat", "other-almanac.txt"}) {
            if (std::string(file) == "ALMANAC.dat")
                QVERIFY(view->UseAlmanacFrom(QString::fromLatin1(file)));
            for (int prn : removed) {
                QVERIFY2(g_satelliteStatus[prn].selected == 0 &&
                             g_almanac[prn].health == kHealthDeselected,
                         qPrintable(QStringLiteral("PRN %1 after %2").arg(prn).arg(file)));
            }
        }
        // The last satellite came back with the first almanac, as the file gives it.
        QVERIFY(g_satelliteStatus[last].listed);
    }

    // The planning record wraps what is longer than the page: the end of a long line, and of a
    // long caption, is in the PDF, not cut at the margin.
    void thePlanningRecordWrapsLongLines() {
        UseRealFiles();
        QVERIFY(Start());
        std::string receiver = "Receiver";
        for (int i = 0; i < 30; ++i)
            receiver += " setting" + std::to_string(i);
        receiver += " RECEIVEREND";
        PlanningReportViews views;
        views.windowSummary = QString::fromStdString(receiver).replace(
            QStringLiteral("RECEIVEREND"), QStringLiteral("CAPTIONEND"));
        QString error;
        QVERIFY(WritePlanningReportPdf(QStringLiteral("wrapped.pdf"), g_flight, QString(),
                                       {"PLANNING RECORD", receiver, "after"}, views, &error));
        const std::string record = PdfText(QStringLiteral("wrapped.pdf"), 2);
        QVERIFY2(record.find("RECEIVEREND") != std::string::npos, record.c_str());
        QVERIFY2(record.find("CAPTIONEND") != std::string::npos, record.c_str());
        QVERIFY(record.find("setting0") != std::string::npos);
    }

    // A ±12 h window at 1-minute steps (1,441 rows) was scaled onto one page as an unreadable
    // strip; it is cut between rows over pages at the page's width, each page headed.
    void aDayLongWindowIsCutOverPagesAtALegibleScale() {
        UseRealFiles();
        QVERIFY(Start());
        const int rows = 1441;
        const int header = CHeatMap::PictureHeaderHeight(), row = CHeatMap::PictureRowHeight();
        QImage picture(624, header + rows * row + 22, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        PlanningReportViews views;
        views.heatMap = picture;
        views.heatMapHeaderPx = header;
        views.heatMapRowPx = row;
        views.windowSummary = QStringLiteral("WINDOWSUMMARY");
        QString error;
        QVERIFY(WritePlanningReportPdf(QStringLiteral("day.pdf"), g_flight, QString(),
                                       {"PLANNING RECORD"}, views, &error));
        const std::string text = PdfText(QStringLiteral("day.pdf"), 3);
        const size_t at = text.find("DEPARTURE WINDOW, page 1 of ");
        QVERIFY2(at != std::string::npos, text.substr(0, 400).c_str());
        const int pages = std::atoi(text.c_str() + at + 28);
        // At the page's width a 14-pixel row is about 4 points high: some 60 rows to a page.
        QVERIFY2(pages >= 15 && pages <= 30, qPrintable(QString::number(pages)));
        for (int page = 1; page <= pages; ++page)
            QVERIFY(text.find("DEPARTURE WINDOW, page " + std::to_string(page) + " of " +
                              std::to_string(pages)) != std::string::npos);
        QCOMPARE(std::count(text.begin(), text.end(), '\f'), pages + 1L);  // then the chart page
        QVERIFY(text.find("WINDOWSUMMARY") < text.find("page 2 of"));

        // A window that fits stays one picture on one page.
        views.heatMap = picture.copy(0, 0, 624, header + 40 * row + 22);
        QVERIFY(WritePlanningReportPdf(QStringLiteral("hour.pdf"), g_flight, QString(),
                                       {"PLANNING RECORD"}, views, &error));
        const std::string hour = PdfText(QStringLiteral("hour.pdf"), 3);
        QVERIFY(hour.find("DEPARTURE WINDOW") != std::string::npos);
        QVERIFY(hour.find("page 1 of") == std::string::npos);
    }

    // A window's status names each thing that happened to it once.
    void aLedgerStatusSaysEachChangeOnce() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        OutageLedger ledger;
        ledger.entries.push_back(LedgerEntry{
            OutageWindow{5, DateTime(2026, 8, 17, 10, 0, 0), false, DateTime(2026, 8, 17, 11, 0, 0),
                         false, "NANU 2026001"},
            true,
            {OutageChange{"rescheduled", "NANU 2026002", ""},
             OutageChange{"cancelled", "NANU 2026003", ""}}});
        ledger.entries.push_back(LedgerEntry{
            OutageWindow{7, DateTime(2026, 8, 17, 10, 0, 0), false, DateTime(2026, 8, 17, 11, 0, 0),
                         false, "NANU 2026004"},
            false,
            {OutageChange{"extended", "NANU 2026005", ""}}});
        CSatelliteOutagesDlg dialog(ledger, view);
        QCOMPARE(dialog.table()->item(0, 5)->text(),
                 QStringLiteral("rescheduled by NANU 2026002; cancelled by NANU 2026003"));
        QCOMPARE(dialog.table()->item(1, 5)->text(),
                 QStringLiteral("in force; extended by NANU 2026005"));
    }

    // The Satellite Outages dialog's OK writes the ledger at once: Flight Setup's Cancel does
    // not undo it, and both say so before the user has to guess.
    void setupCancelSaysTheOutageWindowsAreAlreadySaved() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        CFlightSetupDlg setup(view);
        QPushButton* outages = nullptr;
        for (QPushButton* b : setup.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Satellite &Outages..."))
                outages = b;
        QVERIFY(outages);
        QVERIFY2(outages->toolTip().contains(QStringLiteral("Cancel here does not undo them")),
                 qPrintable(outages->toolTip()));
        CSatelliteOutagesDlg dialog(g_outageLedger, view);
        bool said = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            said = said || label->text().contains(QStringLiteral(
                               "OK writes it at once, and it stays written whichever way Flight "
                               "Setup is then closed"));
        QVERIFY(said);
    }

    // The Plan showed "8.57143 min" where Setup showed 8.
    void theLimitIsShownTheSameWayWithItsOrigin() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        const QString inUse = QStringLiteral("8.57 min (Route Space 10 NM x 6/7)");
        QVERIFY2(Frame()->planPanel()->text()->text().contains(
                     QStringLiteral("Maximum allowed outage ") + inUse),
                 qPrintable(Frame()->planPanel()->text()->text()));
        CFlightSetupDlg setup(view);
        QCOMPARE(setup.limitInUse()->text(), QStringLiteral("In use: ") + inUse);
    }

    // A restart set 480 kt, a typed 8 min and PRN 3, 7 removed back to 450, 8.57 and none
    // without a word. They still start afresh, but the form says what the last session used
    // and puts it back on one click.
    void theLastSessionsInputsAreOfferedAtTheNextStart() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        QVERIFY(view->lastSessionBar()->isHidden());  // nothing remembered yet
        for (int prn : {3, 7}) {
            g_satelliteStatus[prn].selected = 0;
            g_almanac[prn].health = kHealthDeselected;
        }
        ModalDriver driver;
        driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg* d) {
            d->groundSpeedEdit()->setText(QStringLiteral("480"));
            d->maxOutageEdit()->selectAll();
            QTest::keyClicks(d->maxOutageEdit(), QStringLiteral("8"));  // typed: 8, not 8.57
        });
        view->setupButton()->click();
        QVERIFY(driver.Done());

        m_app.reset();
        view = Start();
        QVERIFY(view);
        QCOMPARE(g_flight.groundSpeedKt, 450.0f);
        QCOMPARE(g_flight.maxAllowedOutageMin, DefaultMaxAllowedOutageMin(10.0f));
        QCOMPARE(int(g_almanac[3].health), 0);
        CLastSessionBar* bar = view->lastSessionBar();
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->text()->text(),
                 QStringLiteral("The last session planned with 480 kt, a limit of 8 min, "
                                "removed: PRN 3, 7; this one starts afresh with 450 kt, a limit "
                                "of 8.57 min, removed: none."));
        bar->useButton()->click();
        QVERIFY(bar->isHidden());
        QCOMPARE(g_flight.groundSpeedKt, 480.0f);
        QCOMPARE(g_flight.maxAllowedOutageMin, 8.0f);
        QCOMPARE(int(g_almanac[3].health), int(kHealthDeselected));
        QCOMPARE(int(g_almanac[7].health), int(kHealthDeselected));
        QVERIFY2(Frame()->planPanel()->text()->text().contains(
                     QStringLiteral("Removed for the whole run: 3, 7")),
                 qPrintable(Frame()->planPanel()->text()->text()));

        // A start like the last session offers nothing.
        QSettings().setValue(QStringLiteral("lastPlan/groundSpeedKt"), 450.0);
        QSettings().setValue(QStringLiteral("lastPlan/maxAllowedOutageMin"),
                             double(DefaultMaxAllowedOutageMin(10.0f)));
        QSettings().setValue(QStringLiteral("lastPlan/removedPrns"), QString());
        m_app.reset();
        QVERIFY(Start()->lastSessionBar()->isHidden());

        // Settings edited by hand are not a plan; a PRN the almanac lacks is named.
        QSettings().setValue(QStringLiteral("lastPlan/groundSpeedKt"), QStringLiteral("fast"));
        m_app.reset();
        QVERIFY(Start()->lastSessionBar()->isHidden());
        int unlisted = 0;
        for (int prn = 32; prn >= 1 && !unlisted; --prn)
            if (!g_satelliteStatus[prn].listed)
                unlisted = prn;
        if (unlisted) {
            QSettings().setValue(QStringLiteral("lastPlan/groundSpeedKt"), 480.0);
            QSettings().setValue(QStringLiteral("lastPlan/removedPrns"),
                                 QStringLiteral("3,%1").arg(unlisted));
            m_app.reset();
            bar = Start()->lastSessionBar();
            bar->useButton()->click();
            QVERIFY(!bar->isHidden());
            QVERIFY2(bar->text()->text().contains(QStringLiteral("except PRN %1").arg(unlisted)),
                     qPrintable(bar->text()->text()));
            QCOMPARE(int(g_almanac[3].health), int(kHealthDeselected));
        }
    }

    // OK on an untouched limit field recorded "8 min (entered)" for the Route Space's 8.57; an
    // emptied field was refused. Each case: what is typed, the label then, the limit on OK.
    void theLimitFieldKeepsWhatItStandsFor() {
        UseRealFiles();
        COrvaneView* view = Start();
        QVERIFY(view);
        const float routeSpaceLimit = DefaultMaxAllowedOutageMin(10.0f);
        struct Case {
            const char* name;
            const char* routeSpace;  // typed when not null
            const char* limit;       // typed when not null ("" empties the field)
            const char* label;
            float minutes;
        } cases[] = {
            {"untouched", nullptr, nullptr, "In use: 8.57 min (Route Space 10 NM x 6/7)",
             routeSpaceLimit},
            {"emptied", nullptr, "", "In use: 8.57 min (Route Space 10 NM x 6/7)",
             routeSpaceLimit},
            {"typed", nullptr, "12", "In use: 12 min (entered)", 12.0f},
            {"the shown number typed again", nullptr, "8", "In use: 8 min (entered)", 8.0f},
            {"not whole minutes", nullptr, "8.5", "In use: none (not whole minutes)", -1.0f},
            {"route space edited", "35", nullptr, "In use: 30 min (Route Space 35 NM x 6/7)",
             30.0f},
            {"route space edited, limit left", "11", nullptr,
             "In use: 9.43 min (Route Space 11 NM x 6/7)", DefaultMaxAllowedOutageMin(11.0f)},
        };
        for (const Case& c : cases) {
            g_routeSpaceNm = 10.0f;
            g_flight.maxAllowedOutageMin = routeSpaceLimit;
            CFlightSetupDlg setup(view);
            QCOMPARE(setup.maxOutageEdit()->text(), QStringLiteral("8"));
            if (c.routeSpace) {
                setup.routeSpaceEdit()->selectAll();
                QTest::keyClicks(setup.routeSpaceEdit(), QString::fromLatin1(c.routeSpace));
            }
            if (c.limit) {
                setup.maxOutageEdit()->selectAll();
                QTest::keyClick(setup.maxOutageEdit(), Qt::Key_Delete);
                QTest::keyClicks(setup.maxOutageEdit(), QString::fromLatin1(c.limit));
            }
            QVERIFY2(setup.limitInUse()->text() == QString::fromLatin1(c.label),
                     qPrintable(QString::fromLatin1(c.name) + QLatin1String(": ") +
                                setup.limitInUse()->text()));
            ModalDriver driver;
            QString refusal;
            if (c.minutes < 0)
                driver.ThenMessage(nullptr, &refusal);
            setup.accept();
            if (c.minutes < 0) {
                QVERIFY(driver.Done());
                QCOMPARE(refusal, QStringLiteral("Please enter an integer."));
                QCOMPARE(setup.result(), int(QDialog::Rejected));
                continue;
            }
            QVERIFY2(setup.result() == int(QDialog::Accepted), c.name);
            QVERIFY2(setup.m_maxOutageMin == c.minutes, c.name);
        }
        // Through the form: OK on the untouched dialog leaves the plan's limit as it was.
        g_routeSpaceNm = 10.0f;
        g_flight.maxAllowedOutageMin = routeSpaceLimit;
        ModalDriver driver;
        driver.ThenDialog<CFlightSetupDlg>([](CFlightSetupDlg*) {});
        view->setupButton()->click();
        QVERIFY(driver.Done());
        QCOMPARE(g_flight.maxAllowedOutageMin, routeSpaceLimit);
        QVERIFY2(Frame()->planPanel()->text()->text().contains(
                     QStringLiteral("8.57 min (Route Space 10 NM x 6/7)")),
                 qPrintable(Frame()->planPanel()->text()->text()));
    }
};

int main(int argc, char** argv) {
    // Headless: CTest runs this without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OrvaneTest"));
    QApplication::setApplicationName(QStringLiteral("OrvanePlanViewsTest"));
    QStandardPaths::setTestModeEnabled(true);
    PlanViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "plan_views_test.moc"
