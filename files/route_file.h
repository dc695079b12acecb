#pragma once
// The active route file: a count line, an ignored line, then one waypoint per line
// (ident, type, latitude, longitude in decimal degrees, south and west negative).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/flight_data.h"
#include "formats/route_import.h"

namespace orvane {

constexpr char kRouteFileName[] = "Orvane.dat";
constexpr char kNoRouteText[] = "You must first create an active route!";
constexpr int kMaxIdentLength = 5;
constexpr int kMaxCoordinateDigits = 13;  // characters of a coordinate token after its sign

/// One waypoint with the four texts the waypoint list shows.
struct RouteRow {
    RouteWaypoint waypoint;
    std::string ident;
    std::string type;
    std::string latitudeText;   // the file's digits without "-", then " N" or " S"
    std::string longitudeText;  // the same with " E" or " W"
};

struct RouteReadResult {
    bool ok = false;
    bool missing = false;  // the file could not be opened
    std::vector<RouteRow> rows;
    std::string error;  // for a refused file: line and problem
};

/// Parses the route text. Refuses (ok false, nothing read in part) a count that is not a
/// decimal number, is below 2 or exceeds 50, an ident or type longer than 5 characters, a
/// coordinate that is not a number, out of range (+-90 / +-180) or longer than 13 characters after
/// its sign, and a text that ends before the stated number of waypoints.
RouteReadResult ParseRoute(std::string_view text);

/// Reads the route file; missing set when it cannot be opened.
RouteReadResult ReadRouteFile(const std::filesystem::path& path = kRouteFileName);

/// The route file text of imported points: the count, a header line, then "IDENT TYPE LAT
/// LON".
std::string RouteFileText(const std::vector<ImportedPoint>& points);

/// Imported points as the route file would hold them (written and read back, with the same
/// rounding): a route run from them equals a run on the file. ok false with why otherwise.
RouteReadResult RouteAsFiled(const std::vector<ImportedPoint>& points);

/// Fills g_waypoints and g_waypointCount from a successful read.
void ApplyRoute(const RouteReadResult& route);

}  // namespace orvane
