// libFuzzer target: the route reader on any text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/route_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const RouteReadResult r =
        ParseRoute(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.ok) {
        // Refused whole, with the line named.
        if (!r.rows.empty() || r.error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    // A route accepted by the reader must have at least two rows and fit the fixed capacity.
    if (r.rows.size() < 2 || r.rows.size() > size_t(kRouteCapacity))
        std::abort();
    for (const RouteRow& row : r.rows) {
        const RouteWaypoint& w = row.waypoint;
        // The range tests are negated so that a NaN coordinate, which fails every comparison,
        // aborts too. Index 5 must hold the terminator, which leaves room for at most five
        // characters in the waypoint's ident and type.
        if (!(w.latDeg >= -90.0f && w.latDeg <= 90.0f) ||
            !(w.lonDeg >= -180.0f && w.lonDeg <= 180.0f) || row.ident.size() > 5 ||
            row.type.size() > 5 || w.ident[5] != '\0' || w.type[5] != '\0')
            std::abort();
    }
    return 0;
}
