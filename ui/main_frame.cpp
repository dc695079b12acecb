#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "about_dlg.h"
#include "core/flight_data.h"
#include "core/planning_record.h"
#include "file_dialogs.h"
#include "formats/route_export.h"
#include "guide_dlg.h"
#include "orvane_view.h"
#include "pictures.h"
#include "plan_panel.h"
#include "planning_report.h"
#include "report_printer.h"
#include "route_chart.h"
#include "route_map.h"
#include "window_view.h"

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
    QAction* exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setMenuRole(QAction::QuitRole);

    auto* toolbar = new QToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, toolbar);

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
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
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

    // The plan at a glance and the departure window sit beside the form.
    m_plan = new CPlanPanel;
    auto* planDock = new QDockWidget(QStringLiteral("Plan"), this);
    planDock->setObjectName(QStringLiteral("planDock"));
    auto* planScroll = new QScrollArea;
    planScroll->setWidget(m_plan);
    planScroll->setWidgetResizable(true);
    planScroll->setFrameShape(QFrame::NoFrame);
    planDock->setWidget(planScroll);
    // On a large screen everything is seen at once: a clicked cell, its pass along the route
    // and on the map. A small screen (or a large scaling) gets the panels as tabs beside the
    // form, so that the window fits.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableSize() : QSize(800, 600);
    const bool roomy = room.width() >= 1400 && room.height() >= 900;
    const Qt::DockWidgetArea below = roomy ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea;
    addDockWidget(Qt::RightDockWidgetArea, planDock);
    connect(m_view, &COrvaneView::planChanged, m_plan, &CPlanPanel::Refresh);
    m_window = new CDepartureWindowView;
    auto* windowDock = new QDockWidget(QStringLiteral("Departure Window"), this);
    windowDock->setObjectName(QStringLiteral("windowDock"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_window);
    scroll->setWidgetResizable(true);
    windowDock->setWidget(scroll);
    addDockWidget(below, windowDock);
    m_chart = new CRouteChart;
    auto* chartDock = new QDockWidget(QStringLiteral("Route View"), this);
    chartDock->setObjectName(QStringLiteral("routeDock"));
    chartDock->setWidget(m_chart);
    addDockWidget(below, chartDock);
    m_map = new CRouteMap;
    auto* mapDock = new QDockWidget(QStringLiteral("Route Map"), this);
    mapDock->setObjectName(QStringLiteral("mapDock"));
    mapDock->setWidget(m_map);
    addDockWidget(Qt::RightDockWidgetArea, mapDock);
    if (roomy) {
        splitDockWidget(windowDock, chartDock, Qt::Horizontal);
        splitDockWidget(planDock, mapDock, Qt::Vertical);
        // Sizes take once the window has its own size, after it is shown.
        QTimer::singleShot(0, this, [this, windowDock, chartDock, planDock, mapDock] {
            resizeDocks({windowDock, chartDock}, {width() * 45 / 100, width() * 55 / 100},
                        Qt::Horizontal);
            resizeDocks({windowDock}, {height() * 45 / 100}, Qt::Vertical);
            resizeDocks({planDock, mapDock}, {height() * 30 / 100, height() * 25 / 100},
                        Qt::Vertical);
            resizeDocks({planDock}, {width() * 40 / 100}, Qt::Horizontal);
        });
    } else {
        tabifyDockWidget(planDock, windowDock);
        tabifyDockWidget(windowDock, chartDock);
        tabifyDockWidget(chartDock, mapDock);
        windowDock->raise();
    }
    resize(std::min(1500, room.width() * 9 / 10), std::min(1000, room.height() * 9 / 10));
    // A cell of the window shows that departure and speed along the route.
    connect(m_window->heatMap(), &CHeatMap::cellClicked, this,
            [this, chartDock, mapDock](int row, int column) {
                const orvane::WindowScan* scan = m_window->scan();
                if (!scan || size_t(row) >= scan->runs.size())
                    return;
                const orvane::PassResult& pass = scan->runs[size_t(row)].pass[column];
                m_chart->Show(TraceOnePass(scan->departures[size_t(row)], pass.speedKt));
                m_map->Show(
                    orvane::MakeRouteExport(orvane::CurrentRoutePoints(), &pass.fde, &pass.gps));
                mapDock->show();
                chartDock->show();
                chartDock->raise();
            });
    connect(m_view, &COrvaneView::planChanged, this, &CFDE_MainFrame::ShowLatestResultsOnMap);
    connect(m_view, &COrvaneView::calculated, this, &CFDE_MainFrame::CheckRobustness);
    connect(m_plan, &CPlanPanel::robustnessRequested, this, &CFDE_MainFrame::CheckRobustness);
    viewMenu->addAction(planDock->toggleViewAction());
    viewMenu->addAction(windowDock->toggleViewAction());
    viewMenu->addAction(chartDock->toggleViewAction());
    viewMenu->addAction(mapDock->toggleViewAction());

    statusBar()->showMessage(QStringLiteral("Ready"));
}

void CFDE_MainFrame::ShowLatestResultsOnMap() {
    m_map->Show(orvane::MakeRouteExport(orvane::CurrentRoutePoints(), &orvane::g_flight.fde,
                                        &orvane::g_flight.gps));
}

void CFDE_MainFrame::CheckRobustness() {
    const QCursor wait(Qt::WaitCursor);
    QApplication::setOverrideCursor(wait);
    const orvane::RobustnessReport report =
        orvane::AssessSingleSatelliteLoss(orvane::InputsFromFlightData(), 0);
    QApplication::restoreOverrideCursor();
    m_plan->ShowRobustness(report, orvane::g_flight.departure);
}

PlanningReportViews CFDE_MainFrame::CollectViews() {
    PlanningReportViews views;
    if (m_window->scan()) {
        views.heatMap = m_window->heatMap()->grab().toImage();
        views.windowSummary = m_window->summary()->text();
    } else {
        views.windowSummary = QStringLiteral("No departure window was scanned.");
    }
    if (m_chart->showing()) {
        views.routeChart = m_chart->Picture(QSize(1100, 520));
        views.chartCaption = m_chart->caption()->text();
    } else {
        views.chartCaption = QStringLiteral("No pass was chosen in the departure window.");
    }
    views.map = m_map->Picture(QSize(1000, 680));
    return views;
}

namespace {

std::vector<std::string> RecordLines(const COrvaneView* view) {
    return orvane::PlanningRecordLines(
        orvane::g_flight, CurrentRecordSources(view->routePath(), view->almanacPath()));
}

}  // namespace

void CFDE_MainFrame::OnPrintPlanningReport() {
    QPrinter printer;
    printer.setResolution(kReportResolutionDpi);
    printer.setDocName(QStringLiteral("Orvane Planning Report"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PaintPlanningReport(&printer, orvane::g_flight, RecordLines(m_view), CollectViews()))
        QMessageBox::critical(this, QStringLiteral("Print Planning Report"),
                              QStringLiteral("The planning report could not be printed."));
}

void CFDE_MainFrame::OnExportPlanningReport() {
    const QString path = AskSaveFileName(this, QStringLiteral("Export Planning Report as PDF"),
                                         QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (!path.isEmpty())
        ExportPlanningReportTo(path);
}

bool CFDE_MainFrame::ExportPlanningReportTo(const QString& path) {
    QString error;
    if (!WritePlanningReportPdf(path, orvane::g_flight, RecordLines(m_view), CollectViews(),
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
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

void CFDE_MainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}
