#include "import_route_dlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/atomic_file.h"
#include "files/route_file.h"

CImportRouteDlg::CImportRouteDlg(const orvane::RouteImport& route, const QString& source,
                                 QWidget* parent)
    : QDialog(parent), m_summary(new QPlainTextEdit) {
    setWindowTitle(QStringLiteral("Import Route"));
    m_summary->setReadOnly(true);
    m_summary->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_summary->setPlainText(QString::fromStdString(orvane::RouteSummary(route)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* replace =
        buttons->addButton(QStringLiteral("&Replace Route"), QDialogButtonBox::AcceptRole);
    replace->setToolTip(
        QStringLiteral("Write this route to Orvane.dat in place of the current "
                       "one"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Read from %1. Check every position before "
                                                "it replaces the current route.")
                                     .arg(source)));
    layout->addWidget(m_summary, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(720, 420);
}

orvane::RouteImport ReadRouteForImport(const QString& path) {
    using namespace orvane;
    RouteImport route;
    std::string text, error;
    if (!ReadWholeFile(path.toStdString(), &text, &error, 1u << 20)) {
        route.error = error;
        return route;
    }
    if (text.find("<gpx") != std::string::npos)
        return ImportGpxRoute(text, false);
    if (text.find(',') != std::string::npos)
        return ImportCsvRoute(text);
    std::vector<RouteWaypoint> points;
    std::vector<std::string> idents;
    for (int32_t i = 0; i < g_waypointCount; ++i) {
        points.push_back(g_waypoints[i]);
        idents.push_back(g_waypoints[i].ident);
    }
    return ImportFlightPlanRoute(text, NamedPointsFromRoute(points, idents));
}
