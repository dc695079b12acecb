#pragma once
// The invariant every route importer keeps: an import is refused with a reason, or gives 2 to
// 50 points inside +-90 / +-180 with short unique idents, which written as a route file and as
// the program's CSV export read back as the same route.

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "files/route_file.h"
#include "formats/route_export.h"
#include "formats/route_import.h"

inline void CheckImportedRoute(const orvane::RouteImport& r) {
    using namespace orvane;
    if (!r.ok) {
        if (r.error.empty())
            std::abort();
        return;
    }
    if (r.points.size() < 2 || r.points.size() > size_t(kRouteCapacity))
        std::abort();
    std::set<std::string> idents;
    std::vector<ExportPoint> exported;
    for (const ImportedPoint& p : r.points) {
        if (!(std::fabs(p.latDeg) <= 90.0) || !(std::fabs(p.lonDeg) <= 180.0) || p.ident.empty() ||
            p.ident.size() > 5 || !idents.insert(p.ident).second)
            std::abort();
        exported.push_back({p.ident, p.latDeg, p.lonDeg});
    }
    // Written as the route file, the same points come back (the file keeps 6 decimals).
    const RouteReadResult file = ParseRoute(RouteFileText(r.points));
    if (!file.ok || file.rows.size() != r.points.size())
        std::abort();
    for (size_t i = 0; i < r.points.size(); ++i) {
        if (file.rows[i].ident != r.points[i].ident ||
            std::fabs(double(file.rows[i].waypoint.latDeg) - r.points[i].latDeg) > 1e-4 ||
            std::fabs(double(file.rows[i].waypoint.lonDeg) - r.points[i].lonDeg) > 1e-4)
            std::abort();
    }
    // Exported as CSV and imported back, the same route. A coordinate that is exactly a float's
    // (the published lists keep single precision: 43.11690139770508) is written as that float's
    // shortest text, so it comes back within the float's own spacing (1.5e-5 deg at 180).
    const RouteImport back = ImportCsvRoute(RouteCsv(MakeRouteExport(exported, nullptr, nullptr)));
    if (!back.ok || back.points.size() != r.points.size())
        std::abort();
    for (size_t i = 0; i < r.points.size(); ++i) {
        if (back.points[i].ident != r.points[i].ident ||
            std::fabs(back.points[i].latDeg - r.points[i].latDeg) > 1e-5 ||
            std::fabs(back.points[i].lonDeg - r.points[i].lonDeg) > 1e-5)
            std::abort();
    }
}
