#pragma once
// One pass of a plan flown for a closer look: every tested point with its values, the outage
// windows that left a satellite out, and where the waypoints were passed.

#include <string>
#include <vector>

#include "core/outage_window.h"
#include "core/plan_copy.h"
#include "core/traversal.h"

namespace orvane {

/// A waypoint as the pass reached it: the tested point at the waypoint itself.
struct WaypointPassing {
    std::string ident;
    int32_t sample = 0;  // index into the trace's points
};

struct PassTrace {
    PlanStamp plan;  // the inputs the pass was flown with
    DateTime departure;
    float speedKt = 0.0f;
    std::vector<PointSample> points;
    std::vector<OutageWindow> windowsApplied;  // left a satellite out at a point or more
    std::vector<WaypointPassing> waypoints;    // in route order; a waypoint not reached is left out
    // The stays inside the plan's interference areas at its cruise level, in time order, and
    // the areas' labels (by AreaCrossing::area).
    std::vector<AreaCrossing> stays;
    std::vector<std::string> areaLabels;
};

/// Flies the plan once at speedKt from departure, with the plan's outage windows; check: what
/// each point is asked (the ADS-B check leaves its NIC, NACp and HFOM in the diagnostics).
PassTrace TracePass(const PlanCopy& plan, const DateTime& departure, float speedKt,
                    PointCheck check = PointCheck::Integrity);

/// The tested points that lie on the route's waypoints, in route order. Every leg is tested from
/// its start, so each waypoint reached has a point of its own; the first such point after the
/// previous waypoint's is taken, so that a route through one place twice is matched in turn.
std::vector<WaypointPassing> WaypointPassings(const std::vector<PointSample>& points,
                                              const std::vector<RouteWaypoint>& route);

}  // namespace orvane
