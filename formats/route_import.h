#pragma once
// Routes from what dispatchers hold (flight-plan route text, oceanic waypoint names, GPX, CSV)
// into the route file, and routes and outages out to GPX, KML, GeoJSON and CSV.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/flight_data.h"

namespace orvane {

/// One point of an imported route.
struct ImportedPoint {
    std::string name;   // as the source gave it
    std::string ident;  // at most 5 characters, unique in the route
    double latDeg = 0.0;
    double lonDeg = 0.0;
};

struct RouteImport {
    bool ok = false;
    std::vector<ImportedPoint> points;
    std::vector<std::string> notes;  // shortened idents, both readings of half-degree names
    std::string error;               // the token or line and the reason
};

/// Named points a flight plan may use (ident -> latitude, longitude in degrees).
using NamedPoints = std::map<std::string, std::pair<double, double>>;

/// A coordinate token: 7 characters "52N020W" (whole degrees), 11 characters "5230N02000W"
/// (degrees and minutes), five-character oceanic names "5275N" (52N 075W) and "75N70" (75N
/// 170W) with N = north/west, E = north/east, S = south/east, W = south/west, and half-degree
/// names with a leading letter, "N5040" (50 30N 040W). False when it is none of these.
/// halfDegree tells the last form.
bool ParseCoordinateToken(std::string_view token, double* latDeg, double* lonDeg,
                          bool* halfDegree = nullptr);

/// The five-character oceanic name of a whole-degree point ("5275N"), or empty when the point
/// has none (not whole degrees, or latitude 90).
std::string OceanicName(double latDeg, double lonDeg);

/// The route field of a flight plan: coordinate points and oceanic names are placed; speed and
/// level groups (N0480F350), DCT and airway names are skipped; other names are taken from
/// named, else refused with every name that could not be placed.
RouteImport ImportFlightPlanRoute(std::string_view text, const NamedPoints& named);

/// GPX 1.1: the first rte (its rtept in order), or with waypoints the wpt list.
RouteImport ImportGpxRoute(std::string_view text, bool waypoints);

/// CSV lines ident,latitude,longitude (decimal degrees or the 7/11-character forms), with or
/// without a header.
RouteImport ImportCsvRoute(std::string_view text);

/// The checks every import ends with: 2..50 points, coordinates within +-90/+-180, no two
/// consecutive identical points; idents shortened to 5 characters, uniquely (a coordinate
/// point gets its oceanic name), with a note for each one changed.
void FinishImport(RouteImport* route);

/// Named points from a CSV list (ident,lat,lon) or from a route file's rows.
NamedPoints NamedPointsFromCsv(std::string_view text);
NamedPoints NamedPointsFromRoute(const std::vector<RouteWaypoint>& route,
                                 const std::vector<std::string>& idents);

/// The import summary: idents, coordinates in degrees and minutes, leg lengths (NM) and
/// initial true courses, total distance, then the notes.
std::string RouteSummary(const RouteImport& route);

/// "52 30.0N 020 00.0W".
std::string DegreesMinutes(double latDeg, double lonDeg);

}  // namespace orvane
