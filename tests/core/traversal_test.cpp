#include "core/traversal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/leg.h"
#include "support/scripted_source.h"

namespace orvane {
namespace {

using testing::ScriptedSource;

constexpr double kDeg = M_PI / 180.0;
constexpr float k450KtMps = 231.50002f;  // 450 x 0.51444447 as a float

CalendarDate Date(int y, int m, int d) {
    return CalendarDate{static_cast<uint8_t>(m), static_cast<uint8_t>(d), y};
}
TimeOfDay Time(int h, int m, int s) {
    return TimeOfDay{h, static_cast<uint8_t>(m), static_cast<uint8_t>(s)};
}
int64_t SecondsSince(CalendarDate d0, TimeOfDay t0, CalendarDate d, TimeOfDay t) {
    return int64_t(DateTimeToSeconds(d, t)) - int64_t(DateTimeToSeconds(d0, t0));
}

OutageSpan EmptySpan() {
    OutageSpan s{};
    s.startDate = s.endDate = Date(1900, 1, 1);
    return s;
}

OutageSpan Span(CalendarDate d0, TimeOfDay t0, CalendarDate d1, TimeOfDay t1, float speed) {
    OutageSpan s = EmptySpan();
    s.startDate = d0;
    s.startTime = t0;
    s.endDate = d1;
    s.endTime = t1;
    s.groundSpeedMps = speed;
    return s;
}

// An equatorial route: n legs eastward, each lengthDeg of longitude.
std::vector<GeoPosition> EastRoute(int waypoints, double lengthDeg) {
    std::vector<GeoPosition> route;
    for (int i = 0; i < waypoints; ++i)
        route.push_back({0.0, i * lengthDeg * kDeg});
    return route;
}

const CalendarDate kDay = Date(2026, 8, 17);
const TimeOfDay kNoon = Time(12, 0, 0);

struct Pass {
    OutageSpan fde = EmptySpan();
    OutageSpan gps = EmptySpan();
};

Pass Fly(ScriptedSource& source, const std::vector<GeoPosition>& route, float speed = k450KtMps,
         TimeOfDay time = kNoon) {
    Pass pass;
    TraverseRoute(source, route.data(), static_cast<int32_t>(route.size()), time, kDay, 7315.0f,
                  speed, ReceiverSettings(), &pass.fde, &pass.gps);
    return pass;
}

TEST(AdvanceAlongLeg, The185200MetreLegAt450Knots) {
    const GeoPosition start{0.0, 0.0};
    GeoPosition p;
    CalendarDate d;
    TimeOfDay t;
    struct Case {
        int k;
        int32_t reached;
        int64_t seconds;
    } cases[] = {{0, 0, 0}, {1, 0, 300}, {2, 0, 600}, {3, 1, 799}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(AdvanceAlongLeg(c.k, k450KtMps, start, kDay, kNoon, 185200.0f, float(M_PI / 2),
                                  &p, &d, &t),
                  c.reached);
        EXPECT_EQ(SecondsSince(kDay, kNoon, d, t), c.seconds);
    }
    // The arrival lies at the leg's full length along the course.
    EXPECT_NEAR(p.lonRad * 6378137.0, 185200.0, 2.0);
    EXPECT_EQ(AdvanceAlongLeg(0, k450KtMps, start, kDay, kNoon, 0.0f, 0.0f, &p, &d, &t), 1);
}

TEST(TraverseRoute, TestsEvery300SecondsThenTheArrivalAsTheFinalPoint) {
    ScriptedSource source;
    // About 185200 m along the equator.
    const auto route = EastRoute(2, 185200.0 / 6378137.0 / kDeg);
    Fly(source, route);
    ASSERT_EQ(source.points.size(), 4u);
    const int64_t expected[3] = {0, 300, 600};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SecondsSince(kDay, kNoon, source.points[i].date, source.points[i].time),
                  expected[i]);
    }
    const int64_t arrival = SecondsSince(kDay, kNoon, source.points[3].date, source.points[3].time);
    EXPECT_GE(arrival, 799);
    EXPECT_LE(arrival, 800);
    // The final point is the waypoint itself, not a computed position.
    EXPECT_EQ(source.points[3].position.lonRad, route.back().lonRad);
}

TEST(TraverseRoute, EachLegRestartsItsGridAtItsWaypoint) {
    ScriptedSource source;
    // Two legs of about 450 s each: start, +300, then waypoint 1 at ~450 s, its +300, arrival.
    const double legDeg = 450.0 * k450KtMps / 6378137.0 / kDeg;
    Fly(source, EastRoute(3, legDeg));
    ASSERT_EQ(source.points.size(), 5u);
    std::vector<int64_t> seconds;
    for (const auto& p : source.points)
        seconds.push_back(SecondsSince(kDay, kNoon, p.date, p.time));
    EXPECT_EQ(seconds[1], 300);
    EXPECT_NEAR(seconds[2], 450, 1);
    EXPECT_EQ(seconds[3] - seconds[2], 300);
    EXPECT_NEAR(seconds[4], 900, 1);
}

TEST(TraverseRoute, ShortLegAndRepeatedWaypoint) {
    ScriptedSource source;
    // A leg shorter than one step tests only its start; a zero-length leg is skipped without
    // testing its start; the final point tests the last waypoint.
    std::vector<GeoPosition> route = {{0.0, 0.0}, {0.0, 0.001}, {0.0, 0.001}};
    Fly(source, route);
    ASSERT_EQ(source.points.size(), 2u);
    EXPECT_EQ(source.points[0].position.lonRad, 0.0);
    EXPECT_EQ(source.points[1].position.lonRad, 0.001);

    ScriptedSource none;
    Pass pass = Fly(none, {{0.0, 0.0}});
    EXPECT_TRUE(none.points.empty());
    EXPECT_EQ(pass.fde.groundSpeedMps, 0.0f);
}

TEST(TraverseRoute, OutageRunsFromFirstFailingToFirstPassingPoint) {
    ScriptedSource source;
    source.fdeRule = [](size_t i, const auto&) { return (i == 3 || i == 4) ? 0 : 1; };
    const Pass pass = Fly(source, EastRoute(2, 20.0));
    EXPECT_EQ(pass.fde.startTime.hour, 12);
    EXPECT_EQ(pass.fde.startTime.minute, 15);
    EXPECT_EQ(
        SecondsSince(pass.fde.startDate, pass.fde.startTime, pass.fde.endDate, pass.fde.endTime),
        600);
    EXPECT_EQ(pass.fde.groundSpeedMps, k450KtMps);
    EXPECT_EQ(pass.fde.startPos.lonRad, source.points[3].position.lonRad);
    EXPECT_EQ(pass.gps.groundSpeedMps, 0.0f);  // GPS never failed
}

TEST(TraverseRoute, OnlyTheLastWaypointFailsGivesAZeroLengthOutageThere) {
    ScriptedSource source;
    const auto route = EastRoute(3, 5.0);
    source.gpsRule = [&](size_t, const testing::AskedPoint& p) {
        return p.position.lonRad == route.back().lonRad ? 0 : 1;
    };
    const Pass pass = Fly(source, route);
    const auto& last = source.points.back();
    EXPECT_EQ(pass.gps.startPos.lonRad, route.back().lonRad);
    EXPECT_EQ(DateTimeToSeconds(pass.gps.startDate, pass.gps.startTime),
              DateTimeToSeconds(last.date, last.time));
    EXPECT_EQ(DateTimeToSeconds(pass.gps.endDate, pass.gps.endTime),
              DateTimeToSeconds(last.date, last.time));
    EXPECT_EQ(pass.gps.groundSpeedMps, k450KtMps);
}

TEST(TraverseRoute, OutageOpenAtTheEndClosesAtTheArrival) {
    for (int lastFails : {0, 1}) {
        SCOPED_TRACE(lastFails);
        ScriptedSource source;
        const auto route = EastRoute(2, 3.0);
        source.fdeRule = [&](size_t i, const testing::AskedPoint& p) {
            if (p.position.lonRad == route.back().lonRad)
                return lastFails ? 0 : 1;
            return i >= 2 ? 0 : 1;
        };
        const Pass pass = Fly(source, route);
        const auto& last = source.points.back();
        EXPECT_EQ(SecondsSince(kDay, kNoon, pass.fde.startDate, pass.fde.startTime), 600);
        EXPECT_EQ(DateTimeToSeconds(pass.fde.endDate, pass.fde.endTime),
                  DateTimeToSeconds(last.date, last.time));
    }
}

TEST(TraverseRoute, FdeAndGpsAreTrackedIndependently) {
    ScriptedSource source;
    source.fdeRule = [](size_t i, const auto&) { return (i >= 2 && i <= 6) ? 0 : 1; };
    source.gpsRule = [](size_t i, const auto&) { return (i == 4) ? 0 : 1; };
    const Pass pass = Fly(source, EastRoute(2, 20.0));
    // Point 7 comes from a float distance and falls a second short of 2100 s.
    EXPECT_EQ(SecondsSince(kDay, kNoon, source.points[7].date, source.points[7].time), 2099);
    EXPECT_EQ(
        SecondsSince(pass.fde.startDate, pass.fde.startTime, pass.fde.endDate, pass.fde.endTime),
        1499);
    EXPECT_EQ(
        SecondsSince(pass.gps.startDate, pass.gps.startTime, pass.gps.endDate, pass.gps.endTime),
        300);
    EXPECT_EQ(SecondsSince(kDay, kNoon, pass.gps.startDate, pass.gps.startTime), 1200);
}

TEST(KeepLongestOutage, LongerReplacesTiesKeepTheFirst) {
    const OutageSpan hour = Span(kDay, Time(12, 0, 0), kDay, Time(13, 0, 0), 180.0f);
    const OutageSpan midnight =
        Span(kDay, Time(23, 55, 0), Date(2026, 8, 18), Time(0, 5, 0), 190.0f);
    OutageSpan max = hour;
    KeepLongestOutage(&max, midnight);
    EXPECT_EQ(max.groundSpeedMps, 180.0f);

    OutageSpan tie = Span(kDay, Time(14, 0, 0), kDay, Time(15, 0, 0), 190.0f);
    KeepLongestOutage(&max, tie);
    EXPECT_EQ(max.groundSpeedMps, 180.0f);

    OutageSpan longer = Span(kDay, Time(14, 0, 0), kDay, Time(15, 0, 1), 190.0f);
    KeepLongestOutage(&max, longer);
    EXPECT_EQ(max.groundSpeedMps, 190.0f);

    OutageSpan empty = EmptySpan();
    KeepLongestOutage(&empty, midnight);
    EXPECT_EQ(empty.groundSpeedMps, 190.0f);
}

TEST(KeepLongestOutage, ZeroLengthCountsFiveSecondsOnlyAgainstEmptyOrZero) {
    const OutageSpan zeroA = Span(kDay, Time(12, 0, 0), kDay, Time(12, 0, 0), 180.0f);
    const OutageSpan zeroB = Span(kDay, Time(13, 0, 0), kDay, Time(13, 0, 0), 190.0f);
    OutageSpan max = zeroA;
    KeepLongestOutage(&max, zeroB);
    EXPECT_EQ(max.groundSpeedMps, 190.0f);
    const OutageSpan tenSeconds = Span(kDay, Time(9, 0, 0), kDay, Time(9, 0, 10), 200.0f);
    KeepLongestOutage(&max, tenSeconds);
    EXPECT_EQ(max.groundSpeedMps, 200.0f);
    KeepLongestOutage(&max, zeroA);
    EXPECT_EQ(max.groundSpeedMps, 200.0f);
}

}  // namespace
}  // namespace orvane
