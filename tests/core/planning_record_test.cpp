// The record of a plan's inputs: legs and their running total, removed and unhealthy satellites
// told apart, the windows with their sources; and, printed after the plan changed, the inputs
// of the results with the ones in use now beside them, marked.

#include "core/planning_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/outage_window.h"

namespace orvane {
namespace {

std::string Find(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return line;
    return "";
}

// The line after the first that starts so, or "" when there is none.
std::string After(const std::vector<std::string>& lines, const std::string& start) {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return lines[i + 1];
    return "";
}

PlanCopy ExamplePlan() {
    // One degree of longitude on the equator, then a degree of latitude: 60.1 and 59.7 NM on
    // the WGS-84 ellipsoid.
    PlanCopy plan;
    plan.route = {
        {"AAA", "FIX", 0.0f, 0.0f}, {"BBB", "FIX", 0.0f, 1.0f}, {"CCC", "FIX", 1.0f, 1.0f}};
    plan.almanac.resize(33);
    for (int prn = 1; prn <= 24; ++prn)
        plan.listedPrns |= 1u << (prn - 1);
    plan.almanac[5].health = kHealthDeselected;
    plan.almanac[9].health = 0x3F;
    plan.almanac[30].health = 0x3F;  // not listed: neither
    plan.almanacWeek = 384;          // GPS week 2432, from 2026-08-16T00:00:00Z; toa 0
    plan.windows = {
        OutageWindow{12, DateTime(2026, 8, 17, 9, 0, 0), true, {}, false, "NANU 2026077"}};
    PlanStamp& s = plan.stamp;
    s.routeFile = "/plans/route.dat";
    s.routeSha256 = "cd34";
    s.almanacFile = "/plans/almanac.alm";
    s.almanacSha256 = "ab12";
    s.removedPrns = 1u << 4;
    s.outageWindows = DescribeOutageWindow(plan.windows.front()) + "\n";
    s.departure = DateTime(2026, 8, 17, 10, 0, 0);
    s.plannedSpeedKt = 101.0f;
    s.maxAllowedOutageMin = 10.0f;
    return plan;
}

RecordSources Sources() {
    RecordSources sources;
    sources.madeAt = DateTime(2026, 8, 17, 8, 30, 0);
    sources.programVersion = "9.9";
    return sources;
}

TEST(PlanningRecordLines, LegsSatellitesAndWindows) {
    const PlanCopy plan = ExamplePlan();
    const std::vector<std::string> lines = PlanningRecordLines(plan, Sources(), &plan);

    EXPECT_EQ(Find(lines, "Made "), "Made 2026-08-17T08:30:00Z by Orvane 9.9");
    EXPECT_EQ(Find(lines, "Route file:"), "Route file:   /plans/route.dat");
    EXPECT_NE(Find(lines, "  BBB ").find("60.1        60.1"), std::string::npos)
        << Find(lines, "  BBB ");
    EXPECT_NE(Find(lines, "  CCC ").find("59.7       119.8"), std::string::npos)
        << Find(lines, "  CCC ");
    EXPECT_NE(Find(lines, "  AAA ").find("0.0000 N"), std::string::npos);
    EXPECT_EQ(Find(lines, "  Week "), "  Week 384, 1.4 days old, 24 satellites");
    EXPECT_EQ(Find(lines, "Satellites removed"), "Satellites removed for the whole run: 5");
    EXPECT_EQ(Find(lines, "Unhealthy"), "Unhealthy in the almanac:             9");
    EXPECT_NE(Find(lines, "  PRN 12").find("NANU 2026077"), std::string::npos);
    EXPECT_EQ(Find(lines, "Speeds flown"),
              "Speeds flown:           20, 40, 60, 80, 100, 120, "
              "140, 160, 180, 200 kt");
    EXPECT_EQ(Find(lines, "Results calculated"),
              "Results calculated for departure 2026-08-17T10:00:00Z at a planned 101 kt");
    // The plan now is the results' plan: nothing is marked.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("*", 0) == 0; }));
    EXPECT_EQ(Find(lines, "Lines marked"), "");
}

TEST(PlanningRecordLines, InputsChangedSinceTheResultsFollowTheirsMarked) {
    const PlanCopy computed = ExamplePlan();
    PlanCopy now = computed;
    now.route.push_back({"DDD", "FIX", 2.0f, 1.0f});
    now.stamp.routeSha256 = "ef56";
    now.stamp.removedPrns = (1u << 4) | (1u << 6);
    now.windows.clear();
    now.stamp.outageWindows.clear();
    now.stamp.plannedSpeedKt = 480.0f;
    now.stamp.maxAllowedOutageMin = 8.0f;
    now.stamp.departure = DateTime(2026, 8, 17, 11, 0, 0);
    const std::vector<std::string> lines = PlanningRecordLines(computed, Sources(), &now);

    EXPECT_NE(Find(lines, "Lines marked *"), "");
    // Each input is the results' own, with the one in use now on the next line, marked.
    EXPECT_EQ(Find(lines, "Satellites removed"), "Satellites removed for the whole run: 5");
    EXPECT_EQ(After(lines, "Satellites removed"), "* Now: removed 5, 7");
    EXPECT_EQ(Find(lines, "Maximum allowed outage"), "Maximum allowed outage: 10 min");
    EXPECT_EQ(After(lines, "Maximum allowed outage"), "* Now: 8 min allowed");
    EXPECT_EQ(Find(lines, "Planned ground speed"), "Planned ground speed:   101 kt");
    EXPECT_EQ(After(lines, "Speeds flown"),
              "* Now: planned 480 kt, flown 380, 400, 420, 440, 460, 480, 500, 520, 540, 560, "
              "580 kt");
    EXPECT_EQ(After(lines, "Results calculated"), "* Now: departure 2026-08-17T11:00:00Z");
    EXPECT_EQ(Find(lines, "* Now: route file"), "* Now: route file /plans/route.dat");
    EXPECT_EQ(After(lines, "* Now: route file"), "         SHA-256 ef56");
    EXPECT_NE(Find(lines, "  DDD "), "");  // the route now, leg by leg
    EXPECT_EQ(After(lines, "* Now: outage windows"), "         none");
    // The almanac did not change: no line for it.
    EXPECT_EQ(Find(lines, "* Now: almanac"), "");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The interference areas of the results, with every stay and the verdict; a level changed
// since follows, marked.
TEST(PlanningRecordLines, InterferenceAreasWithTheirStaysAndTheLevel) {
    PlanCopy plan = ExamplePlan();
    EXPECT_EQ(Find(PlanningRecordLines(plan, Sources()), "GNSS interference"), "");

    InterferenceArea area;
    area.id = "NOTAM A2001/26";
    area.label = "A2001/26";
    area.centreLatDeg = 0.0;
    area.centreLonDeg = 0.5;
    area.radii = {RadiusAtAltitude{0.0, false, 10.0}};
    area.start = DateTime(2026, 8, 17, 0, 0, 0);
    area.end = DateTime(2026, 8, 18, 0, 0, 0);
    plan.areas = {area};
    plan.stamp.interferenceAreas = "A2001/26: " + DescribeInterferenceArea(area) + "\n";
    const std::vector<std::string> lines = PlanningRecordLines(plan, Sources());
    EXPECT_EQ(Find(lines, "GNSS interference areas"),
              "GNSS interference areas, tested at FL350, reported beside the verdicts:");
    EXPECT_EQ(After(lines, "GNSS interference areas"),
              "  A2001/26: " + DescribeInterferenceArea(area));
    // Every pass of the band (101 kt: 10 passes) goes through it.
    const auto stays = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("  A2001/26 at ", 0) == 0;
    });
    EXPECT_EQ(stays, 10);
    EXPECT_NE(Find(lines, "  GNSS interference: the route crosses 1 announced area, longest "),
              "");

    PlanCopy now = plan;
    now.stamp.cruiseLevelFt = 29000.0;
    const std::vector<std::string> later = PlanningRecordLines(plan, Sources(), &now);
    EXPECT_NE(Find(later, "* Now: tested at FL290, beside"), "") << ::testing::PrintToString(later);
}

}  // namespace
}  // namespace orvane
