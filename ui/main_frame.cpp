/*
 * Builds the main window around the route form and keeps the docked views in step with the plan.
 * Actions go either to the form's view or to handlers here that copy the plan, hand the copy to a
 * scan or check, and then call RefreshViews. That method takes one fresh copy and passes its stamp
 * to the views, so that each can tell whether what it shows still belongs to the plan. The chart
 * and the map can also show a pass picked from a departure window cell or a NAT track entry, which
 * m_mapPass and m_chartOnTrack keep track of. Reports and dispatch records start from the results
 * of this session's Calculate.
 */
#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QStyle>
#include <QToolBar>

#include "about_dlg.h"
#include "arrival_panel.h"
#include "availability_layer_bar.h"
#include "base/clock.h"
#include "base/iso_time.h"
#include "core/flight_data.h"
#include "core/pass_trace.h"
#include "core/planning.h"
#include "core/planning_record.h"
#include "file_dialogs.h"
#include "files/atomic_file.h"
#include "formats/route_export.h"
#include "guide_dlg.h"
#include "nat_tracks_window.h"
#include "orvane_view.h"
#include "dispatch_record_writer.h"
#include "pictures.h"
#include "plan_panel.h"
#include "planning_report.h"
#include "report_printer.h"
#include "route_chart.h"
#include "route_map.h"
#include "verify_record_dlg.h"
#include "window_view.h"

// The view is made in the initializer list because the menus and toolbars below connect straight
// to its slots. It has no parent at that point; setCentralWidget hands it to the window, which
// then deletes it.
CFDE_MainFrame::CFDE_MainFrame(COrvaneDoc* document, QWidget* parent)
    : QMainWindow(parent), m_view(new COrvaneView(document)) {
    setWindowTitle(QStringLiteral("Orvane"));
    setWindowIcon(pictures::ApplicationIcon());
    setCentralWidget(m_view);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open =
        file->addAction(QStringLiteral("&Open Route..."), m_view, &COrvaneView::OnOpenRoute);
    open->setShortcut(QKeySequence::Open);
    open->setStatusTip(QStringLiteral("Use a route file of this program's format where it is"));
    file->addAction(QStringLiteral("&Import Route..."), m_view, &COrvaneView::OnImportRoute)
        ->setStatusTip(QStringLiteral("Read a route from a flight plan, GPX or CSV file and make "
                                      "it the working folder's route"));
    file->addAction(QStringLiteral("Use &Almanac File..."), m_view, &COrvaneView::OnChooseAlmanac)
        ->setStatusTip(QStringLiteral("Plan with a YUMA or SEM almanac file of your choice"));
    file->addAction(QStringLiteral("&Export..."), m_view, &COrvaneView::OnExport)
        ->setStatusTip(QStringLiteral("Write the route and its longest outages as GPX, KML, "
                                      "GeoJSON or CSV"));
    file->addAction(QStringLiteral("Open NAT &Tracks..."), this, &CFDE_MainFrame::OpenNatTracks)
        ->setStatusTip(QStringLiteral("Read a NAT track message and scan every track across its "
                                      "validity"));
    file->addAction(QStringLiteral("Pa&ste NAT Tracks"), this, &CFDE_MainFrame::PasteNatTracks)
        ->setStatusTip(QStringLiteral("Scan the NAT track message on the clipboard"));
    file->addSeparator();
    m_print = file->addAction(QStringLiteral("&Print..."), m_view, &COrvaneView::OnFilePrint);
    m_print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_printPreview =
        file->addAction(QStringLiteral("Print Preview"), m_view, &COrvaneView::OnFilePrintPreview);
    file->addAction(QStringLiteral("Print Planning &Report..."), this,
                    &CFDE_MainFrame::OnPrintPlanningReport)
        ->setStatusTip(QStringLiteral("The one-page report, then the plan's inputs, the "
                                      "departure window, the route chart and the map"));
    file->addAction(QStringLiteral("Export Planning Report as P&DF..."), this,
                    &CFDE_MainFrame::OnExportPlanningReport);
    file->addSeparator();
    file->addAction(QStringLiteral("Save Dispatch Re&cord..."), this,
                    &CFDE_MainFrame::OnSaveDispatchRecord)
        ->setStatusTip(QStringLiteral("Keep the last Calculate as a signed record of its inputs "
                                      "and results that anyone can verify and replay"));
    file->addAction(QStringLiteral("&Verify Record..."), this, &CFDE_MainFrame::OnVerifyRecord)
        ->setStatusTip(QStringLiteral("Check a dispatch record's signature and replay its "
                                      "computation"));
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setMenuRole(QAction::QuitRole);

    auto* toolbar = new QToolBar(QStringLiteral("Toolbar"));
    // QMainWindow's saveState and restoreState recognise toolbars and docks by object name, so
    // these names must stay unique within the window and stable between releases, unlike the
    // visible titles.
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, toolbar);

    // These three actions are made before the menus because the first two are placed both in a
    // menu and on the toolbar. Sharing one QAction keeps text, icon and enabled state the same in
    // both places.
    m_results = new QAction(pictures::ResultsIcon(), QStringLiteral("&Results"), this);
    m_results->setStatusTip(QStringLiteral("View Results from most recent prediction calculation"));
    m_results->setToolTip(QStringLiteral("Result"));
    connect(m_results, &QAction::triggered, m_view, &COrvaneView::OnViewResults);
    m_about = new QAction(pictures::AboutIcon(), QStringLiteral("&About Orvane..."), this);
    m_about->setToolTip(QStringLiteral("About"));
    connect(m_about, &QAction::triggered, this, &CFDE_MainFrame::OnAppAbout);
    m_updateAlmanac = new QAction(QStringLiteral("&Update Almanac"), this);
    connect(m_updateAlmanac, &QAction::triggered, m_view, &COrvaneView::OnUpdateAlmanac);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* statusToggle = viewMenu->addAction(QStringLiteral("&Status Bar"));
    statusToggle->setCheckable(true);
    // Ticked before the connection is made, so the tick matches a status bar that is already
    // visible and the slot is not called for it.
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
    // The toolbar supplies its own toggle action, whose tick follows the bar even when it is
    // hidden from the window's context menu. Renaming it here changes just the menu text.
    QAction* toolbarToggle = toolbar->toggleViewAction();
    toolbarToggle->setText(QStringLiteral("&Toolbar"));
    viewMenu->addAction(toolbarToggle);
    viewMenu->addAction(m_results);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    m_guideAction =
        help->addAction(QStringLiteral("&User Guide"), this, &CFDE_MainFrame::OnUserGuide);
    m_guideAction->setShortcut(QKeySequence::HelpContents);
    help->addAction(m_about);
    help->addAction(m_updateAlmanac);
    help->addAction(QStringLiteral("Update &Outages"), m_view, &COrvaneView::OnUpdateOutages)
        ->setStatusTip(QStringLiteral(
            "Read the NANUs the route's outage ledger does not hold yet from the public archive"));

    toolbar->addAction(m_about);
    toolbar->addAction(m_results);

    // The day's work at one click each, beside the About and Results buttons: a second bar, so
    // that the first stays as it always was.
    auto* work = new QToolBar(QStringLiteral("Plan Toolbar"));
    work->setObjectName(QStringLiteral("planToolbar"));
    work->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    work->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, work);
    work->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                    QStringLiteral("Open Route..."), m_view, &COrvaneView::OnOpenRoute)
        ->setStatusTip(open->statusTip());
    work->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                    QStringLiteral("Setup..."), m_view, &COrvaneView::OnSetup)
        ->setStatusTip(QStringLiteral("Speed, limit, departure, satellites and receiver"));
    work->addAction(style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Calculate"),
                    m_view, &COrvaneView::OnCalculate)
        ->setStatusTip(QStringLiteral("Fly the route over the band and judge FDE and GPS"));
    work->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("NAT Tracks..."),
                    this, &CFDE_MainFrame::OpenNatTracks)
        ->setStatusTip(QStringLiteral("Read a NAT track message and scan every track"));
    work->addAction(style()->standardIcon(QStyle::SP_FileIcon),
                    QStringLiteral("Planning Report..."), this,
                    &CFDE_MainFrame::OnExportPlanningReport)
        ->setStatusTip(QStringLiteral("The report, the inputs and every view as a PDF"));
    QAction* workToggle = work->toggleViewAction();
    workToggle->setText(QStringLiteral("P&lan Toolbar"));
    viewMenu->addAction(workToggle);

    // The plan at a glance and the departure window sit beside the form.
    m_plan = new CPlanPanel;
    auto* planDock = new QDockWidget(QStringLiteral("Plan"), this);
    planDock->setObjectName(QStringLiteral("planDock"));
    // The scroll area lets the panel be taller than its dock. Without it the panel's minimum
    // height would become the dock's, and so push up the smallest height of the whole window.
    auto* planScroll = new QScrollArea;
    planScroll->setWidget(m_plan);
    planScroll->setWidgetResizable(true);
    planScroll->setFrameShape(QFrame::NoFrame);
    planDock->setWidget(planScroll);
    // On a large screen everything is seen at once: a clicked cell, its pass along the route
    // and on the map. A small screen (or a large scaling) gets the panels as tabs beside the
    // form, so that the window fits.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // availableSize leaves out the task bar and counts device-independent pixels, so scaling
    // matters: a 1920 x 1080 screen at 150% gives at most 1280 x 720 and gets the tabs. With no
    // screen reported, 800 x 600 also leads to the tabbed layout.
    const QSize room = screen ? screen->availableSize() : QSize(800, 600);
    const bool roomy = room.width() >= 1400 && room.height() >= 900;
    // The window and chart docks go to the bottom on a roomy screen. Otherwise they join the rest
    // on the right, where one stack of tabs is formed below.
    const Qt::DockWidgetArea below = roomy ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea;
    addDockWidget(Qt::RightDockWidgetArea, planDock);
    m_window = new CDepartureWindowView;
    auto* windowDock = new QDockWidget(QStringLiteral("Departure Window"), this);
    windowDock->setObjectName(QStringLiteral("windowDock"));
    // The view scrolls its grid itself, under a header that stays in sight.
    windowDock->setWidget(m_window);
    addDockWidget(below, windowDock);
    m_chart = new CRouteChart;
    auto* chartDock = new QDockWidget(QStringLiteral("Route View"), this);
    m_chartDock = chartDock;
    chartDock->setObjectName(QStringLiteral("routeDock"));
    chartDock->setWidget(m_chart);
    addDockWidget(below, chartDock);
    m_map = new CRouteMap;
    // The layer bar is given the map it works with, so the map has to exist first. Both then share
    // one dock, with the map taking the spare height through its stretch of 1.
    m_layer = new CAvailabilityLayerBar(m_map);
    auto* mapDock = new QDockWidget(QStringLiteral("Route Map"), this);
    m_mapDock = mapDock;
    mapDock->setObjectName(QStringLiteral("mapDock"));
    auto* mapArea = new QWidget;
    auto* mapLayout = new QVBoxLayout(mapArea);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(0);
    mapLayout->addWidget(m_map, 1);
    mapLayout->addWidget(m_layer);
    mapDock->setWidget(mapArea);
    addDockWidget(Qt::RightDockWidgetArea, mapDock);
    m_arrival = new CArrivalPanel;
    auto* arrivalDock = new QDockWidget(QStringLiteral("Arrival"), this);
    arrivalDock->setObjectName(QStringLiteral("arrivalDock"));
    arrivalDock->setWidget(m_arrival);
    addDockWidget(Qt::RightDockWidgetArea, arrivalDock);
    // The docks are already placed by addDockWidget, which both splitting and tabbing need: each
    // call positions its second dock relative to its first. The plan and map are split before the
    // arrival dock is tabbed onto the plan, so the split still works on a plain dock.
    if (roomy) {
        splitDockWidget(windowDock, chartDock, Qt::Horizontal);
        splitDockWidget(planDock, mapDock, Qt::Vertical);
        // The arrival check sits behind the plan: the map keeps its room.
        tabifyDockWidget(planDock, arrivalDock);
        planDock->raise();
        // Sizes take once the window has its own size, after it is shown.
        QTimer::singleShot(0, this, [this, windowDock, chartDock, planDock, mapDock] {
            // The shares are percentages of the window's final size in whole pixels. A window 1500
            // wide and 936 high gives the window and chart docks 675 and 825 across, the bottom
            // row 421 high, the plan and map 280 and 234 high, and the right column 600 wide. Qt
            // treats these as wishes and adjusts them to the docks' minimum sizes.
            resizeDocks({windowDock, chartDock}, {width() * 45 / 100, width() * 55 / 100},
                        Qt::Horizontal);
            resizeDocks({windowDock}, {height() * 45 / 100}, Qt::Vertical);
            resizeDocks({planDock, mapDock}, {height() * 30 / 100, height() * 25 / 100},
                        Qt::Vertical);
            resizeDocks({planDock}, {width() * 40 / 100}, Qt::Horizontal);
        });
    } else {
        // Each dock is tabbed onto the one before it, which chains the five into a single stack.
        // Raising the departure window afterwards makes it the tab in front.
        tabifyDockWidget(planDock, windowDock);
        tabifyDockWidget(windowDock, chartDock);
        tabifyDockWidget(chartDock, mapDock);
        tabifyDockWidget(mapDock, arrivalDock);
        windowDock->raise();
    }
    // Called once the docks are in place, because tab bars exist just where docks have been put
    // together. The connections below repeat it when a dock is moved, since that can create a new
    // bar with Qt's default settings; applying the settings again to an old bar changes nothing.
    KeepDockTabNamesWhole();
    for (QDockWidget* dock : {planDock, windowDock, chartDock, mapDock, arrivalDock})
        connect(dock, &QDockWidget::dockLocationChanged, this,
                &CFDE_MainFrame::KeepDockTabNamesWhole);
    // Nine tenths of the free screen, capped at 1500 x 1000. A free area of 1920 x 1040 gives 1500
    // x 936, and the 800 x 600 fallback gives 720 x 540.
    resize(std::min(1500, room.width() * 9 / 10), std::min(1000, room.height() * 9 / 10));
    // A cell of the window shows that departure and speed along the route.
    connect(m_window->heatMap(), &CHeatMap::cellClicked, this,
            [this, chartDock, mapDock](int row, int column) {
                // The pass is put into the chart and map before their docks are shown. Where the
                // docks are tabs, the chart ends up in front because it is the one raised.
                ShowPassOfCell(row, column);
                mapDock->show();
                chartDock->show();
                chartDock->raise();
            });
    connect(m_window, &CDepartureWindowView::scanRequested, this,
            &CFDE_MainFrame::ScanDepartureWindow);
    connect(m_window, &CDepartureWindowView::scanFinished, this, &CFDE_MainFrame::RefreshViews);
    connect(m_view, &COrvaneView::planChanged, this, &CFDE_MainFrame::RefreshViews);
    // A Calculate leads straight into the satellite loss check, which ends in RefreshViews, so the
    // views are brought up to date by that route too. The plan panel can ask for the same check by
    // itself.
    connect(m_view, &COrvaneView::calculated, this, &CFDE_MainFrame::CheckRobustness);
    connect(m_plan, &CPlanPanel::robustnessRequested, this, &CFDE_MainFrame::CheckRobustness);
    viewMenu->addAction(planDock->toggleViewAction());
    viewMenu->addAction(windowDock->toggleViewAction());
    viewMenu->addAction(chartDock->toggleViewAction());
    viewMenu->addAction(mapDock->toggleViewAction());
    viewMenu->addAction(arrivalDock->toggleViewAction());
    connect(m_layer, &CAvailabilityLayerBar::runRequested, this, [this] {
        if (!m_view->AlmanacSuitsPlan(QStringLiteral("The availability layer cannot be drawn")))
            return;
        // The run gets a shared, constant copy of the plan, so later edits to the form cannot
        // change its inputs while it holds them. RefreshViews then follows at once, and again when
        // the bar reports that it has finished.
        m_layer->Run(std::make_shared<const orvane::PlanCopy>(m_view->CopyPlan()));
        RefreshViews();
    });
    connect(m_layer, &CAvailabilityLayerBar::finished, this, &CFDE_MainFrame::RefreshViews);
    connect(m_arrival, &CArrivalPanel::checkRequested, this, [this] {
        if (!m_view->AlmanacSuitsPlan(QStringLiteral("The arrival cannot be checked")))
            return;
        // Like the availability layer, the arrival check works on its own constant copy, so its
        // result belongs to the plan as it was when the check was asked for.
        m_arrival->Run(std::make_shared<const orvane::PlanCopy>(m_view->CopyPlan()));
        RefreshViews();
    });

    statusBar()->showMessage(QStringLiteral("Ready"));
}

void CFDE_MainFrame::KeepDockTabNamesWhole() {
    // The main window makes a tab bar for docks put together; its names are cut short by
    // default, which at large scalings leaves "Rout...".
    for (QTabBar* tabs : findChildren<QTabBar*>()) {
        // With shortening off, the names may need more room than the bar has. The scroll buttons
        // keep the tabs beyond the edge reachable and stop the bar from demanding the full width
        // of its names.
        tabs->setElideMode(Qt::ElideNone);
        tabs->setUsesScrollButtons(true);
    }
}

// Recomputes no prediction; it tells the views what the plan is now so that they can mark what is
// out of date. One copy serves them all, so they are judged against the same inputs. Call it after
// anything that changes the plan, a view's contents, m_mapPass or m_chartOnTrack.
void CFDE_MainFrame::RefreshViews() {
    const orvane::PlanCopy now = m_view->CopyPlan();
    m_plan->Refresh(now.stamp, m_view->ResultsNote(now.stamp));
    m_layer->SetCurrentPlan(now.stamp);
    m_window->SetCurrentPlan(now.stamp);
    // A track's pass has its own route and entry time, which differ from the form's by design. The
    // stamp compared with it therefore borrows those two from the chart's plan, so that just the
    // remaining inputs, such as receiver or satellites, can make it out of date.
    m_chart->SetCurrentPlan(
        m_chartOnTrack ? orvane::WithRouteAndDepartureOf(now.stamp, m_chart->plan()) : now.stamp);
    if (m_tracks)
        m_tracks->SetCurrentPlan(now.stamp);
    m_arrival->SetCurrentPlan(now.stamp);
    RefreshMap(now);
}

// Chooses what the map draws, in this order: the picked pass while its plan still matches, then
// the last Calculate's outages while they match the plan, then the bare route with a message
// saying why no outages are drawn. The interference areas are set first and apply to whichever
// case follows.
void CFDE_MainFrame::RefreshMap(const orvane::PlanCopy& now) {
    using namespace orvane;
    const std::vector<ExportPoint> route = CurrentRoutePoints();
    // The plan's interference areas at its cruise level, coloured when the flight (from the
    // departure drawn to the slowest pass's arrival) can meet them.
    {
        const DateTime departure = m_mapPass ? m_mapPass->plan.departure : now.stamp.departure;
        const SpeedBand band = SpeedBandFor(now.stamp.plannedSpeedKt);
        // The slowest pass is in the air longest, so its arrival gives the widest span of time in
        // which an area can matter. A speed band without passes gives no flight time, and the span
        // shrinks to the departure itself.
        const DateTime arrival =
            band.expectedPasses > 0
                ? PassArrival(now.route.data(), int32_t(now.route.size()), departure,
                              PassSpeedKt(band, 0))
                : departure;
        m_map->SetAreas(AreasOnMap(now.areas, now.stamp.cruiseLevelFt, departure, arrival),
                        QString::fromStdString(LevelText(now.stamp.cruiseLevelFt)));
    }
    // An empty list of differences means the pass was computed from the plan as it stands. For a
    // track's pass the route and departure are taken from the pass itself, for the same reason as
    // for the chart in RefreshViews.
    if (m_mapPass &&
        PlanDifferences(m_mapPass->plan, m_mapPass->onTrack
                                             ? WithRouteAndDepartureOf(now.stamp, m_mapPass->plan)
                                             : now.stamp)
            .empty()) {
        m_map->Show(m_mapPass->data, QString(), m_mapPass->title);
        return;
    }
    // Dropping the pass is final: setting the plan back to its old values does not bring it back,
    // and the cell or track entry has to be clicked again.
    m_mapPass.reset();
    const QString note = m_view->ResultsNote(now.stamp);
    if (note.isEmpty()) {
        // The global results are drawn just because the empty note says they belong to the current
        // plan. The pointers pass both the FDE and the GPS record; the call at the end passes null
        // for both, which leaves the route alone.
        RouteExport data = MakeRouteExport(route, &g_flight.fde, &g_flight.gps);
        // The ADS-B check's longest outages beside them, while it is of the plan now.
        if (m_adsb && PlanDifferences(m_adsb->second, now.stamp).empty()) {
            // At most two outages are added, the longest for NIC and the longest for NACp. A
            // negative index means that kind has no outage; it must be skipped before the cast to
            // size_t, which would turn -1 into a huge index.
            for (const AdsbKindSummary* kind : {&m_adsb->first.nic, &m_adsb->first.nacp}) {
                if (kind->longest < 0)
                    continue;
                const AdsbOutage& o = m_adsb->first.outages[size_t(kind->longest)];
                // The ADS-B outage is rewritten as an ordinary record so that the map can treat it
                // like the others. Positions go from radians to degrees and the duration from
                // seconds to minutes, so 90 s becomes 1.5; fields not set here stay zero.
                OutageRecord record{};
                record.latDeg = float(o.startPosition.latRad * kDegreesPerRadian);
                record.lonDeg = float(o.startPosition.lonRad * kDegreesPerRadian);
                record.durationMin = float(o.durationS / 60.0);
                record.groundSpeedKt = o.passSpeedKt;
                record.start = o.start;
                data.outages.push_back(
                    ExportOutage{o.nic ? "ADS-B NIC" : "ADS-B NACp", record, OutagePath(route, record)});
            }
        }
        m_map->Show(data);
        return;
    }
    // Outages of other inputs are not drawn at all: on another route they would lie off it.
    m_map->Show(MakeRouteExport(route, nullptr, nullptr),
                m_view->resultsOrigin() == COrvaneView::ResultsOrigin::None
                    ? QStringLiteral("Nothing has been calculated yet: Calculate, or click a "
                                     "cell of a departure window scan, to see the outages.")
                    : QStringLiteral("Outages not drawn. ") + note);
}

// Flies the clicked cell's pass again to get its trace for the chart, while the map reuses the
// outages stored by the scan. The row stands for the departure and the column for the pass, that
// is, the speed.
void CFDE_MainFrame::ShowPassOfCell(int row, int column) {
    using namespace orvane;
    const WindowScan* scan = m_window->scan();
    const std::shared_ptr<const PlanCopy> plan = m_window->scanPlan();
    // Nothing happens before a scan exists. The cast makes a negative row very large, so the one
    // comparison rejects rows on both sides of the range.
    if (!scan || !plan || size_t(row) >= scan->runs.size())
        return;
    const PassResult& pass = scan->runs[size_t(row)].pass[column];
    // The pass is flown with the scan's own plan, so that it is the cell's pass even when the
    // plan has changed since; the views then mark it.
    const QCursor wait(Qt::WaitCursor);
    QApplication::setOverrideCursor(wait);
    // The ADS-B trace is added to the pass already shown, so Show has to come first. Both traces
    // use the same departure and speed and can be compared point by point along the route.
    m_chart->Show(TracePass(*plan, scan->departures[size_t(row)], pass.speedKt));
    if (plan->stamp.receiver.adsb == AdsbSource::SaOn)
        m_chart->AddAdsb(TracePass(*plan, scan->departures[size_t(row)], pass.speedKt,
                                   PointCheck::Adsb));
    // A window pass is flown on the plan's own route, so it has to match the current plan in full.
    // This flag tells RefreshViews so for the chart, and the false in MapPass below tells
    // RefreshMap.
    m_chartOnTrack = false;
    QApplication::restoreOverrideCursor();
    std::vector<ExportPoint> route;
    for (const RouteWaypoint& w : plan->route)
        route.push_back({w.ident, w.latDeg, w.lonDeg});
    // The map says which of the window's passes it shows, and the grid outlines its cell.
    const QString title = QStringLiteral("Departure window: departure %1 at %2 kt")
                              .arg(QString::fromStdString(FormatIsoUtc(scan->departures[size_t(row)])))
                              .arg(double(pass.speedKt), 0, 'f', 0);
    m_mapPass = MapPass{MakeRouteExport(route, &pass.fde, &pass.gps), plan->stamp, false, title};
    m_window->heatMap()->SetChosenCell(row, column);
    RefreshViews();
}

// Makes the tracks window on first use and returns the same one afterwards. The connections sit
// inside the test so that they are made once; repeated, one click would start several scans. The
// main window is its parent and deletes it.
CNatTracksWindow* CFDE_MainFrame::TracksWindow() {
    if (!m_tracks) {
        m_tracks = new CNatTracksWindow(this);
        connect(m_tracks, &CNatTracksWindow::scanRequested, this, [this] {
            m_tracks->Run(std::make_shared<const orvane::PlanCopy>(m_view->CopyPlan()));
        });
        connect(m_tracks, &CNatTracksWindow::entryChosen, this, &CFDE_MainFrame::ShowTrackEntry);
    }
    return m_tracks;
}

void CFDE_MainFrame::OpenNatTracks() {
    const QString path =
        AskOpenFileName(this, QStringLiteral("Open NAT Tracks"),
                        QStringLiteral("Track messages (*.txt *.msg);;All files (*)"));
    if (path.isEmpty())
        return;
    std::string text, error;
    if (!orvane::ReadWholeFile(path.toStdString(), &text, &error, 1u << 20)) {
        QMessageBox::warning(
            this, QStringLiteral("Open NAT Tracks"),
            QStringLiteral("%1 cannot be read: %2.")
                .arg(QDir::toNativeSeparators(path), QString::fromStdString(error)));
        return;
    }
    // The length is passed explicitly so that a zero byte in the file does not cut the message
    // short. The bare file name serves as the source, as "pasted" does for the clipboard.
    ScanNatTracks(QString::fromUtf8(text.data(), qsizetype(text.size())),
                  QFileInfo(path).fileName());
}

void CFDE_MainFrame::PasteNatTracks() {
    ScanNatTracks(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));
}

void CFDE_MainFrame::ScanNatTracks(const QString& text, const QString& source) {
    CNatTracksWindow* window = TracksWindow();
    // The message has to be set before Run, which is handed just the plan and takes the tracks
    // from the window. Blank text still opens the window but starts no scan, so the user can see
    // that nothing was there to read.
    window->SetMessage(text, source);
    window->show();
    window->raise();
    window->activateWindow();
    if (!text.trimmed().isEmpty())
        window->Run(std::make_shared<const orvane::PlanCopy>(m_view->CopyPlan()));
}

// Shows one track entry on the chart and map, as ShowPassOfCell does for a departure window cell.
// It relies on the tracks window being there: the connection leading here is made in TracksWindow,
// right after the window is created.
void CFDE_MainFrame::ShowTrackEntry(int track, int entry) {
    using namespace orvane;
    const std::shared_ptr<const PlanCopy> plan = m_tracks->EntryPlan(track, entry);
    const WindowScan* scan = m_tracks->trackScan(track);
    if (!plan || !scan)
        return;
    const PredictionResults& run = scan->runs[size_t(entry)];
    // The pass of the outage the cell reports; the planned speed's when there is none.
    const PassResult& pass = run.pass[LongestFdeOutagePass(run, plan->stamp.plannedSpeedKt)];
    const NatTrackPlan& shownTrack = m_tracks->tracks()[size_t(track)];
    const QString title =
        QStringLiteral("NAT track %1 at 30W %2 (entered %3) at %4 kt")
            .arg(QString::fromStdString(shownTrack.track.id),
                 QString::fromStdString(FormatIsoUtc(m_tracks->CrossingOf(track, entry))),
                 QString::fromStdString(FormatIsoUtc(plan->stamp.departure)))
            .arg(double(pass.speedKt), 0, 'f', 0);
    const QCursor wait(Qt::WaitCursor);
    QApplication::setOverrideCursor(wait);
    // The entry's plan already holds the track's route and its entry time as the departure, so the
    // trace needs just the speed of the chosen pass.
    m_chart->Show(TracePass(*plan, plan->stamp.departure, pass.speedKt), title);
    // Set together with the true in MapPass below. Without the two, RefreshViews would find the
    // track's route different from the form's, mark the chart out of date and drop the pass from
    // the map at once.
    m_chartOnTrack = true;
    QApplication::restoreOverrideCursor();
    std::vector<ExportPoint> route;
    for (const RouteWaypoint& w : plan->route)
        route.push_back({w.ident, w.latDeg, w.lonDeg});
    m_mapPass = MapPass{MakeRouteExport(route, &pass.fde, &pass.gps), plan->stamp, true, title};
    m_chartDock->show();
    m_chartDock->raise();
    m_mapDock->show();
    RefreshViews();
}

void CFDE_MainFrame::ScanDepartureWindow() {
    // The running test comes first, so a second request during a scan ends quietly without the
    // almanac being checked again.
    if (m_window->running() ||
        !m_view->AlmanacSuitsPlan(QStringLiteral("The departure window cannot be scanned")))
        return;
    m_window->Run(std::make_shared<const orvane::PlanCopy>(m_view->CopyPlan()));
}

void CFDE_MainFrame::CheckRobustness() {
    if (!m_view->AlmanacSuitsPlan(QStringLiteral("Satellite losses cannot be checked")))
        return;
    // One copy feeds both the satellite loss check and the ADS-B prediction, so the results shown
    // together come from the same inputs. Both run inside this call, hence the wait cursor around
    // the first.
    const orvane::PlanCopy plan = m_view->CopyPlan();
    const QCursor wait(Qt::WaitCursor);
    QApplication::setOverrideCursor(wait);
    const orvane::RobustnessReport report = orvane::AssessSingleSatelliteLoss(plan.Inputs(), 0);
    QApplication::restoreOverrideCursor();
    m_plan->ShowRobustness(report, plan.stamp);
    // A receiver that is an ADS-B source assuming SA gets its NIC and NACp along the plan.
    if (plan.stamp.receiver.adsb == orvane::AdsbSource::SaOn) {
        auto engine = std::make_unique<orvane::EngineState>();
        // The stamp is stored beside the summary so that RefreshMap can later tell whether these
        // outages still belong to the plan. The other branch clears the member and the panel
        // together; clearing just one would leave the map and the panel disagreeing.
        m_adsb.emplace(orvane::PredictAdsb(plan.Inputs(), orvane::AdsbOptions(), *engine),
                       plan.stamp);
        m_plan->ShowAdsb(m_adsb->first, plan.stamp);
    } else {
        m_adsb.reset();
        m_plan->ClearAdsb();
    }
    RefreshViews();
}

PlanningReportViews CFDE_MainFrame::CollectViews() {
    PlanningReportViews views;
    views.report = m_view->ReportContextOfResults();
    // Each picture goes with what the view says of it, out of date included.
    const auto withNote = [](const QLabel* note, const QString& text) {
        // isHidden asks whether the note itself was hidden, not whether it can be seen right now.
        // A note in a closed dock or behind another tab still counts, so a warning that the
        // picture is out of date reaches the report; isVisible would lose it.
        return !note->isHidden() ? note->text() + QLatin1Char('\n') + text : text;
    };
    if (m_window->scan()) {
        views.heatMap = m_window->heatMap()->Picture();
        views.heatMapHeaderPx = CHeatMap::PictureHeaderHeight();
        views.heatMapRowPx = CHeatMap::PictureRowHeight();
        views.windowSummary =
            withNote(m_window->note(),
                     m_window->summary()->text() + QLatin1Char('\n') + m_window->caption()->text());
    } else {
        views.windowSummary = QStringLiteral("No departure window was scanned.");
    }
    if (m_chart->showing()) {
        // The pictures are drawn at fixed sizes, so the report looks the same whatever the size of
        // the docks on screen. Without a chosen pass the picture stays empty and the caption says
        // why.
        views.routeChart = m_chart->Picture(QSize(1100, 520));
        views.chartCaption = withNote(m_chart->note(), m_chart->caption()->text());
    } else {
        views.chartCaption = QStringLiteral("No pass was chosen in the departure window.");
    }
    views.map = m_map->Picture(QSize(1000, 680));
    views.mapLegend = m_map->LegendText();
    return views;
}

// Lets through results calculated in this session, even when the plan has changed since; the note
// passed to the report says that they are out of date. It must come before RecordLines, which
// dereferences the plan of the results.
bool CFDE_MainFrame::PlanningReportAllowed() {
    if (m_view->resultsOrigin() == COrvaneView::ResultsOrigin::ThisSession)
        return true;
    QMessageBox::information(
        this, QStringLiteral("Planning Report"),
        QStringLiteral("Nothing has been calculated in this session. The planning report "
                       "describes the results of a Calculate and the inputs they were "
                       "calculated from: Calculate first."));
    return false;
}

std::vector<std::string> CFDE_MainFrame::RecordLines() const {
    orvane::RecordSources sources;
    sources.madeAt = orvane::CurrentUtcDateTime();
    sources.programVersion = ORVANE_VERSION;
    const orvane::PlanCopy now = m_view->CopyPlan();
    // The lines describe the plan the results came from. The plan as it is now goes along beside
    // it for comparison.
    std::vector<std::string> lines =
        orvane::PlanningRecordLines(*m_view->resultsPlan(), sources, &now);
    // The saved record is named just while the view still holds the very plan object it was
    // written from. The test compares identity, not contents, so a Calculate that puts a new plan
    // in its place drops these lines even if the inputs are equal.
    if (m_recordPlan && m_recordPlan == m_view->resultsPlan()) {
        lines.push_back("Dispatch record:        " + QFileInfo(m_recordPath).fileName().toStdString());
        lines.push_back("  manifest SHA-256 " + m_recordManifestSha256.toStdString());
    }
    lines.push_back("");
    for (const std::string& line : m_arrival->ReportLines())
        lines.push_back(line);
    return lines;
}

// Writes the record without asking for a path or passphrase and returns whether it was written. It
// is stricter than the planning report: results that no longer match the plan are refused here,
// not just marked.
bool CFDE_MainFrame::SaveDispatchRecordTo(const QString& path, const QString& passphrase) {
    const QString title = QStringLiteral("Save Dispatch Record");
    // The origin is tested first, so the message can say that nothing was calculated. Otherwise
    // the note gives the reason, and an empty one means the results match the plan.
    const QString stale = m_view->resultsOrigin() == COrvaneView::ResultsOrigin::ThisSession
                              ? ReportNote()
                              : QStringLiteral("Nothing has been calculated in this session.");
    if (!stale.isEmpty()) {
        QMessageBox::information(
            this, title,
            QStringLiteral("A dispatch record keeps the results of a Calculate with the inputs "
                           "they were calculated from. %1\nCalculate first.")
                .arg(stale));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DesktopRecordOutcome outcome = WriteDesktopDispatchRecord(
        *m_view->resultsPlan(), orvane::g_flight.fde, orvane::g_flight.gps, path, passphrase);
    // The normal cursor is restored before the outcome is looked at, so the error box does not
    // appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!outcome.ok) {
        QMessageBox::critical(this, title,
                              QStringLiteral("No record was written.\n%1").arg(outcome.error));
        return false;
    }
    // Remembered after a successful write, so a failed attempt leaves the details of an earlier
    // record in place for RecordLines.
    m_recordPlan = m_view->resultsPlan();
    m_recordPath = path;
    m_recordManifestSha256 = outcome.manifestSha256;
    statusBar()->showMessage(QStringLiteral("Dispatch record written to %1 (manifest SHA-256 %2)")
                                 .arg(QDir::toNativeSeparators(path), outcome.manifestSha256),
                             8000);
    return true;
}

void CFDE_MainFrame::OnSaveDispatchRecord() {
    // Tests the same conditions as SaveDispatchRecordTo, so the user is not asked for a file and a
    // passphrase only to be refused. The call with empty arguments ends at that method's own test,
    // before the path is used.
    if (m_view->resultsOrigin() != COrvaneView::ResultsOrigin::ThisSession ||
        !ReportNote().isEmpty()) {
        SaveDispatchRecordTo(QString(), QString());  // says why
        return;
    }
    const QString path = AskSaveFileName(this, QStringLiteral("Save Dispatch Record"),
                                         QStringLiteral("Dispatch record (*.zip)"),
                                         QStringLiteral("zip"));
    if (path.isEmpty())
        return;
    QString passphrase;
    if (SigningKeyNeedsPassphrase()) {
        bool ok = false;
        passphrase = QInputDialog::getText(this, QStringLiteral("Save Dispatch Record"),
                                           QStringLiteral("Passphrase of the signing key:"),
                                           QLineEdit::Password, QString(), &ok);
        // Cancel is told apart from an empty entry by the flag, because getText returns an empty
        // string for both. OK with nothing typed goes on and leaves it to the writer to refuse the
        // passphrase.
        if (!ok)
            return;
    }
    SaveDispatchRecordTo(path, passphrase);
}

void CFDE_MainFrame::OnVerifyRecord() {
    const QString path = AskOpenFileName(this, QStringLiteral("Verify Record"),
                                         QStringLiteral("Dispatch record (*.zip);;All files (*)"));
    if (path.isEmpty())
        return;
    CVerifyRecordDlg dialog(path, QString(), this);
    dialog.exec();
}

// Says how the results differ from the plan at this moment, from a fresh copy on each call; empty
// when they match.
QString CFDE_MainFrame::ReportNote() const {
    return m_view->ResultsNote(m_view->CopyPlan().stamp);
}

void CFDE_MainFrame::OnPrintPlanningReport() {
    if (!PlanningReportAllowed())
        return;
    QPrinter printer;
    // The resolution has to be set before painting starts, since QPrinter ignores a change once a
    // painter is active on it.
    printer.setResolution(kReportResolutionDpi);
    printer.setDocName(QStringLiteral("Orvane Planning Report"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The note, record lines and pictures are gathered after the print dialog is accepted, so a
    // cancelled print costs none of that work.
    if (!PaintPlanningReport(&printer, orvane::g_flight, ReportNote(), RecordLines(),
                             CollectViews()))
        QMessageBox::critical(this, QStringLiteral("Print Planning Report"),
                              QStringLiteral("The planning report could not be printed."));
}

void CFDE_MainFrame::OnExportPlanningReport() {
    if (!PlanningReportAllowed())
        return;
    const QString path = AskSaveFileName(this, QStringLiteral("Export Planning Report as PDF"),
                                         QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (!path.isEmpty())
        ExportPlanningReportTo(path);
}

bool CFDE_MainFrame::ExportPlanningReportTo(const QString& path) {
    // Tested here as well as in OnExportPlanningReport: there it spares the user a pointless file
    // dialog, and here it covers a direct call with a path.
    if (!PlanningReportAllowed())
        return false;
    QString error;
    if (!WritePlanningReportPdf(path, orvane::g_flight, ReportNote(), RecordLines(), CollectViews(),
                                &error)) {
        QMessageBox::critical(
            this, QStringLiteral("Export Planning Report"),
            QStringLiteral("The planning report could not be written:\n%1").arg(error));
        return false;
    }
    statusBar()->showMessage(
        QStringLiteral("Planning report written to %1").arg(QDir::toNativeSeparators(path)), 8000);
    return true;
}

void CFDE_MainFrame::OnUserGuide() {
    // One guide window beside the main window, kept open while the user plans.
    if (!m_guide)
        m_guide = new CGuideDlg(this);
    // show does nothing for a guide that is already open, so raise and activateWindow bring it out
    // from behind other windows.
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

void CFDE_MainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}
