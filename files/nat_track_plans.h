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

/// The meridian at which the organised tracks' validity is given (NAT Doc 007: the times of
/// the tracks are those of crossing 30 degrees west).
constexpr double kNatValidityLonDeg = -30.0;

struct NatTrackPlan {
    NatTrack track;
    RouteImport import;                // the track as route import gives it, with its notes
    std::vector<RouteWaypoint> route;  // as a route file written from it reads back
    // The validity's grid is of times at 30 degrees west; the flight enters the track's first
    // point entryBefore30WS earlier at the planned speed. A track that does not reach 30W has
    // its grid at its first point (at30W false, offset 0).
    std::string entryPoint;  // the first point flown, as the message writes it ("57/20")
    bool at30W = false;
    int32_t entryBefore30WS = 0;
    DepartureWindow crossings;  // the times at 30W
    DepartureWindow entries;    // the entry times at the track's first point: crossings - offset
    std::string routeSha256;  // of the route's points as placed: tells one track from another
};

struct NatTrackPlans {
    std::vector<NatTrackPlan> tracks;  // the tracks placed, in the message's order
    std::vector<std::string> refused;  // "track C: ..." for each track that cannot be placed
};

/// Every track of the message as a route, crossing 30W every stepS across its message's
/// validity (narrowed to the 30W times from..to when given) at the planned speed, entered as
/// much earlier at its first point as the flight takes from there to 30W. A track whose
/// narrowed validity holds no time is left out; one that cannot be placed is refused with
/// why, and the others still planned.
NatTrackPlans PlanNatTracks(const NatMessage& message, const NamedPoints& named, int32_t stepS,
                            float plannedSpeedKt,
                            const std::optional<DateTime>& from = std::nullopt,
                            const std::optional<DateTime>& to = std::nullopt);

/// Seconds (rounded) the flight takes from the route's first point to 30 degrees west at the
/// speed; nullopt when the route does not reach 30W.
std::optional<int32_t> SecondsTo30W(const std::vector<RouteWaypoint>& route, float speedKt);

/// "entered at 57/20 68 min before 30W at 480 kt", or the note of a track without 30W.
std::string DescribeNatEntry(const NatTrackPlan& plan, float plannedSpeedKt);

/// The entry times a plan gives, across all its tracks.
int64_t NatEntryCount(const NatTrackPlans& plans);

}  // namespace orvane
