#pragma once
// What a result was computed from: the plan's inputs, identified (files by name and SHA-256)
// and copied, so that a result is never shown as belonging to inputs it was not computed from,
// and so that work on it (a pass traced again, a report) uses its own inputs.

#include <cstdint>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/satellite_outage.h"
#include "core/flight_data.h"
#include "core/outage_window.h"
#include "core/prediction.h"

namespace orvane {

/// The inputs a result belongs to, as compared for "is this result still current?".
struct PlanStamp {
    std::string routeFile;
    std::string routeSha256;
    std::string almanacFile;
    std::string almanacSha256;
    uint32_t removedPrns = 0;   // bit prn - 1: taken out by the user for the whole run
    std::string outageWindows;  // the windows in force, described, one per line
    DateTime departure;         // UTC
    float plannedSpeedKt = 0.0f;
    float maxAllowedOutageMin = 0.0f;
    ReceiverProfile receiver;  // the installed receiver's settings
    std::string interferenceAreas;  // the areas in force, described, one per line
    double cruiseLevelFt = kDefaultCruiseLevelFt;
    bool interferenceCounts = false;
};

/// The plan copied: everything a prediction of it reads.
struct PlanCopy {
    PlanStamp stamp;
    std::vector<RouteWaypoint> route;
    std::vector<AlmanacEntry> almanac;  // 33 entries by PRN; de-selected ones marked
    uint32_t listedPrns = 0;            // bit prn - 1: the almanac lists the satellite
    int32_t almanacWeek = 0;
    int32_t gpsWeek = 0;
    std::vector<OutageWindow> windows;  // in force
    std::vector<SatelliteOutage> outages;
    std::vector<InterferenceArea> areas;  // in force

    /// The prediction's inputs, pointing into this copy (which must outlive them).
    PredictionInputs Inputs() const;
};

/// A copy of the flight data's plan (g_waypoints, g_almanac, g_outageWindows, g_flight, g_gpsWeek)
/// with its files named and digested as given.
PlanCopy CopyFlightPlan(const std::string& routeFile, const std::string& routeSha256,
                        const std::string& almanacFile, const std::string& almanacSha256);

/// The plan flown on another route from another departure (a NAT track at one of its entry
/// times): the copy's other inputs stay; the stamp names the route and its digest.
PlanCopy OnOtherRoute(const PlanCopy& plan, const std::vector<RouteWaypoint>& route,
                      const std::string& routeName, const std::string& routeSha256,
                      const DateTime& departure);

/// The plan now as a result flown on a route and departure of its own (a NAT track) would be
/// compared with: now, with computed's route and departure.
PlanStamp WithRouteAndDepartureOf(PlanStamp now, const PlanStamp& computed);

/// Days from the copy's almanac's time of applicability (its first listed satellite's) to at;
/// negative when at comes first, -1 without an almanac.
double PlanAlmanacAgeDays(const PlanCopy& plan, const DateTime& at);

/// The inputs that differ between a result's plan and the plan now, named for people, in a
/// fixed order: "route", "almanac", "satellites removed", "outage windows", "departure",
/// "planned speed", "maximum allowed outage", "receiver settings", "interference areas",
/// "cruise level", "interference counted". Empty when the result is current.
std::vector<std::string> PlanDifferences(const PlanStamp& computed, const PlanStamp& now);

/// "Computed for the earlier route and outage windows - Scan again." for a result whose plan
/// differs from the plan now (redo says what to do), "" when it does not. A result whose plan
/// is not known (computed is null: results of an earlier session) says so.
std::string OutOfDateNote(const PlanStamp* computed, const PlanStamp& now, const char* redo);

}  // namespace orvane
