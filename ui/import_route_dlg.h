#pragma once
// The route read from a flight plan, GPX or CSV file, shown before it replaces the route.

#include <QDialog>

#include "formats/route_import.h"

class QPlainTextEdit;

class CImportRouteDlg : public QDialog {
    Q_OBJECT
public:
    /// Shows the summary of an imported route; Replace Route accepts.
    CImportRouteDlg(const orvane::RouteImport& route, const QString& source,
                    QWidget* parent = nullptr);
    QPlainTextEdit* summary() const { return m_summary; }

private:
    QPlainTextEdit* m_summary;
};

/// Reads a route file of any supported kind (by content), with named points from the route
/// in place and from waypoints (which win). The result says why when it cannot be used.
orvane::RouteImport ReadRouteForImport(const QString& path,
                                       const orvane::NamedPoints& waypoints = {},
                                       const orvane::AmbiguousPoints* ambiguous = nullptr);

/// Named points from a waypoint list: a CSV with its columns named by its header (or bare
/// ident,lat,lon rows), or a route file of this program's format. Empty, with the reason, when
/// the file gives none; those it lists at more than one place go to ambiguous when given, and
/// note says which column gave the idents.
orvane::NamedPoints ReadWaypointList(const QString& path, std::string* error,
                                     orvane::AmbiguousPoints* ambiguous = nullptr,
                                     std::string* note = nullptr);
