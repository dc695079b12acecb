#pragma once
// Routes from what dispatchers hold (flight-plan route text, oceanic waypoint names, GPX, CSV)
// into the route file, and routes and outages out to GPX, KML, GeoJSON and CSV.

#include <cmath>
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
    std::vector<std::string> notes;     // shortened idents, both readings of half-degree names
    std::vector<std::string> skipped;   // what was read and left out, and why ("UN873: airway")
    std::string error;                  // the token or line and the reason
    std::vector<std::string> unplaced;  // names a waypoint list could place (error says them)
};

/// Named points a flight plan may use (ident -> latitude, longitude in degrees).
using NamedPoints = std::map<std::string, std::pair<double, double>>;

/// One of the places a list gives an ident that it gives at more than one position (the
/// OurAirports navaids list has three BEL: Belem VOR, Belfast VOR, Belem NDB).
struct ListedPlace {
    double latDeg = 0.0, lonDeg = 0.0;
    int line = 0;  // of the list
};
using AmbiguousPoints = std::map<std::string, std::vector<ListedPlace>>;

/// Of the places, the one nearest the point (great circle).
const ListedPlace& NearestListedPlace(const std::vector<ListedPlace>& places, double latDeg,
                                      double lonDeg);

/// A coordinate token: 7 characters "52N020W" (whole degrees), 11 characters "5230N02000W"
/// (degrees and minutes), five-character oceanic names "5275N" (52N 075W) and "75N70" (75N
/// 170W) with N = north/west, E = north/east, S = south/east, W = south/west, and half-degree
/// names with a leading letter, "N5040" (50 30N 040W). False when it is none of these.
/// halfDegree tells the last form.
bool ParseCoordinateToken(std::string_view token, double* latDeg, double* lonDeg,
                          bool* halfDegree = nullptr);

/// Degrees as a route holds them: written to the route file's 6 decimals and read back as the
/// 32-bit float the engine flies, in millionths of that float. Two points whose stored
/// millionths differ by less than 2 in both coordinates are the same place.
long long StoredMicrodegrees(double degrees);

/// The five-character oceanic name of a whole-degree point ("5275N"), or empty when the point
/// has none (not whole degrees, or latitude 90).
std::string OceanicName(double latDeg, double lonDeg);

/// What a token of a flight plan's route field is: a route designator of ICAO Annex 11
/// Appendix 1 (an optional prefix K, U or S, a basic letter, a number 1 to 999 and an optional
/// suffix F, G, Y or Z: UN873, R465, UL9), a speed and level group (N0480F350), DCT, a change of
/// flight rules (VFR, IFR), the truncation mark T, or a standard departure or arrival (MAXIT1F,
/// CYYT5A: a name of 2 to 5 letters, a digit and an optional letter) where it may stand, at an
/// end of the route. Empty when it is none of these.
std::string SkippedTokenKind(const std::string& token, bool atAnEnd);

/// The route field of a flight plan: coordinate points and oceanic names are placed, and so are
/// names found in named; the tokens SkippedTokenKind recognises are left out and listed in
/// skipped; the point of a cruise-climb group (C/48N050W/M082F290F350) and of a point with a
/// change of speed and level (52N020W/N0480F350) is kept. Anything else is a name that cannot
/// be placed, and refuses the route, naming every one.
///
/// Text around the route is read as a person reads it: item 15 copied with its leading dash,
/// or a whole "(FPL-...)" message, whose item 15 is the route and whose items 13 and 16 add
/// the departure and destination aerodromes at its ends when named holds them (with a note
/// when it does not). A name the list gives at several positions is the one nearest the
/// route's point before it (or after it, at the start), with a note.
RouteImport ImportFlightPlanRoute(std::string_view text, const NamedPoints& named,
                                  const AmbiguousPoints* ambiguous = nullptr);

/// GPX 1.1: the first rte (its rtept in order), else the first trk (its trkpt in order, every
/// segment), or with waypoints the wpt list. A track of more points than a route holds is
/// thinned: the points that keep it nearest its course are kept (each next one the farthest
/// from the route kept so far), and a note says how many were kept and how far the farthest
/// dropped point lies from the route.
RouteImport ImportGpxRoute(std::string_view text, bool waypoints);

/// CSV (RFC 4180): a header naming the columns in any order and case (ident, name or id; lat
/// or latitude; lon, long or longitude; lat_deg and lon_deg as the program's own export
/// writes them, whose rows of another kind than "waypoint" are left out), or no header and the
/// columns ident, latitude, longitude. Coordinates in decimal degrees or the 7/11-character
/// forms. A header whose columns cannot be told is refused.
RouteImport ImportCsvRoute(std::string_view text);

/// Thins a line of points to at most maxPoints, keeping its ends: each point added next is the
/// one farthest from the line kept so far. Returns the indices kept, in order, and in
/// largestDropNm how far (great circle, NM) the farthest dropped point lies from it.
std::vector<size_t> ThinLine(const std::vector<std::pair<double, double>>& latLonDeg,
                             size_t maxPoints, double* largestDropNm);

/// The checks every import ends with: 2..50 points, coordinates within +-90/+-180, no two
/// consecutive identical points; idents shortened to 5 characters, uniquely (a coordinate
/// point gets its oceanic name), with a note for each one changed.
void FinishImport(RouteImport* route);

/// Named points from a CSV list (ident,lat,lon) or from a route file's rows.
NamedPoints NamedPointsFromCsv(std::string_view text);
NamedPoints NamedPointsFromRoute(const std::vector<RouteWaypoint>& route,
                                 const std::vector<std::string>& idents);

/// A place to check: an airport or fix by name, or a position.
struct Place {
    std::string name;  // as given: "EGLL", "51.4700N,0.4543W"
    double latDeg = 0.0;
    double lonDeg = 0.0;
    double elevationFt = std::nan("");  // the field's elevation; NaN: not known
};

/// Field elevations by ident (ft), as a waypoint list gives them.
using Elevations = std::map<std::string, double>;

/// A place as typed: a name from named (a waypoint list, a route's waypoints; its elevation
/// from elevations when given), or a position "51.4700N,0.4543W" (degrees with N/S and E/W) or
/// "51.47,-0.4543", either followed by ",83ft" (or ",25m") for the field's elevation. False
/// with why.
bool ResolvePlace(const std::string& text, const NamedPoints& named, Place* place,
                  std::string* error, const Elevations* elevations = nullptr);

/// The import summary: idents, coordinates in degrees and minutes, leg lengths (NM) and
/// initial true courses, total distance, then the notes.
std::string RouteSummary(const RouteImport& route);

/// "52 30.0N 020 00.0W".
std::string DegreesMinutes(double latDeg, double lonDeg);

}  // namespace orvane
