#pragma once
// Areas where GPS may not be usable whatever the satellites do: announced interference tests
// (a radius that grows with altitude), jamming and spoofing areas, and areas typed by the user.
// An area is a circle or a polygon between two levels, in force over a span of time and, where
// given, only on a daily schedule inside it. A pass of the route is tested against the areas
// to the second: when the flight enters and leaves each one, where, at which level.

#include <bitset>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/geo_position.h"

namespace orvane {

struct RouteWaypoint;

/// A radius announced for one altitude ("221NM RADIUS AT FL250", "87NM RADIUS AT 50FT AGL").
struct RadiusAtAltitude {
    double altitudeFt = 0.0;
    bool aboveGround = false;  // the altitude was given AGL
    double radiusNm = 0.0;
};

/// A daily period in force, minutes of the day UTC; end before start runs past midnight.
struct DailyPeriod {
    int32_t startMin = 0;
    int32_t endMin = 0;
};

enum class AreaShape { Circle, Polygon };

struct LatLonDeg {
    double latDeg = 0.0;
    double lonDeg = 0.0;
    friend bool operator==(const LatLonDeg&, const LatLonDeg&) = default;
};

constexpr double kUnlimitedFt = std::numeric_limits<double>::infinity();
/// Bounds on what an area may be: no announced area is near them.
constexpr double kMaxAreaRadiusNm = 3000.0;
constexpr size_t kMaxAreaVertices = 200;
constexpr size_t kMaxAreaRadii = 16;
constexpr size_t kMaxDailyPeriods = 8;
/// Most areas a ledger holds and a run takes.
constexpr size_t kMaxInterferenceAreas = 256;

struct InterferenceArea {
    std::string id;     // "NOTAM GPS 10/155", "NOTAM A1234/26", "typed 1"
    std::string label;  // as the verdict line names it: "GPS 10/155", "A1234/26"
    std::string type;   // "interference", "NOTAMN", "NOTAMR", "typed", "GeoJSON"
    AreaShape shape = AreaShape::Circle;
    double centreLatDeg = 0.0;
    double centreLonDeg = 0.0;
    // Circle: the radius per altitude, lowest altitude first; one entry: the same radius at
    // every level between lowerFt and upperFt.
    std::vector<RadiusAtAltitude> radii;
    std::vector<LatLonDeg> vertices;  // polygon, in order, not closed (the last joins the first)
    double lowerFt = 0.0;               // 0: the surface
    double upperFt = kUnlimitedFt;
    DateTime start;  // UTC
    DateTime end;    // UTC, exclusive
    std::vector<DailyPeriod> daily;  // empty: in force all the time between start and end
    std::string text;                // the message or entry it was read from
};

/// Why the area cannot be used ("the radius 0 NM is not above 0"); empty when it can.
std::string CheckInterferenceArea(const InterferenceArea& area);

/// The circle's radius (NM) at an altitude: the radius given for the altitude, or between two
/// given altitudes the larger of their two radii (an announced radius grows with altitude);
/// above the highest its radius, below the lowest the lowest's. AGL altitudes are taken as
/// above sea level, which never gives a smaller radius at a level.
double RadiusAtAltitudeNm(const InterferenceArea& area, double altitudeFt);

/// True when the level lies between the area's lower and upper limits (both included).
bool CoversLevel(const InterferenceArea& area, double altitudeFt);

/// True when the area is in force at the time: from start (included) to end (excluded) and,
/// with a daily schedule, inside one of its periods (start included, end excluded).
bool InForceAt(const InterferenceArea& area, const DateTime& t);

/// True when the area's horizontal extent at the altitude holds the point (degrees). Circle:
/// the WGS-84 geodesic distance from the centre is at most the radius. Polygon: the edges are
/// straight in latitude and longitude (as GeoJSON draws them), each the shorter way round, so
/// a polygon may straddle 180 degrees.
bool HoldsPoint(const InterferenceArea& area, double latDeg, double lonDeg, double altitudeFt);

/// One stay of a pass inside one area: from the first second inside to the first second out
/// again (or the arrival, when the flight lands inside).
struct AreaCrossing {
    int32_t area = 0;  // index into the areas tested
    DateTime enter;
    DateTime leave;
    double enterLatDeg = 0.0, enterLonDeg = 0.0;
    double leaveLatDeg = 0.0, leaveLonDeg = 0.0;
    int64_t seconds = 0;  // leave - enter
    float speedKt = 0.0f;
    bool endsAtArrival = false;  // still inside at the last waypoint
};

/// The longest stay inside an interference area over a run, and which areas were crossed.
struct InterferenceExposure {
    std::bitset<kMaxInterferenceAreas> areasCrossed;  // bit i: area i of the run's inputs
    bool exposed = false;
    AreaCrossing longest;  // the longest stay of all passes (the earliest on a tie)
};

/// Counts a stay in the exposure: its area crossed, and the stay kept when it is longer than
/// every one before (so the earliest wins a tie). True when it is now the longest.
bool NoteStay(InterferenceExposure* exposure, const AreaCrossing& stay);

/// Joins one run's exposure into that of many (a window's departures): the areas crossed, and
/// the run's longest stay kept as NoteStay keeps a stay. True when it is now the longest.
bool JoinExposure(InterferenceExposure* all, const InterferenceExposure& run);

/// The route flown at speedKt from the departure, every second of it tested against the areas
/// in force, at altitudeFt: each stay inside an area, in time order. The pass's positions are
/// the prediction's own (the same legs, the same clock of whole seconds per leg), and every
/// entry and exit is found to the second, not only at the 300 s points.
std::vector<AreaCrossing> CrossAreas(const RouteWaypoint* waypoints, int32_t count,
                                     const DateTime& departure, float speedKt, double altitudeFt,
                                     const InterferenceArea* areas, int32_t areaCount);

/// "circle of 270 NM at FL400 and above, 221 NM at FL250, ... around 35°21'19"N 116°34'05"W"
/// or "polygon of 5 points", with the levels, the times and the schedule.
std::string DescribeInterferenceArea(const InterferenceArea& area);

/// The verdict line of a run: "GNSS interference: the route crosses 2 announced areas, longest
/// 23 min (GPS 10/155)" (whole minutes, rounded up), or that it crosses none of those known.
std::string InterferenceVerdictLine(const std::vector<InterferenceArea>& areas,
                                    const InterferenceExposure& exposure);

/// The area's edge at an altitude, for drawing: a circle as `points` places around its centre
/// on the WGS-84 geodesic, a polygon as its vertices; closed (the first place again at the end).
std::vector<LatLonDeg> AreaOutline(const InterferenceArea& area, double altitudeFt,
                                   int32_t points = 72);

/// True when the area is in force at some second between from and to.
bool InForceBetween(const InterferenceArea& area, const DateTime& from, const DateTime& to);

/// When a pass of the route flown at speedKt from the departure arrives, by the prediction's
/// clock (whole seconds per leg).
DateTime PassArrival(const RouteWaypoint* waypoints, int32_t count, const DateTime& departure,
                     float speedKt);

/// Where a pass of the route flown at speedKt from the departure is at a time, by the
/// prediction's clock and positions; false before the departure and after the arrival.
bool PassPositionAt(const RouteWaypoint* waypoints, int32_t count, const DateTime& departure,
                    float speedKt, const DateTime& at, LatLonDeg* position);

/// An area as a map draws it: its edge at the cruise level, and whether the flight can meet it
/// (in force at some time of the flight, at the cruise level).
struct AreaOnMap {
    std::string label;
    std::vector<LatLonDeg> outline;
    bool inForce = false;
};
std::vector<AreaOnMap> AreasOnMap(const std::vector<InterferenceArea>& areas, double altitudeFt,
                                  const DateTime& from, const DateTime& to);

/// "FL350", "SFC", "UNL", "4000 ft"
std::string LevelText(double altitudeFt);

/// Reads "FL350", "F350", "35000FT", "35000" (feet); false for anything else or outside 0..60000.
bool ParseFlightLevel(const std::string& text, double* altitudeFt);

/// The cruise level a plan assumes when none is given.
constexpr double kDefaultCruiseLevelFt = 35000.0;

}  // namespace orvane
