// Interference areas on the flight's path: the radius at a level, the schedule, and every stay
// of a pass inside an area found to the second against crossings worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "core/interference_area.h"
#include "core/prediction.h"

namespace orvane {
namespace {

constexpr double kA = 6378137.0;  // WGS-84 equatorial radius (m)
constexpr double kPi = 3.14159265358979323846;

RouteWaypoint Waypoint(const char* ident, float latDeg, float lonDeg) {
    RouteWaypoint w{};
    std::strncpy(w.ident, ident, sizeof w.ident - 1);
    w.latDeg = latDeg;
    w.lonDeg = lonDeg;
    return w;
}

InterferenceArea Circle(double latDeg, double lonDeg, double radiusNm) {
    InterferenceArea a;
    a.id = a.label = "test";
    a.shape = AreaShape::Circle;
    a.centreLatDeg = latDeg;
    a.centreLonDeg = lonDeg;
    a.radii = {RadiusAtAltitude{0.0, false, radiusNm}};
    a.start = DateTime(2026, 12, 16, 0, 0, 0);
    a.end = DateTime(2026, 12, 18, 0, 0, 0);
    return a;
}

// The announced bands of the FAA's interference test GPS 10/155.
InterferenceArea GrowingWithAltitude() {
    InterferenceArea a = Circle(35.355, -116.568, 270);
    a.radii = {{40000, false, 270}, {25000, false, 221}, {10000, false, 148},
               {4000, true, 111},   {50, true, 87}};
    return a;
}

const DateTime kDeparture(2026, 12, 16, 12, 0, 0);

float SpeedMps(float kt) {
    return static_cast<float>(double(kt) * double(kKnotsToMps));
}

TEST(InterferenceRadius, BetweenTwoAnnouncedAltitudesTheLargerRadiusHolds) {
    const InterferenceArea area = GrowingWithAltitude();
    const struct {
        double altitudeFt;
        double radiusNm;
    } cases[] = {
        {60000, 270}, {40000, 270}, {35000, 270}, {25000, 221}, {24000, 221},
        {10000, 148}, {5000, 148},  {4000, 111},  {1000, 111},  {50, 87},     {0, 87},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RadiusAtAltitudeNm(area, c.altitudeFt), c.radiusNm) << c.altitudeFt;
}

TEST(InterferenceSchedule, InForceOnlyInsideItsValidityAndDailyPeriods) {
    InterferenceArea area = Circle(0, 0, 10);
    area.daily = {DailyPeriod{12 * 60, 12 * 60 + 30}, DailyPeriod{23 * 60, 60}};
    const struct {
        DateTime t;
        bool inForce;
    } cases[] = {
        {DateTime(2026, 12, 16, 12, 0, 0), true},   {DateTime(2026, 12, 16, 12, 29, 59), true},
        {DateTime(2026, 12, 16, 12, 30, 0), false}, {DateTime(2026, 12, 16, 11, 59, 59), false},
        {DateTime(2026, 12, 16, 23, 30, 0), true},  {DateTime(2026, 12, 17, 0, 30, 0), true},
        {DateTime(2026, 12, 17, 1, 0, 0), false},   {DateTime(2026, 12, 18, 0, 0, 0), false},
        {DateTime(2026, 12, 15, 23, 30, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InForceAt(area, c.t), c.inForce) << FormatIsoUtc(c.t);
}

TEST(InterferenceCrossing, ACircleOnTheEquatorIsEnteredAndLeftAtTheHandComputedSecond) {
    // Flying east along the equator, the distance to a centre on it is a x the longitude
    // difference, so the edge of a 60 NM circle around 10E lies 111,120 m either side.
    const RouteWaypoint route[] = {Waypoint("A", 0, 0), Waypoint("B", 0, 20)};
    const InterferenceArea area = Circle(0.0, 10.0, 60.0);
    const float speedKt = 480.0f;
    const double v = SpeedMps(speedKt);
    const double centreM = kA * 10.0 * kPi / 180.0;
    // The first second inside, and the first second out again.
    const int64_t enterS = int64_t(std::ceil((centreM - 111120.0) / v));
    const int64_t leaveS = int64_t(std::floor((centreM + 111120.0) / v)) + 1;

    const std::vector<AreaCrossing> stays =
        CrossAreas(route, 2, kDeparture, speedKt, 35000, &area, 1);
    ASSERT_EQ(stays.size(), 1u);
    EXPECT_EQ(SecondsBetween(kDeparture, stays[0].enter), enterS);
    EXPECT_EQ(SecondsBetween(kDeparture, stays[0].leave), leaveS);
    EXPECT_EQ(stays[0].seconds, leaveS - enterS);
    EXPECT_NEAR(stays[0].enterLonDeg, 10.0 - 111120.0 / kA * 180.0 / kPi, 0.01);
    EXPECT_NEAR(stays[0].leaveLonDeg, 10.0 + 111120.0 / kA * 180.0 / kPi, 0.01);
    EXPECT_EQ(stays[0].speedKt, speedKt);
    EXPECT_FALSE(stays[0].endsAtArrival);
}

TEST(PassPosition, OnTheEquatorAtTheSpeedFromTheDepartureToTheArrival) {
    const RouteWaypoint route[] = {Waypoint("A", 0, 0), Waypoint("B", 0, 10), Waypoint("C", 0, 20)};
    const float speedKt = 480.0f;
    const DateTime arrival = PassArrival(route, 3, kDeparture, speedKt);
    LatLonDeg p{};
    ASSERT_TRUE(PassPositionAt(route, 3, kDeparture, speedKt, kDeparture, &p));
    EXPECT_EQ(p.lonDeg, 0.0);
    // An hour out: 480 NM east, as far as the sphere of the legs says.
    ASSERT_TRUE(PassPositionAt(route, 3, kDeparture, speedKt, AddSeconds(kDeparture, 3600), &p));
    EXPECT_NEAR(p.latDeg, 0.0, 1e-5);  // the leg's float course
    EXPECT_NEAR(p.lonDeg, SpeedMps(speedKt) * 3600.0 / kA * 180.0 / kPi, 1e-3);
    ASSERT_TRUE(PassPositionAt(route, 3, kDeparture, speedKt, arrival, &p));
    EXPECT_EQ(p.lonDeg, 20.0);
    EXPECT_FALSE(PassPositionAt(route, 3, kDeparture, speedKt, AddSeconds(kDeparture, -1), &p));
    EXPECT_FALSE(PassPositionAt(route, 3, kDeparture, speedKt, AddSeconds(arrival, 1), &p));
}

TEST(InterferenceCrossing, APolygonAcross180DegreesIsCrossedWhereItsMeridiansLie) {
    // A box from 178E to 178W (across the antimeridian), the route along the equator from
    // 170E to 170W over three legs so that the crossing spans a waypoint.
    const RouteWaypoint route[] = {Waypoint("A", 0, 170), Waypoint("B", 0, 179.5f),
                                   Waypoint("C", 0, -170)};
    InterferenceArea box = Circle(0, 0, 1);
    box.shape = AreaShape::Polygon;
    box.radii.clear();
    box.vertices = {{-1, 178}, {1, 178}, {1, -178}, {-1, -178}};
    const float speedKt = 450.0f;
    const double v = SpeedMps(speedKt);
    const double leg1M = kA * 9.5 * kPi / 180.0;
    const int64_t leg1S = int64_t(float(leg1M) / v);
    const int64_t enterS = int64_t(std::ceil(kA * 8.0 * kPi / 180.0 / v));
    // On the second leg, from 179.5E, to 178W: 3.5 degrees further.
    const int64_t leaveS = leg1S + int64_t(std::floor(kA * 2.5 * kPi / 180.0 / v)) + 1;

    const std::vector<AreaCrossing> stays =
        CrossAreas(route, 3, kDeparture, speedKt, 35000, &box, 1);
    ASSERT_EQ(stays.size(), 1u);
    EXPECT_NEAR(double(SecondsBetween(kDeparture, stays[0].enter)), double(enterS), 1.0);
    EXPECT_NEAR(double(SecondsBetween(kDeparture, stays[0].leave)), double(leaveS), 1.0);
    EXPECT_NEAR(stays[0].enterLonDeg, 178.0, 0.01);
    EXPECT_NEAR(stays[0].leaveLonDeg, -178.0, 0.01);
}

TEST(InterferenceCrossing, ADailyScheduleCutsTheStayToItsPeriod) {
    // The flight is inside the circle from about 12:12 to 13:02; the area is in force daily
    // from 1230 to 1300 only.
    const RouteWaypoint route[] = {Waypoint("A", 0, 0), Waypoint("B", 0, 20)};
    InterferenceArea area = Circle(0.0, 5.0, 200.0);
    area.daily = {DailyPeriod{12 * 60 + 30, 13 * 60}};
    const std::vector<AreaCrossing> stays =
        CrossAreas(route, 2, kDeparture, 480.0f, 35000, &area, 1);
    ASSERT_EQ(stays.size(), 1u);
    EXPECT_EQ(FormatIsoUtc(stays[0].enter), "2026-12-16T12:30:00Z");
    // 5 degrees + 200 NM at 480 kt is past 13:00: the period's end is the exit.
    EXPECT_EQ(FormatIsoUtc(stays[0].leave), "2026-12-16T13:00:00Z");
}

TEST(InterferenceCrossing, AFlightBelowTheAreaOrOutsideItsTimeIsUntouched) {
    const RouteWaypoint route[] = {Waypoint("A", 0, 0), Waypoint("B", 0, 20)};
    InterferenceArea high = Circle(0.0, 10.0, 60.0);
    high.lowerFt = 40000;
    EXPECT_TRUE(CrossAreas(route, 2, kDeparture, 480.0f, 35000, &high, 1).empty());
    EXPECT_EQ(CrossAreas(route, 2, kDeparture, 480.0f, 41000, &high, 1).size(), 1u);

    InterferenceArea later = Circle(0.0, 10.0, 60.0);
    later.start = DateTime(2026, 12, 16, 16, 0, 0);  // the flight lands before 15:00
    EXPECT_TRUE(CrossAreas(route, 2, kDeparture, 480.0f, 35000, &later, 1).empty());

    // Growing with altitude: about 250 NM north of the route, reached at FL350 (270 NM), not
    // at FL200 (221 NM).
    InterferenceArea growing = GrowingWithAltitude();
    growing.centreLatDeg = 250.0 * 1852.0 / 6367449.0 * 180.0 / kPi;
    growing.centreLonDeg = 10.0;
    EXPECT_EQ(CrossAreas(route, 2, kDeparture, 480.0f, 35000, &growing, 1).size(), 1u);
    EXPECT_TRUE(CrossAreas(route, 2, kDeparture, 480.0f, 20000, &growing, 1).empty());
}

TEST(InterferenceCrossing, AStayAtTheArrivalEndsThereAndASmallCircleIsNotMissed) {
    const RouteWaypoint route[] = {Waypoint("A", 0, 0), Waypoint("B", 0, 10)};
    const InterferenceArea atEnd = Circle(0.0, 10.0, 30.0);
    const std::vector<AreaCrossing> stays =
        CrossAreas(route, 2, kDeparture, 480.0f, 35000, &atEnd, 1);
    ASSERT_EQ(stays.size(), 1u);
    EXPECT_TRUE(stays[0].endsAtArrival);
    EXPECT_NEAR(stays[0].leaveLonDeg, 10.0, 1e-6);

    // A circle of 0.5 NM across the route lasts a few seconds, far less than a sampling step.
    const InterferenceArea tiny = Circle(0.0, 4.3, 0.5);
    const std::vector<AreaCrossing> brief =
        CrossAreas(route, 2, kDeparture, 480.0f, 35000, &tiny, 1);
    ASSERT_EQ(brief.size(), 1u);
    EXPECT_NEAR(double(brief[0].seconds), 2 * 926.0 / SpeedMps(480), 1.0);
}

}  // namespace
}  // namespace orvane
