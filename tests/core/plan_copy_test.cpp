// What a result was computed from: the plan copied out of the flight data, the inputs that
// differ from it named, and the note a view shows for results of other inputs.

#include "core/plan_copy.h"

#include <gtest/gtest.h>

#include "core/outage_window.h"

namespace orvane {
namespace {

// The starting stamp for these tests: a test copies it and changes single fields, so whatever
// PlanDifferences then names must come from that change and from nothing else.
PlanStamp Example() {
    PlanStamp s;
    s.routeFile = "/plans/Orvane.dat";
    s.routeSha256 = "aa";
    s.almanacFile = "/plans/ALMANAC.dat";
    s.almanacSha256 = "bb";
    // Bit n stands for PRN n + 1, so this removes PRN 5.
    s.removedPrns = 1u << 4;
    s.outageWindows = "PRN 12 out 2026-08-17T09:00:00Z until further notice (NANU 2026077)\n";
    s.departure = DateTime(2026, 8, 17, 12, 0, 0);
    s.plannedSpeedKt = 450.0f;
    s.maxAllowedOutageMin = 10.0f;
    return s;
}

// Route and almanac have two rows each, because a changed hash or a changed path is enough on its
// own. The result must be a vector of exactly one name, so an input named without cause fails as
// well as one that is missed.
TEST(PlanDifferences, EachInputIsNamedAndNothingElse) {
    struct Case {
        const char* name;
        void (*change)(PlanStamp&);
    } cases[] = {
        {"route", [](PlanStamp& s) { s.routeSha256 = "cc"; }},
        {"route", [](PlanStamp& s) { s.routeFile = "/elsewhere/Orvane.dat"; }},
        {"almanac", [](PlanStamp& s) { s.almanacSha256 = "dd"; }},
        {"almanac", [](PlanStamp& s) { s.almanacFile = "/plans/other.alm"; }},
        {"satellites removed", [](PlanStamp& s) { s.removedPrns |= 1u << 6; }},
        {"outage windows", [](PlanStamp& s) { s.outageWindows.clear(); }},
        {"departure", [](PlanStamp& s) { s.departure = DateTime(2026, 8, 17, 12, 0, 1); }},
        {"planned speed", [](PlanStamp& s) { s.plannedSpeedKt = 450.5f; }},
        {"maximum allowed outage", [](PlanStamp& s) { s.maxAllowedOutageMin = 8.0f; }},
    };
    const PlanStamp base = Example();
    EXPECT_TRUE(PlanDifferences(base, base).empty());
    // Equal stamps must give an empty note, so a view has nothing to show while the results are
    // current.
    EXPECT_EQ(OutOfDateNote(&base, base, "Calculate again."), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanStamp now = base;
        c.change(now);
        EXPECT_EQ(PlanDifferences(base, now), std::vector<std::string>{c.name});
        EXPECT_EQ(
            OutOfDateNote(&base, now, "Calculate again."),
            std::string("Computed for the earlier ") + c.name + " \xE2\x80\x94 Calculate again.");
    }
}

TEST(OutOfDateNote, SeveralInputsInAFixedOrderAndResultsOfAnEarlierSession) {
    const PlanStamp base = Example();
    PlanStamp now = base;
    // The fields are changed in the order speed, route, satellites, but the note must name route,
    // satellites, speed: the order belongs to the comparison and not to the edits.
    now.plannedSpeedKt = 480.0f;
    now.routeSha256 = "ee";
    now.removedPrns = 0;
    EXPECT_EQ(OutOfDateNote(&base, now, "Scan again."),
              "Computed for the earlier route, satellites removed and planned speed \xE2\x80\x94 "
              "Scan again.");
    // Saved results say nothing of the almanac or windows they were computed with.
    EXPECT_EQ(OutOfDateNote(nullptr, base, "Calculate again."),
              "Results of an earlier session: the inputs they were computed from are not "
              "recorded \xE2\x80\x94 Calculate again.");
}

TEST(CopyFlightPlan, TakesTheFlightDataAsItIsAndKeepsItWhenItChanges) {
    g_waypointCount = 2;
    g_waypoints[0] = RouteWaypoint{"AAA", "FIX", 50.0f, -20.0f};
    g_waypoints[1] = RouteWaypoint{"BBB", "FIX", 51.0f, -30.0f};
    for (int prn = 1; prn <= 32; ++prn) {
        // Only PRNs 1 to 30 are listed, which is the mask 0x3FFFFFFF (the low 30 bits) expected in
        // listedPrns below.
        g_satelliteStatus[prn] = SatelliteStatus{1, prn <= 30 ? 1 : 0};
        g_almanac[prn].health = 0;
    }
    g_almanac[3].health = kHealthDeselected;
    g_almanac[31].health = kHealthDeselected;  // not listed: not counted as removed
    g_almanac[8].health = 0x3F;                // unhealthy, not removed
    SetOutageWindows(
        {OutageWindow{12, DateTime(2026, 8, 17, 9, 0, 0), true, {}, false, "NANU 2026077"}});
    g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
    g_flight.groundSpeedKt = 450.0f;
    g_flight.maxAllowedOutageMin = 10.0f;
    g_flight.almanacWeek = 384;

    const PlanCopy copy = CopyFlightPlan("/r.dat", "aa", "/a.alm", "bb");
    EXPECT_EQ(copy.route.size(), 2u);
    // Of the three entries altered above only PRN 3 counts as removed, which is bit 2. PRN 31 is
    // deselected but not listed, and PRN 8 is unhealthy but not deselected.
    EXPECT_EQ(copy.stamp.removedPrns, 1u << 2);
    EXPECT_EQ(copy.listedPrns, 0x3FFFFFFFu);
    EXPECT_EQ(copy.stamp.outageWindows, DescribeOutageWindow(g_outageWindows.front()) + "\n");
    EXPECT_EQ(copy.almanacWeek, 384);

    // The copy is what a worker reads: changing the flight data afterwards changes nothing
    // in it, and the prediction's inputs point into it.
    g_waypoints[1].latDeg = 60.0f;
    g_almanac[5].health = kHealthDeselected;
    SetOutageWindows({});
    // These inputs hold pointers into the copy, so the copy must outlive them.
    const PredictionInputs inputs = copy.Inputs();
    EXPECT_EQ(inputs.waypoints[1].latDeg, 51.0f);
    EXPECT_EQ(inputs.almanac[5].health, 0);
    EXPECT_EQ(inputs.outageCount, 1);
    EXPECT_EQ(inputs.departure, DateTime(2026, 8, 17, 12, 0, 0));
    // The second copy sees PRN 5 deselected and no windows. The moved waypoint is not named,
    // because the same path and hash are passed in and the route is compared by those.
    EXPECT_EQ(PlanDifferences(copy.stamp, CopyFlightPlan("/r.dat", "aa", "/a.alm", "bb").stamp),
              (std::vector<std::string>{"satellites removed", "outage windows"}));
    // The flight data is shared by the whole process, so the route is emptied for tests that run
    // after this one.
    g_waypointCount = 0;
}

}  // namespace
}  // namespace orvane
