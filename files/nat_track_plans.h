#pragma once
// The tracks of a NAT track message made routes, each with its entry times: what the command
// line and the desktop scan, the same for both.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/planning.h"
#include "formats/nat_tracks.h"

namespace orvane {

struct NatTrackPlan {
    NatTrack track;
    RouteImport import;                // the track as route import gives it, with its notes
    std::vector<RouteWaypoint> route;  // as a route file written from it reads back
    DepartureWindow entries;           // entry times at the track's first point
    std::string routeSha256;  // of the route's points as placed: tells one track from another
};

struct NatTrackPlans {
    std::vector<NatTrackPlan> tracks;  // the tracks placed, in the message's order
    std::vector<std::string> refused;  // "track C: ..." for each track that cannot be placed
};

/// Every track of the message as a route, entered every stepS across its message's validity,
/// narrowed to from..to when given. A track whose narrowed validity holds no entry time is
/// left out; one that cannot be placed is refused with why, and the others still planned.
NatTrackPlans PlanNatTracks(const NatMessage& message, const NamedPoints& named, int32_t stepS,
                            const std::optional<DateTime>& from = std::nullopt,
                            const std::optional<DateTime>& to = std::nullopt);

/// The entry times a plan gives, across all its tracks.
int64_t NatEntryCount(const NatTrackPlans& plans);

}  // namespace orvane
