/*
 * Takes a self-contained copy of the global flight plan, so that a prediction can run on it while
 * the globals change. The copy holds the data itself plus a stamp, which records the settings and
 * describes the inputs as text. Inputs hands both to the prediction, and the stamps of two plans
 * are compared to tell whether results still match the current plan and, if not, what to name in
 * the note to the user.
 */
#include "core/plan_copy.h"

#include <algorithm>

#include "core/almanac_age.h"

namespace orvane {

// The result borrows this copy's arrays: the PlanCopy must outlive it, and its vectors must not be
// resized meanwhile. Departure, speed, receiver and interference settings come from the stamp, so
// changing the stamp changes what is predicted.
PredictionInputs PlanCopy::Inputs() const {
    PredictionInputs inputs;
    inputs.waypoints = route.data();
    inputs.waypointCount = int32_t(route.size());
    // The almanac is indexed by PRN, 1 to 32, which takes 33 slots; with any other size none is
    // passed on.
    inputs.almanac = almanac.size() == 33 ? almanac.data() : nullptr;
    inputs.departure = stamp.departure;
    inputs.plannedSpeedKt = stamp.plannedSpeedKt;
    inputs.maxAllowedOutageMin = stamp.maxAllowedOutageMin;
    inputs.gpsWeek = gpsWeek;
    inputs.outages = outages.data();
    inputs.outageCount = int32_t(outages.size());
    inputs.receiver = SettingsOf(stamp.receiver);
    inputs.areas = areas.data();
    inputs.areaCount = int32_t(areas.size());
    inputs.cruiseLevelFt = stamp.cruiseLevelFt;
    inputs.interferenceCounts = stamp.interferenceCounts;
    return inputs;
}

PlanCopy CopyFlightPlan(const std::string& routeFile, const std::string& routeSha256,
                        const std::string& almanacFile, const std::string& almanacSha256) {
    PlanCopy copy;
    // The clamp keeps a negative or oversized count from reading outside g_waypoints.
    copy.route.assign(g_waypoints, g_waypoints + std::clamp(g_waypointCount, 0, kRouteCapacity));
    copy.almanac.assign(g_almanac, g_almanac + 33);
    copy.almanacWeek = g_flight.almanacWeek;
    copy.gpsWeek = g_gpsWeek;
    // Both lists are copied together because results per outage are matched back to windows by
    // index.
    copy.windows = g_outageWindows;
    copy.outages = g_satelliteOutages;
    PlanStamp& s = copy.stamp;
    s.routeFile = routeFile;
    s.routeSha256 = routeSha256;
    s.almanacFile = almanacFile;
    s.almanacSha256 = almanacSha256;
    for (int prn = 1; prn <= 32; ++prn) {
        if (!g_satelliteStatus[prn].listed)
            continue;
        // PRN n is bit n - 1, so PRN 1 is bit 0 and PRN 32 is bit 31; the shift is on an unsigned
        // 1 so that bit 31 is well defined. A PRN counts as removed only if it is listed and its
        // health is kHealthDeselected.
        copy.listedPrns |= 1u << (prn - 1);
        if (g_almanac[prn].health == kHealthDeselected)
            s.removedPrns |= 1u << (prn - 1);
    }
    // The windows are stamped as text, one per line, and later compared as a whole. The same
    // windows in another order, or with another source, therefore count as a difference.
    for (const OutageWindow& w : g_outageWindows)
        s.outageWindows += DescribeOutageWindow(w) + "\n";
    s.departure = g_flight.departure;
    s.plannedSpeedKt = g_flight.groundSpeedKt;
    s.maxAllowedOutageMin = g_flight.maxAllowedOutageMin;
    s.receiver = g_receiver;
    copy.areas = g_interferenceAreas;
    for (const InterferenceArea& a : g_interferenceAreas)
        s.interferenceAreas += a.label + ": " + DescribeInterferenceArea(a) + "\n";
    s.cruiseLevelFt = g_flight.cruiseLevelFt;
    s.interferenceCounts = g_flight.interferenceCounts;
    return copy;
}

// The age is taken from the toa of the lowest listed PRN: if PRNs 1 and 2 are not listed and 3 is,
// PRN 3 decides. With none listed, or an almanac not of 33 entries, toa stays 0 and the week alone
// sets the age.
double PlanAlmanacAgeDays(const PlanCopy& plan, const DateTime& at) {
    float toaS = 0.0f;
    for (int prn = 1; prn <= 32 && plan.almanac.size() == 33; ++prn) {
        if ((plan.listedPrns >> (prn - 1)) & 1u) {
            toaS = plan.almanac[size_t(prn)].toa;
            break;
        }
    }
    return AlmanacAgeDays(plan.almanacWeek, toaS, at);
}

PlanCopy OnOtherRoute(const PlanCopy& plan, const std::vector<RouteWaypoint>& route,
                      const std::string& routeName, const std::string& routeSha256,
                      const DateTime& departure) {
    // Route and stamp have to change together, or the stamp would describe a route that was not
    // flown. Almanac, outage windows and areas stay those of the plan.
    PlanCopy copy = plan;
    copy.route = route;
    copy.stamp.routeFile = routeName;
    copy.stamp.routeSha256 = routeSha256;
    copy.stamp.departure = departure;
    return copy;
}

// Copies the route and departure of the computed stamp into the current one, so that a comparison
// of the two reports neither as a difference.
PlanStamp WithRouteAndDepartureOf(PlanStamp now, const PlanStamp& computed) {
    now.routeFile = computed.routeFile;
    now.routeSha256 = computed.routeSha256;
    now.departure = computed.departure;
    return now;
}

std::vector<std::string> PlanDifferences(const PlanStamp& a, const PlanStamp& b) {
    std::vector<std::string> differ;
    if (a.routeFile != b.routeFile || a.routeSha256 != b.routeSha256)
        differ.push_back("route");
    if (a.almanacFile != b.almanacFile || a.almanacSha256 != b.almanacSha256)
        differ.push_back("almanac");
    if (a.removedPrns != b.removedPrns)
        differ.push_back("satellites removed");
    if (a.outageWindows != b.outageWindows)
        differ.push_back("outage windows");
    if (!(a.departure == b.departure))
        differ.push_back("departure");
    if (a.plannedSpeedKt != b.plannedSpeedKt)
        differ.push_back("planned speed");
    if (a.maxAllowedOutageMin != b.maxAllowedOutageMin)
        differ.push_back("maximum allowed outage");
    // Receivers are compared by their descriptions, so a setting that DescribeReceiver does not
    // show would go unreported.
    if (DescribeReceiver(a.receiver) != DescribeReceiver(b.receiver))
        differ.push_back("receiver settings");
    if (a.interferenceAreas != b.interferenceAreas)
        differ.push_back("interference areas");
    if (a.cruiseLevelFt != b.cruiseLevelFt)
        differ.push_back("cruise level");
    if (a.interferenceCounts != b.interferenceCounts)
        differ.push_back("interference counted");
    return differ;
}

// A null stamp means the inputs are unknown, which gets its own note; an empty result means
// nothing differs.
std::string OutOfDateNote(const PlanStamp* computed, const PlanStamp& now, const char* redo) {
    if (!computed)
        return std::string(
                   "Results of an earlier session: the inputs they were computed from are "
                   "not recorded \xE2\x80\x94 ") +
               redo;
    const std::vector<std::string> differ = PlanDifferences(*computed, now);
    if (differ.empty())
        return {};
    std::string list;
    for (size_t i = 0; i < differ.size(); ++i) {
        // The last item is joined with "and", the others with commas: "route, almanac and
        // departure" for three, "route and almanac" for two.
        if (i > 0)
            list += i + 1 == differ.size() ? " and " : ", ";
        list += differ[i];
    }
    return "Computed for the earlier " + list + " \xE2\x80\x94 " + redo;
}

}  // namespace orvane
