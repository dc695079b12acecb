#pragma once
// Waypoint lists as they are published and kept: CSV with a header naming the columns (the
// OurAirports lists, exports of flight-planning tools, our own), RFC 4180 quoting, or the
// bare "ident,lat,lon" rows written by hand.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/route_import.h"

namespace orvane {

/// The OurAirports airports list is about 12 MB; a list is read whole up to this.
constexpr size_t kMaxWaypointListBytes = size_t(32) << 20;

/// The columns of a CSV header that a route or a waypoint list is read by: -1 when absent.
struct CsvColumns {
    int ident = -1, lat = -1, lon = -1, elevation = -1, kind = -1;
    std::vector<std::string> identCandidates;  // every column that could be the ident
    std::string error;                         // a header that cannot be mapped, and why
};

/// Maps a header by its names, in any order and case: the ident from "ident" before
/// "identifier", "waypoint", "wpt", "fix", "name" and "id" (an OurAirports list has all three
/// of id, ident and name, and ident is the code a flight plan uses); the latitude from "lat",
/// "latitude", "lat_deg" or "latitude_deg"; the longitude from "lon", "long", "longitude",
/// "lng", "lon_deg" or "longitude_deg"; the elevation from "elevation_ft", "elevation" or
/// "elev_ft" (feet); "kind" as the program's own export writes it. A header without a latitude
/// or longitude column, or naming one twice, gives the error naming the columns it found.
CsvColumns MapCsvColumns(const std::vector<std::string>& header);

struct WaypointList {
    bool ok = false;
    std::string error;    // "line 4: ..." or the header's problem; nothing is used then
    NamedPoints named;    // every ident the list gives one position
    AmbiguousPoints ambiguous;  // idents the list gives at several positions
    std::map<std::string, double> elevationFt;  // where the list gives one
    std::string identColumn;  // the header's name of the column read as the ident; "" bare
    std::vector<std::string> otherIdentColumns;  // other columns that could have been
    int rows = 0;                                // data rows read
    int skippedRows = 0;  // rows without an ident or a position (an empty cell), left out
};

/// Reads a waypoint list: a header mapped by MapCsvColumns, or none when the first row reads
/// as ident, latitude, longitude. Positions in decimal degrees or the 7 and 11 character
/// forms. A row whose latitude or longitude cannot be read refuses the list with its line; a
/// row with an empty ident or position is left out and counted. Idents are upper case. A
/// text over kMaxWaypointListBytes is refused.
WaypointList ReadWaypointList(std::string_view text);

/// "ident from column \"ident\" (also ident-like: id, name)", or "" for a bare list.
std::string DescribeIdentColumn(const WaypointList& list);

}  // namespace orvane
