// The record of a plan's inputs: legs and their running total, removed and unhealthy satellites
// told apart, the windows with their sources.

#include "core/planning_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/outage_window.h"

namespace orvane {
namespace {

void SetRoute(std::initializer_list<RouteWaypoint> points) {
    g_waypointCount = 0;
    for (const RouteWaypoint& p : points)
        g_waypoints[g_waypointCount++] = p;
}

std::string Find(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return line;
    return "";
}

TEST(PlanningRecordLines, LegsSatellitesAndWindows) {
    // One degree of longitude on the equator, then a degree of latitude: 60.1 and 59.7 NM on
    // the WGS-84 ellipsoid.
    SetRoute({{"AAA", "FIX", 0.0f, 0.0f}, {"BBB", "FIX", 0.0f, 1.0f}, {"CCC", "FIX", 1.0f, 1.0f}});
    for (int prn = 1; prn <= 32; ++prn) {
        g_satelliteStatus[prn] = SatelliteStatus{1, prn <= 24 ? uint8_t(1) : uint8_t(0)};
        g_almanac[prn].health = 0;
    }
    g_almanac[5].health = kHealthDeselected;
    g_almanac[9].health = 0x3F;
    g_almanac[30].health = 0x3F;  // not listed: neither
    SetOutageWindows(
        {OutageWindow{12, DateTime(2026, 8, 17, 9, 0, 0), true, {}, false, "NANU 2026077"}});
    FlightSetup flight;
    flight.almanacWeek = 384;
    flight.groundSpeedKt = 101.0f;
    flight.maxAllowedOutageMin = 10.0f;
    RecordSources sources;
    sources.routeFile = "/plans/route.dat";
    sources.almanacFile = "/plans/almanac.alm";
    sources.almanacSha256 = "ab12";
    sources.almanacAgeDays = 3.25;
    sources.madeAt = DateTime(2026, 8, 17, 8, 30, 0);
    sources.programVersion = "9.9";
    const std::vector<std::string> lines = PlanningRecordLines(flight, sources);

    EXPECT_EQ(Find(lines, "Made "), "Made 2026-08-17T08:30:00Z by Orvane 9.9");
    EXPECT_NE(Find(lines, "  BBB ").find("60.1        60.1"), std::string::npos)
        << Find(lines, "  BBB ");
    EXPECT_NE(Find(lines, "  CCC ").find("59.7       119.8"), std::string::npos)
        << Find(lines, "  CCC ");
    EXPECT_NE(Find(lines, "  AAA ").find("0.0000 N"), std::string::npos);
    EXPECT_EQ(Find(lines, "  Week "), "  Week 384, 3.2 days old, 24 satellites");
    EXPECT_EQ(Find(lines, "Satellites removed"), "Satellites removed for the whole run: 5");
    EXPECT_EQ(Find(lines, "Unhealthy"), "Unhealthy in the almanac:             9");
    EXPECT_NE(Find(lines, "  PRN 12").find("NANU 2026077"), std::string::npos);
    EXPECT_EQ(Find(lines, "Speeds flown"),
              "Speeds flown:           20, 40, 60, 80, 100, 120, "
              "140, 160, 180, 200 kt");
    EXPECT_EQ(Find(lines, "The departure"), "The departure of the results is not recorded.");
    SetOutageWindows({});
}

}  // namespace
}  // namespace orvane
