#include "files/nat_track_plans.h"

#include <cstdio>

#include "base/calendar.h"
#include "files/route_file.h"
#include "files/sha256.h"

namespace orvane {

NatTrackPlans PlanNatTracks(const NatMessage& message, const NamedPoints& named, int32_t stepS,
                            const std::optional<DateTime>& from,
                            const std::optional<DateTime>& to) {
    NatTrackPlans plans;
    for (const NatTrack& track : message.tracks) {
        NatTrackPlan plan;
        plan.track = track;
        plan.entries.from =
            from && SecondsBetween(track.validFrom, *from) > 0 ? *from : track.validFrom;
        plan.entries.to = to && SecondsBetween(*to, track.validTo) > 0 ? *to : track.validTo;
        plan.entries.stepS = stepS;
        if (SecondsBetween(plan.entries.from, plan.entries.to) < 0)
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
