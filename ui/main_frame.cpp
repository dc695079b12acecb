#include "main_frame.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>

#include "about_dlg.h"
#include "orvane_view.h"
#include "pictures.h"
#include "plan_panel.h"
#include "route_chart.h"
#include "window_view.h"

CFDE_MainFrame::CFDE_MainFrame(COrvaneDoc* document, QWidget* parent)
    : QMainWindow(parent), m_view(new COrvaneView(document)) {
    setWindowTitle(QStringLiteral("Orvane"));
    setWindowIcon(pictures::ApplicationIcon());
    setCentralWidget(m_view);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Import Route..."), m_view, &COrvaneView::OnImportRoute);
    file->addAction(QStringLiteral("&Export..."), m_view, &COrvaneView::OnExport);
    file->addSeparator();
    m_print = file->addAction(QStringLiteral("&Print..."), m_view, &COrvaneView::OnFilePrint);
    m_print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_printPreview =
        file->addAction(QStringLiteral("Print Preview"), m_view, &COrvaneView::OnFilePrintPreview);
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
    help->addAction(m_about);
    help->addAction(m_updateAlmanac);

    toolbar->addAction(m_about);
    toolbar->addAction(m_results);

    // The plan at a glance and the departure window sit beside the form.
    m_plan = new CPlanPanel;
    auto* planDock = new QDockWidget(QStringLiteral("Plan"), this);
    planDock->setObjectName(QStringLiteral("planDock"));
    planDock->setWidget(m_plan);
    addDockWidget(Qt::RightDockWidgetArea, planDock);
    connect(m_view, &COrvaneView::planChanged, m_plan, &CPlanPanel::Refresh);
    m_window = new CDepartureWindowView;
    auto* windowDock = new QDockWidget(QStringLiteral("Departure Window"), this);
    windowDock->setObjectName(QStringLiteral("windowDock"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_window);
    scroll->setWidgetResizable(true);
    windowDock->setWidget(scroll);
    addDockWidget(Qt::BottomDockWidgetArea, windowDock);
    m_chart = new CRouteChart;
    auto* chartDock = new QDockWidget(QStringLiteral("Route View"), this);
    chartDock->setObjectName(QStringLiteral("routeDock"));
    chartDock->setWidget(m_chart);
    addDockWidget(Qt::BottomDockWidgetArea, chartDock);
    tabifyDockWidget(windowDock, chartDock);
    windowDock->raise();
    // A cell of the window shows that departure and speed along the route.
    connect(m_window->heatMap(), &CHeatMap::cellClicked, this,
            [this, chartDock](int row, int column) {
                const orvane::WindowScan* scan = m_window->scan();
                if (!scan || size_t(row) >= scan->runs.size())
                    return;
                m_chart->Show(TraceOnePass(scan->departures[size_t(row)],
                                           scan->runs[size_t(row)].pass[column].speedKt));
                chartDock->raise();
            });
    viewMenu->addAction(planDock->toggleViewAction());
    viewMenu->addAction(windowDock->toggleViewAction());
    viewMenu->addAction(chartDock->toggleViewAction());

    statusBar()->showMessage(QStringLiteral("Ready"));
}

void CFDE_MainFrame::OnAppAbout() {
    CAboutDlg about;
    about.exec();
}
