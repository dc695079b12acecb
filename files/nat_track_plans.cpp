/*
 * Turns the tracks of a parsed message into routes that can be scanned for departures.
 * PlanNatTracks narrows each track's validity, imports its points, takes them through the route
 * file form, and uses SecondsTo30W to move the grid of times at 30W back to the first point flown.
 * DescribeNatEntry and NatEntryCount then work on the finished plans.
 */
#include "files/nat_track_plans.h"

#include <cmath>
#include <cstdio>

#include "base/calendar.h"
#include "core/prediction.h"
#include "geometry/leg.h"
#include "files/route_file.h"
#include "files/sha256.h"

namespace orvane {

std::optional<int32_t> SecondsTo30W(const std::vector<RouteWaypoint>& route, float speedKt) {
    std::vector<GeoPosition> points;
    for (const RouteWaypoint& w : route)
        points.push_back(GeoPosition{double(w.latDeg) / kDegreesPerRadian,
                                     double(w.lonDeg) / kDegreesPerRadian});
    double distanceM = 0.0;
    // The speed is tested first, so a zero or negative one never reaches the division below and
    // gives nullopt, as a route short of 30W does.
    if (speedKt <= 0.0f || !DistanceToMeridianM(points.data(), int(points.size()),
                                                kNatValidityLonDeg / kDegreesPerRadian,
                                                &distanceM))
        return std::nullopt;
    return int32_t(std::lround(distanceM / (double(speedKt) * 1852.0 / 3600.0)));
}

std::string DescribeNatEntry(const NatTrackPlan& plan, float plannedSpeedKt) {
    const std::string first =
        plan.entryPoint.empty() ? std::string("its first point") : plan.entryPoint;
    if (!plan.at30W)
        return "track " + plan.track.id +
               " does not reach 30W: its times are those of entering it at " + first;
    char text[160];
    const int32_t s = plan.entryBefore30WS;
    std::snprintf(text, sizeof text, "entered at %s %d h %02d min %02d s before 30W at %.0f kt",
                  first.c_str(), s / 3600, s / 60 % 60, s % 60, double(plannedSpeedKt));
    return text;
}

NatTrackPlans PlanNatTracks(const NatMessage& message, const NamedPoints& named, int32_t stepS,
                            float plannedSpeedKt, const std::optional<DateTime>& from,
                            const std::optional<DateTime>& to) {
    NatTrackPlans plans;
    for (const NatTrack& track : message.tracks) {
        NatTrackPlan plan;
        plan.track = track;
        plan.crossings.from =
            from && SecondsBetween(track.validFrom, *from) > 0 ? *from : track.validFrom;
        plan.crossings.to = to && SecondsBetween(*to, track.validTo) > 0 ? *to : track.validTo;
        plan.crossings.stepS = stepS;
        // Ends that coincide still hold one time, so only a reversed window is left out, and
        // without a refusal.
        if (SecondsBetween(plan.crossings.from, plan.crossings.to) < 0)
            continue;
        plan.import = NatTrackRoute(track, named);
        if (plan.import.ok) {
            const RouteReadResult read = RouteAsFiled(plan.import.points);
            if (!read.ok) {
                plan.import.ok = false;
                plan.import.error = "track " + track.id + ": " + read.error;
            }
            std::string placed;
            for (const RouteRow& row : read.rows) {
                plan.route.push_back(row.waypoint);
                // Nine significant digits tell any two single precision values apart, so even a
                // tiny move of a point changes the hash.
                char line[96];
                std::snprintf(line, sizeof line, "%s %.9g %.9g\n", row.ident.c_str(),
                              double(row.waypoint.latDeg), double(row.waypoint.lonDeg));
                placed += line;
            }
            plan.routeSha256 = Sha256Hex(placed);
        }
        if (!plan.import.ok) {
            plans.refused.push_back(plan.import.error);
            continue;
        }
        // Points whose names have no known position are passed over; if none is left, the text
        // stays empty and DescribeNatEntry says "its first point".
        for (const NatTrackPoint& p : track.points) {
            if (!p.named || named.count(p.text)) {
                plan.entryPoint = p.text;
                break;
            }
        }
        const std::optional<int32_t> to30W = SecondsTo30W(plan.route, plannedSpeedKt);
        plan.at30W = to30W.has_value();
        plan.entryBefore30WS = to30W.value_or(0);
        plan.entries = plan.crossings;
        // With 4050 s to 30W, a first crossing at 11:30:00 means entering at 10:22:30; without 30W
        // the offset is 0 and both windows agree.
        plan.entries.from = AddSeconds(plan.crossings.from, -plan.entryBefore30WS);
        plan.entries.to = AddSeconds(plan.crossings.to, -plan.entryBefore30WS);
        plans.tracks.push_back(std::move(plan));
    }
    return plans;
}

int64_t NatEntryCount(const NatTrackPlans& plans) {
    int64_t count = 0;
    for (const NatTrackPlan& plan : plans.tracks)
        count += int64_t(ScanDepartures(plan.entries, plan.entries.from).size());
    return count;
}

}  // namespace orvane
