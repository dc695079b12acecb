// One pass flown for a closer look: its points are the prediction's, and every waypoint is
// found where the pass reached it, in route order.

#include "core/pass_trace.h"

#include <gtest/gtest.h>

#include "base/calendar.h"
#include "core/outage_window.h"
#include "files/almanac_file.h"
#include "files/route_file.h"
#include "formats/yuma_almanac.h"
#include "support/test_support.h"

namespace orvane {
namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

PointSample At(double latDeg, double lonDeg, int minute) {
    PointSample s{};
    s.position = GeoPosition{latDeg * kRad, lonDeg * kRad};
    s.time = TimeOfDay{uint8_t(minute / 60), uint8_t(minute % 60), 0};
    return s;
}

TEST(WaypointPassings, InRouteOrderAlsoThroughOnePlaceTwice) {
    // Out and back through A: A, B, A again. Points between the waypoints are not on them.
    const std::vector<RouteWaypoint> route = {
        {"A", "FIX", 50.0f, -20.0f}, {"B", "FIX", 50.0f, -21.0f}, {"A2", "FIX", 50.0f, -20.0f}};
    const std::vector<PointSample> points = {At(50.0, -20.0, 0), At(50.0, -20.5, 5),
                                             At(50.0, -21.0, 10), At(50.0, -20.5, 15),
                                             At(50.0, -20.0005, 20)};  // 36 m short of A
    const std::vector<WaypointPassing> passings = WaypointPassings(points, route);
    ASSERT_EQ(passings.size(), 3u);
    EXPECT_EQ(passings[0].ident, "A");
    EXPECT_EQ(passings[0].sample, 0);
    EXPECT_EQ(passings[1].sample, 2);
    EXPECT_EQ(passings[2].ident, "A2");
    EXPECT_EQ(passings[2].sample, 4);
    // A pass that stops short of the last waypoint leaves it out rather than guessing.
    const std::vector<PointSample> shortPass(points.begin(), points.begin() + 3);
    EXPECT_EQ(WaypointPassings(shortPass, route).size(), 2u);
}

TEST(TracePass, IsTheCellsPassWithEveryWaypointOnIt) {
    const std::string text = testing::ReadFileBytes(
        testing::TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"));
    const YumaParseResult parsed = ParseYumaAlmanac(text);
    ASSERT_FALSE(parsed.corrupt);
    PlanCopy plan;
    plan.almanac.resize(33);
    for (AlmanacEntry& e : plan.almanac)
        e.health = kHealthNoRecord;
    for (const YumaRecord& r : parsed.records) {
        plan.almanac[size_t(r.prn)] = r.entry;
        plan.listedPrns |= 1u << (r.prn - 1);
    }
    plan.almanacWeek = parsed.headerWeek;
    plan.gpsWeek = parsed.headerWeek;
    const RouteReadResult route =
        ReadRouteFile(testing::TestDataPath("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt"));
    ASSERT_TRUE(route.ok) << route.error;
    for (const RouteRow& row : route.rows)
        plan.route.push_back(row.waypoint);
    plan.windows = {OutageWindow{7, DateTime(2026, 8, 17, 11, 0, 0), false,
                                 DateTime(2026, 8, 17, 15, 0, 0), false, "NANU 2026042"}};
    plan.outages = ToSatelliteOutages(plan.windows);
    plan.stamp.departure = DateTime(2026, 8, 17, 12, 0, 0);
    plan.stamp.plannedSpeedKt = 450.0f;
    plan.stamp.maxAllowedOutageMin = 10.0f;

    const PassTrace trace = TracePass(plan, DateTime(2026, 8, 17, 12, 0, 0), 470.0f);
    ASSERT_FALSE(trace.points.empty());
    ASSERT_EQ(trace.waypoints.size(), plan.route.size());
    EXPECT_EQ(trace.waypoints.front().sample, 0);
    EXPECT_EQ(size_t(trace.waypoints.back().sample) + 1, trace.points.size());
    for (size_t i = 0; i < plan.route.size(); ++i)
        EXPECT_EQ(trace.waypoints[i].ident, plan.route[i].ident);
    EXPECT_EQ(MakeDateTime(trace.points.front().date, trace.points.front().time),
              DateTime(2026, 8, 17, 12, 0, 0));
    // The window holds over the whole pass: it is named as applied.
    ASSERT_EQ(trace.windowsApplied.size(), 1u);
    EXPECT_EQ(trace.windowsApplied.front().source, "NANU 2026042");
}

}  // namespace
}  // namespace orvane
