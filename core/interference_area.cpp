/*
 * Finds when and where a flight along a route is inside announced interference areas, and
 * validates, words and outlines those areas. CrossAreas lays the route out as timed legs with
 * PassLegs, prepares each usable area, and has PassAreaTester walk the legs, halving time steps
 * until the second of an entry or exit is known. NoteStay and JoinExposure fold stays into an
 * InterferenceExposure, which InterferenceVerdictLine puts into words. CrossAreas and AreasOnMap
 * skip areas that CheckInterferenceArea refuses. Times along a pass are whole seconds after
 * departure, so positions and clock must come from the same legs.
 */
#include "core/interference_area.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "core/flight_data.h"
#include "core/prediction.h"
#include "geometry/leg.h"

namespace orvane {
namespace {

constexpr double kMetresPerNm = 1852.0;
// The coarse step along a leg. Every period an area is in force lasts a whole minute or more,
// so no period falls between two steps; a place is never missed, since a step whose ends are
// both outside is divided while the area may lie between them.
constexpr int64_t kCoarseStepS = 30;

bool Finite(double v) { return std::isfinite(v); }

bool LatLonValid(double latDeg, double lonDeg) {
    return Finite(latDeg) && Finite(lonDeg) && latDeg >= -90.0 && latDeg <= 90.0 &&
           lonDeg >= -180.0 && lonDeg <= 180.0;
}

double GeodesicDistanceM(double lat1, double lon1, double lat2, double lon2) {
    double s12 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12);
    return s12;
}

// Great-circle distance on a sphere of the earth's mean radius: within 0.6 % of the WGS-84
// geodesic everywhere, and far cheaper. Used with a 1 % margin to rule out what is clearly in
// or out; the geodesic decides the rest.
constexpr double kMeanEarthRadiusM = 6371008.8;
constexpr double kSphereMargin = 0.01;

// Haversine formula, degrees in and metres out. The half-angle sines are squared, so a longitude
// difference of 358 degrees gives the same result as one of 2 and the caller need not unwrap. The
// min keeps a rounding excess over 1, possible near the antipode, from turning asin into NaN.
double SphereDistanceM(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double sLat = std::sin((lat2 - lat1) * kRad / 2.0);
    const double sLon = std::sin((lon2 - lon1) * kRad / 2.0);
    const double h = sLat * sLat + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * sLon * sLon;
    return 2.0 * kMeanEarthRadiusM * std::asin(std::min(1.0, std::sqrt(h)));
}

// The geodesic distance is at least this.
double LeastDistanceM(double lat1, double lon1, double lat2, double lon2) {
    return SphereDistanceM(lat1, lon1, lat2, lon2) * (1.0 - kSphereMargin);
}

// The circle holds the point: the sphere answers unless the point is within 1 % of the edge.
bool CircleHolds(double centreLat, double centreLon, double radiusM, double lat, double lon) {
    // For a radius of 100 km, a sphere distance under 99 km is in and one over 101.001 km is out;
    // only between those is the costlier geodesic solved. The extra metre keeps the band from
    // vanishing for a very small radius.
    const double sphere = SphereDistanceM(centreLat, centreLon, lat, lon);
    if (sphere < radiusM * (1.0 - kSphereMargin))
        return true;
    if (sphere > radiusM * (1.0 + kSphereMargin) + 1.0)
        return false;
    return GeodesicDistanceM(centreLat, centreLon, lat, lon) <= radiusM;
}

// Longitude b moved by whole turns to within 180 degrees of a.
double Unwrapped(double a, double b) {
    // From a = 179, b = -179 becomes 181. Both values must be finite: an infinite b would not get
    // closer by whole turns and the loop would not end.
    while (b - a > 180.0)
        b -= 360.0;
    while (b - a < -180.0)
        b += 360.0;
    return b;
}

// The polygon's vertices with each longitude within 180 degrees of the one before.
std::vector<LatLonDeg> UnwrappedRing(const std::vector<LatLonDeg>& ring) {
    // Works on a copy and moves each vertex relative to the one already moved, so 170, -170, -160
    // becomes 170, 190, 200. Without this, the edge from 170 to -170 would be read as running the
    // long way round the world.
    std::vector<LatLonDeg> out = ring;
    for (size_t i = 1; i < out.size(); ++i)
        out[i].lonDeg = Unwrapped(out[i - 1].lonDeg, out[i].lonDeg);
    return out;
}

// Even-odd test: counts the edges lying east of the point on its own latitude, and an odd count
// means inside. Edges are straight lines in latitude and longitude. An empty ring gives false,
// since the loop body does not run.
bool RingHolds(const std::vector<LatLonDeg>& ring, double lat, double lon) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const LatLonDeg& a = ring[i];
        const LatLonDeg& b = ring[j];
        // One end must be strictly above the latitude and the other not, so a vertex shared by two
        // edges is not counted twice. It also leaves out edges of constant latitude, for which the
        // division below would be by zero.
        if ((a.latDeg > lat) != (b.latDeg > lat)) {
            const double lonAt =
                a.lonDeg + (lat - a.latDeg) / (b.latDeg - a.latDeg) * (b.lonDeg - a.lonDeg);
            if (lon < lonAt)
                inside = !inside;
        }
    }
    return inside;
}

bool PolygonHolds(const std::vector<LatLonDeg>& ring, double lat, double lon) {
    // The ring may run past 180 degrees either way: the point is tried a turn either side.
    for (double shift : {0.0, 360.0, -360.0}) {
        // For a ring unwrapped to 170..190, a point at -175 is found on the second try, as 185.
        if (RingHolds(ring, lat, lon + shift))
            return true;
    }
    return false;
}

// The sign tells on which side of the direction (ax, ay) the vector (bx, by) lies: positive is to
// the left. SegmentsMeet uses just the sign, not the size.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool SegmentsMeet(const LatLonDeg& p1, const LatLonDeg& p2, const LatLonDeg& q1,
                  const LatLonDeg& q2) {
    // Longitude is x and latitude is y, both in degrees. d1 and d2 place the ends of q relative to
    // the line through p, d3 and d4 the ends of p relative to the line through q; two segments
    // cross when each has its ends on opposite sides of the other.
    const double rx = p2.lonDeg - p1.lonDeg, ry = p2.latDeg - p1.latDeg;
    const double sx = q2.lonDeg - q1.lonDeg, sy = q2.latDeg - q1.latDeg;
    const double d1 = Cross(rx, ry, q1.lonDeg - p1.lonDeg, q1.latDeg - p1.latDeg);
    const double d2 = Cross(rx, ry, q2.lonDeg - p1.lonDeg, q2.latDeg - p1.latDeg);
    const double d3 = Cross(sx, sy, p1.lonDeg - q1.lonDeg, p1.latDeg - q1.latDeg);
    const double d4 = Cross(sx, sy, p2.lonDeg - q1.lonDeg, p2.latDeg - q1.latDeg);
    // Touching counts: the caller only looks closer.
    return (d1 <= 0.0) != (d2 < 0.0) && (d3 <= 0.0) != (d4 < 0.0);
}

// The flight's path from a to b crosses an edge of the ring.
bool PathCrossesRing(const std::vector<LatLonDeg>& ring, LatLonDeg a, LatLonDeg b) {
    // The path's end is brought near its start first, so a step from 179 to -179 is tested as 179
    // to 181 and not as a line across the whole map. Both ends are then shifted together to meet a
    // ring that was unwrapped in either direction.
    b.lonDeg = Unwrapped(a.lonDeg, b.lonDeg);
    for (double shift : {0.0, 360.0, -360.0}) {
        const LatLonDeg p{a.latDeg, a.lonDeg + shift}, q{b.latDeg, b.lonDeg + shift};
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            if (SegmentsMeet(p, q, ring[j], ring[i]))
                return true;
        }
    }
    return false;
}

std::string Number(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// The sign becomes a letter, so -12.5 and 130.25 read "12.500S 130.250E"; zero counts as north and
// east.
std::string PlaceText(double latDeg, double lonDeg) {
    return Number(std::fabs(latDeg), 3) + (latDeg < 0.0 ? "S " : "N ") +
           Number(std::fabs(lonDeg), 3) + (lonDeg < 0.0 ? "W" : "E");
}

std::string NmText(double nm) {
    return nm == std::floor(nm) ? Number(nm, 0) : Number(nm, 1);
}

// Minutes of the day as four digits: 90 gives 0130, and 1440, the end of a day, gives 2400. The
// buffer is small, so CheckInterferenceArea clamps a bad value before it asks for the text.
std::string HhMm(int32_t minutes) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d%02d", minutes / 60, minutes % 60);
    return buffer;
}

// One pass's legs as the prediction flies them.
struct PassLeg {
    // Each leg starts exactly at its waypoint, at the second when the whole-second durations of
    // the legs before it have run out.
    GeoPosition start;
    float lengthM;
    float courseRad;
    int64_t startS;     // seconds after the departure
    int64_t durationS;  // whole seconds, as the prediction's clock advances
};

// An area as it is tested along a pass.
struct PreparedArea {
    // Points into the caller's array of areas, which must outlive the prepared record.
    const InterferenceArea* area;
    int32_t index;
    double radiusM;                // circle at the level
    std::vector<LatLonDeg> ring;   // polygon, unwrapped
    // A quick test against this circle saves the exact one. It may be larger than the area but
    // must not be smaller, or a stay could be skipped.
    double reachLatDeg, reachLonDeg, reachM;  // a circle holding the whole area
};

class PassAreaTester {
public:
    PassAreaTester(const DateTime& departure, float speedMps)
        : m_departure(departure), m_speedMps(speedMps) {}

    // Flies s seconds along the leg from its start. The distance is capped at the leg's length, so
    // a second past the end stays at the end instead of overshooting along the course. At second 0
    // the start is returned without solving for a destination.
    LatLonDeg PositionAt(const PassLeg& leg, int64_t s) const {
        GeoPosition p = leg.start;
        if (s > 0) {
            float distanceM = static_cast<float>(double(s) * m_speedMps);
            if (distanceM >= leg.lengthM)
                distanceM = leg.lengthM;
            p = DestinationPoint(leg.start, distanceM, leg.courseRad);
        }
        return LatLonDeg{p.latRad * kDegreesPerRadian, p.lonRad * kDegreesPerRadian};
    }

    bool Inside(const PreparedArea& a, const PassLeg& leg, int64_t s) const {
        return Inside(a, leg, s, PositionAt(leg, s));
    }

    // The same, with the position at second s already known.
    bool Inside(const PreparedArea& a, const PassLeg& leg, int64_t s, const LatLonDeg& p) const {
        // The time is tested before the place because it is the cheaper question. Because both are
        // part of the answer, a period that begins or ends while the flight is within the outline
        // is an entry or exit like one made by crossing the edge.
        if (!InForceAt(*a.area, AddSeconds(m_departure, leg.startS + s)))
            return false;
        if (a.area->shape == AreaShape::Circle)
            return CircleHolds(a.area->centreLatDeg, a.area->centreLonDeg, a.radiusM, p.latDeg,
                               p.lonDeg);
        return PolygonHolds(a.ring, p.latDeg, p.lonDeg);
    }

    // Whether the flight may enter or leave the area between seconds a and b of the leg
    // with the same answer at both ends.
    bool MaySwitch(const PreparedArea& area, int64_t a, int64_t b, const LatLonDeg& pa,
                   const LatLonDeg& pb, bool inside) const {
        // A polygon may be clipped at a corner, or left and re-entered across a notch, between two
        // ends that agree; both cases show as the path crossing the ring.
        if (area.area->shape == AreaShape::Polygon)
            return PathCrossesRing(area.ring, pa, pb);
        if (inside)
            return false;  // a great circle leaves a circle once
        // Outside a circle at both ends, the flight can have touched it only if the gap at a is no
        // more than the ground covered in the step. The distance used is a lower bound, so the
        // error is towards looking closer. As Refine halves the step this limit shrinks and the
        // search soon stops.
        const double stepM = double(b - a) * m_speedMps + 1.0;
        const double da = LeastDistanceM(area.area->centreLatDeg, area.area->centreLonDeg,
                                         pa.latDeg, pa.lonDeg);
        return da - area.radiusM <= stepM;
    }

    // Seconds of the leg at which the answer changes, between a and b.
    // pa and pb: the positions at a and b.
    void Refine(const PreparedArea& area, const PassLeg& leg, int64_t a, int64_t b, bool ina,
                bool inb, const LatLonDeg& pa, const LatLonDeg& pb,
                std::vector<std::pair<int64_t, bool>>* switches) const {
        // One second is the finest resolution: the switch is given to b, the first second with the
        // new answer. Between out at 0 and in at 30 with the entry at 17, the middles tried are
        // 15, 22, 18, 16 and 17, and 17 is recorded.
        if (b - a <= 1) {
            if (ina != inb)
                switches->emplace_back(leg.startS + b, inb);
            return;
        }
        // Ends that differ are divided without asking, since a change is certain; ends that agree
        // are divided only while a brief visit or absence is possible between them.
        if (ina == inb && !MaySwitch(area, a, b, pa, pb, ina))
            return;
        const int64_t mid = a + (b - a) / 2;
        const LatLonDeg pm = PositionAt(leg, mid);
        const bool inm = Inside(area, leg, mid, pm);
        // The earlier half goes first, so switches are appended in time order, which the pairing
        // of entries and exits in CrossAreas relies on. The known positions are handed down to
        // spare solving for them again.
        Refine(area, leg, a, mid, ina, inm, pa, pm, switches);
        Refine(area, leg, mid, b, inm, inb, pm, pb, switches);
    }

    // Seconds from second a of the leg during which the flight cannot reach the area: its
    // distance to the area's reach, over the ground covered in a second (with a margin for the
    // leg's own arithmetic), less a second.
    int64_t SecondsClearOf(const PreparedArea& area, const LatLonDeg& p) const {
        // At 250 m/s a gap of 100 km gives 100000 / 253.5, cut to 394, less one: 393 seconds. The
        // gap uses the lower bound of the distance, so the answer errs on the short side. For a
        // very small gap the result can be -1, which the caller treats like 0 because it acts only
        // on values above the coarse step.
        const double gapM =
            LeastDistanceM(area.reachLatDeg, area.reachLonDeg, p.latDeg, p.lonDeg) - area.reachM;
        if (!(gapM > 0.0))
            return 0;
        return int64_t(gapM / (m_speedMps * 1.01 + 1.0)) - 1;
    }

    // The leg cannot come near the area: its start is farther from the area's reach than the
    // leg is long.
    bool LegFarFrom(const PreparedArea& area, const PassLeg& leg) const {
        // Going straight at the area is the worst case, so if the leg's whole length does not
        // bridge the distance, no point of the leg does. The extra 1000 m allows for rounding in
        // the leg's float length.
        const double d = LeastDistanceM(area.reachLatDeg, area.reachLonDeg,
                                        leg.start.latRad * kDegreesPerRadian,
                                        leg.start.lonRad * kDegreesPerRadian);
        return d > area.reachM + double(leg.lengthM) + 1000.0;
    }

private:
    DateTime m_departure;
    double m_speedMps;
};

// The legs of a pass and its clock, as the prediction flies them.
std::vector<PassLeg> PassLegs(const RouteWaypoint* waypoints, int32_t count, float speedMps) {
    std::vector<PassLeg> legs;
    // The negated comparison refuses a NaN speed as well as zero and negative ones. Callers read
    // the empty list as a pass that cannot be flown.
    if (!waypoints || count < 2 || !(speedMps > 0.0f))
        return legs;
    count = std::min(count, kRouteCapacity);
    GeoPosition legStart{double(waypoints[0].latDeg) / double(kDegreesPerRadianF),
                         double(waypoints[0].lonDeg) / double(kDegreesPerRadianF)};
    int64_t clockS = 0;
    for (int32_t j = 1; j < count; ++j) {
        const GeoPosition legEnd{double(waypoints[j].latDeg) / double(kDegreesPerRadianF),
                                 double(waypoints[j].lonDeg) / double(kDegreesPerRadianF)};
        PassLeg leg{legStart, 0.0f, 0.0f, clockS, 0};
        ComputeLeg(legStart, legEnd, &leg.lengthM, &leg.courseRad);
        // The fraction of a second is dropped: 100 km at 240 m/s takes 416 s, not 416.67. The next
        // leg still begins at its waypoint, so the position may jump by less than a second's
        // flight where two legs meet.
        leg.durationS = int64_t(double(leg.lengthM) / double(speedMps));
        legs.push_back(leg);
        clockS += leg.durationS;
        legStart = legEnd;
    }
    return legs;
}

}  // namespace

// Gives the first reason found for refusing the area, or an empty string when it can be used. The
// order matters in places: the dates are known to exist before their difference is taken.
std::string CheckInterferenceArea(const InterferenceArea& area) {
    if (area.shape == AreaShape::Circle) {
        if (!LatLonValid(area.centreLatDeg, area.centreLonDeg))
            return "the centre " + Number(area.centreLatDeg, 4) + ", " +
                   Number(area.centreLonDeg, 4) + " is not a place on the earth";
        if (area.radii.empty())
            return "it gives no radius";
        if (area.radii.size() > kMaxAreaRadii)
            return "it gives " + std::to_string(area.radii.size()) + " radii, more than " +
                   std::to_string(kMaxAreaRadii);
        for (const RadiusAtAltitude& r : area.radii) {
            // The radius must be above 0, as a circle of no size holds no route; the finite test
            // comes first because NaN would pass both comparisons.
            if (!Finite(r.radiusNm) || r.radiusNm <= 0.0 || r.radiusNm > kMaxAreaRadiusNm)
                return "the radius " + NmText(r.radiusNm) + " NM is not above 0 and at most " +
                       NmText(kMaxAreaRadiusNm) + " NM";
            if (!Finite(r.altitudeFt) || r.altitudeFt < -2000.0 || r.altitudeFt > 100000.0)
                return "the altitude " + Number(r.altitudeFt, 0) + " ft is not a level";
        }
    } else {
        if (area.vertices.size() < 3)
            return "a polygon needs 3 points or more, it has " +
                   std::to_string(area.vertices.size());
        if (area.vertices.size() > kMaxAreaVertices)
            return "the polygon has " + std::to_string(area.vertices.size()) +
                   " points, more than " + std::to_string(kMaxAreaVertices);
        for (const LatLonDeg& v : area.vertices) {
            if (!LatLonValid(v.latDeg, v.lonDeg))
                return "the point " + Number(v.latDeg, 4) + ", " + Number(v.lonDeg, 4) +
                       " is not a place on the earth";
        }
    }
    // The upper level may be infinite, meaning no limit, so it is tested for NaN alone, while the
    // lower one must be finite. Equal levels are refused.
    if (!Finite(area.lowerFt) || area.lowerFt < 0.0 || std::isnan(area.upperFt) ||
        !(area.upperFt > area.lowerFt))
        return "the levels " + LevelText(area.lowerFt) + " to " + LevelText(area.upperFt) +
               " do not make a band";
    if (!area.start.IsValid() || !area.end.IsValid())
        return "it has no start and end that exist";
    if (SecondsBetween(area.start, area.end) <= 0)
        return "the end (" + FormatIsoUtc(area.end) + ") is not after the start (" +
               FormatIsoUtc(area.start) + ")";
    if (area.daily.size() > kMaxDailyPeriods)
        return "its schedule has more than " + std::to_string(kMaxDailyPeriods) + " periods";
    for (const DailyPeriod& p : area.daily) {
        // A start later than the end is allowed and runs past midnight. Equal ends are refused
        // because InForceAt would read them as the whole day. An end of 1440 is midnight at the
        // close of the day; a start must be earlier than that.
        if (p.startMin < 0 || p.startMin >= 1440 || p.endMin < 0 || p.endMin > 1440 ||
            p.startMin == p.endMin)
            return "the daily period " + HhMm(std::clamp(p.startMin, 0, 1440)) + "-" +
                   HhMm(std::clamp(p.endMin, 0, 1440)) + " is not a span of the day";
    }
    return "";
}

double RadiusAtAltitudeNm(const InterferenceArea& area, double altitudeFt) {
    if (area.radii.empty())
        return 0.0;
    // Sorts a copy, because the radii may come in any order and the area is const. The sort is
    // stable, so of two radii given for one altitude the first listed is the one used.
    std::vector<RadiusAtAltitude> radii = area.radii;
    std::stable_sort(radii.begin(), radii.end(),
                     [](const auto& a, const auto& b) { return a.altitudeFt < b.altitudeFt; });
    if (altitudeFt <= radii.front().altitudeFt)
        return radii.front().radiusNm;
    for (size_t i = 1; i < radii.size(); ++i) {
        if (altitudeFt <= radii[i].altitudeFt) {
            if (altitudeFt == radii[i].altitudeFt)
                return radii[i].radiusNm;
            // Between two given altitudes the larger radius counts, without interpolation, so the
            // area is not understated. With 50 NM at 5000 ft and 120 NM at 10000 ft, a flight at
            // 7000 ft is tested against 120 NM.
            return std::max(radii[i - 1].radiusNm, radii[i].radiusNm);
        }
    }
    // Above the highest altitude given its radius goes on applying, just as the lowest one applies
    // below.
    return radii.back().radiusNm;
}

// Both limits belong to the band, so a flight level with the top or bottom is covered.
bool CoversLevel(const InterferenceArea& area, double altitudeFt) {
    return altitudeFt >= area.lowerFt && altitudeFt <= area.upperFt;
}

bool InForceAt(const InterferenceArea& area, const DateTime& t) {
    // The start second is in force and the end second is not, so of two areas that follow each
    // other directly only one holds at the change.
    if (SecondsBetween(area.start, t) < 0 || SecondsBetween(t, area.end) <= 0)
        return false;
    if (area.daily.empty())
        return true;
    // The daily periods repeat on the clock of t itself, within the overall start and end tested
    // above.
    const int32_t s = t.GetHour() * 3600 + t.GetMinute() * 60 + t.GetSecond();
    for (const DailyPeriod& p : area.daily) {
        const int32_t from = p.startMin * 60, to = p.endMin * 60;
        // A period of 2200-0200 gives from = 79200 and to = 7200; 01:00, second 3600, passes by s
        // < to. An end of 1440 becomes 86400, above any second of the day, so the period runs to
        // midnight.
        if (from < to ? (s >= from && s < to) : (s >= from || s < to))
            return true;
    }
    return false;
}

// Tests place and level without regard to time; InForceAt answers for the time.
bool HoldsPoint(const InterferenceArea& area, double latDeg, double lonDeg, double altitudeFt) {
    if (!CoversLevel(area, altitudeFt))
        return false;
    if (area.shape == AreaShape::Circle)
        return CircleHolds(area.centreLatDeg, area.centreLonDeg,
                           RadiusAtAltitudeNm(area, altitudeFt) * kMetresPerNm, latDeg, lonDeg);
    return area.vertices.size() >= 3 && PolygonHolds(UnwrappedRing(area.vertices), latDeg, lonDeg);
}

std::vector<AreaCrossing> CrossAreas(const RouteWaypoint* waypoints, int32_t count,
                                     const DateTime& departure, float speedKt, double altitudeFt,
                                     const InterferenceArea* areas, int32_t areaCount) {
    std::vector<AreaCrossing> crossings;
    // Worked out in float because PassLegs takes the speed as a float; the tester gets the same
    // value, so its positions and the legs' durations agree.
    const float speedMps = static_cast<float>(double(speedKt) * double(kKnotsToMps));
    if (!waypoints || count < 2 || !areas || areaCount <= 0 || !(speedMps > 0.0f))
        return crossings;
    // Capped here as well as in PassLegs because waypoints[count - 1] is read below as the arrival
    // and has to be the end of the last leg built.
    count = std::min(count, kRouteCapacity);
    const std::vector<PassLeg> legs = PassLegs(waypoints, count, speedMps);
    const int64_t arrivalS = legs.back().startS + legs.back().durationS;
    const DateTime arrival = AddSeconds(departure, arrivalS);
    PassAreaTester tester(departure, speedMps);

    for (int32_t i = 0; i < std::min<int32_t>(areaCount, int32_t(kMaxInterferenceAreas)); ++i) {
        const InterferenceArea& area = areas[i];
        // A refused or uncovered area is passed over without renumbering, so AreaCrossing::area
        // remains an index into the caller's list.
        if (!CheckInterferenceArea(area).empty() || !CoversLevel(area, altitudeFt))
            continue;
        if (SecondsBetween(area.start, arrival) < 0 || SecondsBetween(departure, area.end) <= 0)
            continue;  // not in force while the flight is in the air
        PreparedArea prepared{&area, i, 0.0, {}, 0.0, 0.0, 0.0};
        if (area.shape == AreaShape::Circle) {
            prepared.radiusM = RadiusAtAltitudeNm(area, altitudeFt) * kMetresPerNm;
            prepared.reachLatDeg = area.centreLatDeg;
            prepared.reachLonDeg = area.centreLonDeg;
            prepared.reachM = prepared.radiusM;
        } else {
            prepared.ring = UnwrappedRing(area.vertices);
            // About the middle of the vertices' box, so that the reach is as small as it can be.
            double minLat = 90.0, maxLat = -90.0, minLon = 1e9, maxLon = -1e9;
            for (const LatLonDeg& v : prepared.ring) {
                minLat = std::min(minLat, v.latDeg), maxLat = std::max(maxLat, v.latDeg);
                minLon = std::min(minLon, v.lonDeg), maxLon = std::max(maxLon, v.lonDeg);
            }
            prepared.reachLatDeg = (minLat + maxLat) / 2.0;
            // The middle of an unwrapped ring can lie beyond 180 degrees; remainder brings 190
            // back to -170.
            prepared.reachLonDeg = std::remainder((minLon + maxLon) / 2.0, 360.0);
            for (const LatLonDeg& v : area.vertices)
                prepared.reachM = std::max(
                    prepared.reachM, GeodesicDistanceM(prepared.reachLatDeg, prepared.reachLonDeg,
                                                       v.latDeg, v.lonDeg));
            // An edge straight in latitude and longitude may bow out past its ends.
            prepared.reachM = prepared.reachM * 1.1 + 10000.0;
        }
        // The seconds after departure at which the flight goes in (true) or out (false).
        std::vector<std::pair<int64_t, bool>> switches;
        // The answer at the end of the leg before, carried from leg to leg so that a stay which
        // spans a waypoint remains one stay.
        bool inside = false;
        bool first = true;
        for (const PassLeg& leg : legs) {
            if (tester.LegFarFrom(prepared, leg)) {
                // The flight was inside at the end of the leg before and this whole leg is clear,
                // so the exit is dated to the waypoint.
                if (inside)
                    switches.emplace_back(leg.startS, false);
                inside = false;
                first = false;
                continue;
            }
            LatLonDeg pa = tester.PositionAt(leg, 0);
            const bool atStart = tester.Inside(prepared, leg, 0, pa);
            // On the first leg only an inside start is an event. Later the start is compared with
            // the end of the leg before, which catches a change across the small jump in position
            // at a waypoint.
            if (first ? atStart : atStart != inside)
                switches.emplace_back(leg.startS, atStart);
            first = false;
            bool previous = atStart;
            for (int64_t a = 0; a < leg.durationS;) {
                // Outside and far from the area: no second before the flight has covered the
                // distance to it can be inside, so the look jumps there.
                int64_t b = std::min(a + kCoarseStepS, leg.durationS);
                // The jump is taken only while outside. When the flight is outside merely because
                // the area is not in force, it may already be within reach; SecondsClearOf then
                // gives 0 and the coarse step stays, so the start of a period is not jumped over.
                if (!previous) {
                    const int64_t clearS = tester.SecondsClearOf(prepared, pa);
                    if (clearS > kCoarseStepS)
                        b = std::min(a + clearS, leg.durationS);
                }
                const LatLonDeg pb = tester.PositionAt(leg, b);
                const bool next = tester.Inside(prepared, leg, b, pb);
                // A long jump that ends outside was shown to be clear, so there is nothing to
                // refine. One that ends inside is searched all the same, which keeps the entry
                // from being lost.
                if (b - a <= kCoarseStepS || next)
                    tester.Refine(prepared, leg, a, b, previous, next, pa, pb, &switches);
                previous = next;
                pa = pb;
                a = b;
            }
            inside = previous;
        }
        // Entries and exits in turn; a stay still open at the arrival ends there.
        std::optional<std::pair<int64_t, LatLonDeg>> open;
        auto positionAt = [&](int64_t s) {
            // Searched from the last leg back, so a second shared by two legs belongs to the later
            // one and gives the waypoint itself.
            for (size_t k = legs.size(); k-- > 0;) {
                if (s >= legs[k].startS)
                    return tester.PositionAt(legs[k], s - legs[k].startS);
            }
            return tester.PositionAt(legs.front(), 0);
        };
        auto close = [&](int64_t s, bool atArrival) {
            AreaCrossing c;
            c.area = i;
            c.enter = AddSeconds(departure, open->first);
            c.leave = AddSeconds(departure, s);
            c.enterLatDeg = open->second.latDeg;
            c.enterLonDeg = open->second.lonDeg;
            // At the arrival the last waypoint is given, because the final leg's dropped fraction
            // of a second would leave a computed position a little short of it.
            const LatLonDeg out = atArrival ? LatLonDeg{waypoints[count - 1].latDeg,
                                                        waypoints[count - 1].lonDeg}
                                            : positionAt(s);
            c.leaveLatDeg = out.latDeg;
            c.leaveLonDeg = out.lonDeg;
            c.seconds = s - open->first;
            c.speedKt = speedKt;
            c.endsAtArrival = atArrival;
            crossings.push_back(c);
            open.reset();
        };
        // A second entry while a stay is open, or an exit with none open, changes nothing, so
        // stays of one area do not overlap.
        for (const auto& [s, in] : switches) {
            if (in && !open)
                open = std::make_pair(s, positionAt(s));
            else if (!in && open)
                close(s, false);
        }
        // An entry found exactly at the arrival second gives a stay of 0 seconds, which is still
        // reported.
        if (open)
            close(arrivalS, true);
    }
    // The stays were gathered area by area; this puts them in order of entry. Stays that begin in
    // the same second keep the order of the areas.
    std::stable_sort(crossings.begin(), crossings.end(), [](const auto& a, const auto& b) {
        return SecondsBetween(b.enter, a.enter) < 0;
    });
    return crossings;
}

// Marks the area as crossed and keeps the stay if it is the longest so far; true means it was
// kept. The first stay counts even at 0 seconds, and an equal later one does not replace it. The
// area number must fit the bitset, as set throws when it does not.
bool NoteStay(InterferenceExposure* exposure, const AreaCrossing& stay) {
    exposure->areasCrossed.set(size_t(stay.area));
    if (exposure->exposed && stay.seconds <= exposure->longest.seconds)
        return false;
    exposure->exposed = true;
    exposure->longest = stay;
    return true;
}

// Merges another run's exposure; true when its longest stay became the overall one. Both must have
// been built from the same list of areas, because they are joined by index.
bool JoinExposure(InterferenceExposure* all, const InterferenceExposure& run) {
    all->areasCrossed |= run.areasCrossed;
    return run.exposed && NoteStay(all, run.longest);
}

std::string InterferenceVerdictLine(const std::vector<InterferenceArea>& areas,
                                    const InterferenceExposure& exposure) {
    if (!exposure.exposed)
        return "GNSS interference: the route crosses none of the announced areas (" +
               std::to_string(areas.size()) + " known)";
    const size_t crossed = exposure.areasCrossed.count();
    const int32_t longest = exposure.longest.area;
    // The exposure holds an index, not a copy of the area, so the list must be the one the run
    // tested. An index outside it leaves the label empty.
    const std::string label =
        longest >= 0 && size_t(longest) < areas.size() ? areas[size_t(longest)].label : "";
    // Rounded up: a stay of 22 min 5 s is not one under 23 min.
    const int64_t minutes = (exposure.longest.seconds + 59) / 60;
    return "GNSS interference: the route crosses " + std::to_string(crossed) +
           " announced area" + (crossed == 1 ? "" : "s") + ", longest " +
           std::to_string(minutes) + " min (" + label + ")";
}

std::vector<LatLonDeg> AreaOutline(const InterferenceArea& area, double altitudeFt,
                                   int32_t points) {
    std::vector<LatLonDeg> outline;
    if (area.shape == AreaShape::Polygon) {
        outline = area.vertices;
    } else {
        const double radiusM = RadiusAtAltitudeNm(area, altitudeFt) * kMetresPerNm;
        const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
        // The point count is held between 8 and 720, so a zero or negative request still gives a
        // closed figure and the division below has a divisor.
        const int32_t n = std::clamp(points, 8, 720);
        for (int32_t i = 0; i < n; ++i) {
            double lat = 0.0, lon = 0.0;
            wgs84.Direct(area.centreLatDeg, area.centreLonDeg, 360.0 * i / n, radiusM, lat, lon);
            outline.push_back(LatLonDeg{lat, lon});
        }
    }
    // The first point is repeated to close the line, so a circle asked for with 8 points returns
    // 9. A polygon's longitudes are passed on as given, not unwrapped.
    if (!outline.empty())
        outline.push_back(outline.front());
    return outline;
}

bool InForceBetween(const InterferenceArea& area, const DateTime& from, const DateTime& to) {
    // Each period lasts a minute or more: a look every 30 s finds one.
    const int64_t span = SecondsBetween(from, to);
    // A span that runs backwards holds no time and gives false; a span of 0 seconds is one look at
    // that moment.
    if (span < 0)
        return false;
    if (SecondsBetween(area.start, to) < 0 || SecondsBetween(from, area.end) <= 0)
        return false;
    if (area.daily.empty())
        return true;
    // The last look falls exactly on the end: a span of 70 seconds is looked at after 0, 30, 60
    // and 70.
    for (int64_t s = 0;; s = std::min(s + kCoarseStepS, span)) {
        if (InForceAt(area, AddSeconds(from, s)))
            return true;
        if (s == span)
            return false;
    }
}

// Adds up the same whole-second legs as CrossAreas, so its arrival agrees with the end of a stay
// still open there. A pass that cannot be flown gives back the departure.
DateTime PassArrival(const RouteWaypoint* waypoints, int32_t count, const DateTime& departure,
                     float speedKt) {
    const float speedMps = static_cast<float>(double(speedKt) * double(kKnotsToMps));
    const std::vector<PassLeg> legs = PassLegs(waypoints, count, speedMps);
    return legs.empty() ? departure
                        : AddSeconds(departure, legs.back().startS + legs.back().durationS);
}

// Gives false before the departure, after the arrival or when there are no legs, and leaves
// position untouched then.
bool PassPositionAt(const RouteWaypoint* waypoints, int32_t count, const DateTime& departure,
                    float speedKt, const DateTime& at, LatLonDeg* position) {
    const float speedMps = static_cast<float>(double(speedKt) * double(kKnotsToMps));
    const std::vector<PassLeg> legs = PassLegs(waypoints, count, speedMps);
    const int64_t s = SecondsBetween(departure, at);
    if (legs.empty() || s < 0)
        return false;
    const PassAreaTester pass(departure, speedMps);
    for (const PassLeg& leg : legs) {
        // A leg's end second belongs to the next leg, so a leg that lasts 0 seconds is passed
        // over.
        if (s < leg.startS + leg.durationS) {
            *position = pass.PositionAt(leg, s - leg.startS);
            return true;
        }
    }
    if (s > legs.back().startS + legs.back().durationS)
        return false;
    // Reached only at the exact arrival second, which the strict comparison above leaves out of
    // the last leg. The count is capped as in PassLegs to pick the waypoint that leg ends at.
    const RouteWaypoint& last = waypoints[std::min(count, kRouteCapacity) - 1];
    *position = LatLonDeg{double(last.latDeg), double(last.lonDeg)};
    return true;
}

std::vector<AreaOnMap> AreasOnMap(const std::vector<InterferenceArea>& areas, double altitudeFt,
                                  const DateTime& from, const DateTime& to) {
    std::vector<AreaOnMap> shown;
    for (const InterferenceArea& a : areas) {
        // Refused areas are dropped, so positions in the result need not match those in the input.
        // An area that is valid but does not cover the level, or is not in force in the span, is
        // still listed with its flag false.
        if (!CheckInterferenceArea(a).empty())
            continue;
        shown.push_back(AreaOnMap{a.label, AreaOutline(a, altitudeFt),
                                  CoversLevel(a, altitudeFt) && InForceBetween(a, from, to)});
    }
    return shown;
}

std::string LevelText(double altitudeFt) {
    if (std::isinf(altitudeFt))
        return "UNL";
    if (altitudeFt == 0.0)
        return "SFC";
    // From 18000 ft up, whole hundreds are written as flight levels: 35000 gives FL350, while
    // 18050 and 12000 stay in feet.
    if (altitudeFt >= 18000.0 && std::fmod(altitudeFt, 100.0) == 0.0) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "FL%03d", int(altitudeFt / 100.0));
        return buffer;
    }
    return Number(altitudeFt, 0) + " ft";
}

// Reads FL350, F350, 35000FT or a bare number, which means feet, in either letter case. The output
// is written only on success.
bool ParseFlightLevel(const std::string& text, double* altitudeFt) {
    std::string t;
    for (char c : text)
        t += char(std::toupper(static_cast<unsigned char>(c)));
    double scale = 1.0;
    size_t from = 0, to = t.size();
    // FL has to be tried before F, or the L of FL350 would be taken for a bad digit.
    if (t.rfind("FL", 0) == 0) {
        from = 2;
        scale = 100.0;
    } else if (t.rfind("F", 0) == 0) {
        from = 1;
        scale = 100.0;
    } else if (t.size() > 2 && t.compare(t.size() - 2, 2, "FT") == 0) {
        to = t.size() - 2;
    }
    // Refuses an empty number and more than six digits. Signs, blanks and decimal points then fail
    // the digit test.
    if (from >= to || to - from > 6)
        return false;
    double value = 0.0;
    for (size_t i = from; i < to; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        value = value * 10.0 + (t[i] - '0');
    }
    value *= scale;
    // The limit applies after scaling, so FL600 is accepted and FL601 is not.
    if (value > 60000.0)
        return false;
    *altitudeFt = value;
    return true;
}

std::string DescribeInterferenceArea(const InterferenceArea& area) {
    std::string text;
    if (area.shape == AreaShape::Circle) {
        text = "circle of ";
        std::vector<RadiusAtAltitude> radii = area.radii;
        // Highest altitude first, because RadiusAtAltitudeNm lets the highest radius apply upward
        // without limit and the text can then say "and above" on the first entry. With a single
        // radius the altitude is left out, as that radius holds at any level.
        std::stable_sort(radii.begin(), radii.end(),
                         [](const auto& a, const auto& b) { return a.altitudeFt > b.altitudeFt; });
        for (size_t i = 0; i < radii.size(); ++i) {
            text += (i ? ", " : "") + NmText(radii[i].radiusNm) + " NM";
            if (radii.size() > 1)
                text += " at " + LevelText(radii[i].altitudeFt) +
                        (radii[i].aboveGround ? " AGL" : "") + (i == 0 ? " and above" : "");
        }
        text += " around " + PlaceText(area.centreLatDeg, area.centreLonDeg);
    } else {
        // Reads the first vertex, so a polygon passed here must have at least one.
        text = "polygon of " + std::to_string(area.vertices.size()) + " points from " +
               PlaceText(area.vertices.front().latDeg, area.vertices.front().lonDeg);
    }
    text += ", " + LevelText(area.lowerFt) + " to " + LevelText(area.upperFt) + ", " +
            FormatIsoUtc(area.start) + " to " + FormatIsoUtc(area.end);
    if (!area.daily.empty()) {
        text += ", daily";
        for (const DailyPeriod& p : area.daily)
            text += " " + HhMm(p.startMin) + "-" + HhMm(p.endMin);
    }
    return text;
}

}  // namespace orvane
