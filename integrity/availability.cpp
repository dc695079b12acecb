/*
 * Turns a geographic position, date and time into the inputs the integrity checks take, then runs
 * the FDE decision or the ADS-B quality check on them. Both go through SetUpPoint and write to the
 * shared engine state, overwriting its stored geometry and diagnostics, so what is read there
 * afterwards belongs to the last point checked.
 */
#include "integrity/availability.h"

#include "geometry/receiver.h"
#include "integrity/fde.h"

namespace orvane {
namespace {

// The receiver set up at a route point: its local frame, its earth-fixed position and the
// engine time of the moment.
struct PointSetup {
    LocalFrame frame;
    float receiver[3];
    double t;
};

PointSetup SetUpPoint(const EngineState& state, const GeoPosition& position, CalendarDate date,
                      TimeOfDay time) {
    PointSetup p{LocalFrameAt(position), {}, 0.0};
    // The earth-fixed position is derived from the local frame, so the frame has to be built
    // first.
    ReceiverPosition(p.frame, p.receiver);
    p.t = EngineTimeOf(state, date, time);
    return p;
}

}  // namespace

int32_t FdeAvailableAt(EngineState& state, const GeoPosition& position, float altitudeM,
                       CalendarDate date, TimeOfDay time, int32_t alertIndex) {
    ReceiverSettings settings;
    settings.alertIndex = alertIndex;
    return FdeAvailableAt(state, position, altitudeM, date, time, settings);
}

int32_t FdeAvailableAt(EngineState& state, const GeoPosition& position, float altitudeM,
                       CalendarDate date, TimeOfDay time, const ReceiverSettings& settings) {
    const PointSetup p = SetUpPoint(state, position, date, time);
    return FdeAvailable(state, &p.t, p.frame, p.receiver, &altitudeM, settings) != 0 ? 1 : 0;
}

AdsbQuality AdsbQualityAtPoint(EngineState& state, const GeoPosition& position, float altitudeM,
                               CalendarDate date, TimeOfDay time, const ReceiverSettings& profile) {
    const PointSetup p = SetUpPoint(state, position, date, time);
    // An alertIndex outside 0..3 in the profile leaves the protection level NaN, which gives NIC
    // 0.
    const AdsbQuality q = AdsbQualityAt(state, &p.t, p.frame, p.receiver, &altitudeM, profile);
    state.diagnostics.nic = q.nic;
    state.diagnostics.nacp = q.nacp;
    state.diagnostics.hfomM = q.hfomM;
    return q;
}

}  // namespace orvane
