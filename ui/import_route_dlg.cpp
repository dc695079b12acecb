/*
 * Reads a route or a list of named points from a file, and shows a route for confirmation.
 * ReadRouteForImport chooses a reader by the text's content and returns the route or the reason
 * for failure in one result. The dialog displays the summary of such a result; accepting it only
 * tells the caller to go on, as the route is not written here. ReadWaypointList supplies names
 * that can be passed to ReadRouteForImport for flight plans.
 */
#include "import_route_dlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/atomic_file.h"
#include "formats/waypoint_list.h"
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

orvane::RouteImport ReadRouteForImport(const QString& path, const orvane::NamedPoints& waypoints,
                                       const orvane::AmbiguousPoints* ambiguous) {
    using namespace orvane;
    RouteImport route;
    std::string text, error;
    if (!ReadWholeFile(path.toStdString(), &text, &error, 1u << 20)) {
        route.error = error;
        return route;
    }
    // The order matters: GPX is tested first because its text may hold commas too. Other text with
    // a comma is CSV unless it contains (FPL-, and what remains is read as a flight plan.
    if (text.find("<gpx") != std::string::npos)
        return ImportGpxRoute(text, false);
    if (text.find(',') != std::string::npos && text.find("(FPL-") == std::string::npos)
        return ImportCsvRoute(text);
    std::vector<RouteWaypoint> points;
    std::vector<std::string> idents;
    for (int32_t i = 0; i < g_waypointCount; ++i) {
        points.push_back(g_waypoints[i]);
        idents.push_back(g_waypoints[i].ident);
    }
    // The current route's names go in first, so that the loop can overwrite them with the caller's
    // positions.
    NamedPoints named = NamedPointsFromRoute(points, idents);
    for (const auto& [ident, position] : waypoints)
        named[ident] = position;
    return ImportFlightPlanRoute(text, named, ambiguous);
}

orvane::NamedPoints ReadWaypointList(const QString& path, std::string* error,
                                     orvane::AmbiguousPoints* ambiguous, std::string* note) {
    using namespace orvane;
    std::string text;
    if (!ReadWholeFile(path.toStdString(), &text, error, kMaxWaypointListBytes))
        return {};
    // A route file is tried before a waypoint list. When it matches, the function returns without
    // setting ambiguous or note.
    const RouteReadResult route = ParseRoute(text);
    if (route.ok) {
        std::vector<RouteWaypoint> points;
        std::vector<std::string> idents;
        for (const RouteRow& row : route.rows) {
            points.push_back(row.waypoint);
            idents.push_back(row.ident);
        }
        return NamedPointsFromRoute(points, idents);
    }
    // This is the orvane overload that takes the text itself, not a recursive call.
    const WaypointList list = ReadWaypointList(text);
    if (!list.ok) {
        *error = list.error;
        return {};
    }
    // A list whose idents are all ambiguous returns an empty map without this error.
    if (list.named.empty() && list.ambiguous.empty())
        *error = "it lists no place with an ident and a position";
    if (ambiguous)
        *ambiguous = list.ambiguous;
    if (note)
        *note = DescribeIdentColumn(list);
    return list.named;
}
