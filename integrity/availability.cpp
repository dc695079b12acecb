#include "integrity/availability.h"

#include "geometry/receiver.h"
#include "integrity/fde.h"

namespace orvane {

int32_t FdeAvailableAt(EngineState& state, const GeoPosition& position, float altitudeM,
                       CalendarDate date, TimeOfDay time, int32_t alertIndex) {
    ReceiverSettings settings;
    settings.alertIndex = alertIndex;
    return FdeAvailableAt(state, position, altitudeM, date, time, settings);
}

int32_t FdeAvailableAt(EngineState& state, const GeoPosition& position, float altitudeM,
                       CalendarDate date, TimeOfDay time, const ReceiverSettings& settings) {
    const LocalFrame frame = LocalFrameAt(position);
    float receiver[3];
    ReceiverPosition(frame, receiver);
    const double t = EngineTimeOf(state, date, time);
    return FdeAvailable(state, &t, frame, receiver, &altitudeM, settings) != 0 ? 1 : 0;
}

AdsbQuality AdsbQualityAtPoint(EngineState& state, const GeoPosition& position, float altitudeM,
                               CalendarDate date, TimeOfDay time, const ReceiverSettings& profile) {
    const LocalFrame frame = LocalFrameAt(position);
    float receiver[3];
    ReceiverPosition(frame, receiver);
    const double t = EngineTimeOf(state, date, time);
    const AdsbQuality q = AdsbQualityAt(state, &t, frame, receiver, &altitudeM, profile);
    state.diagnostics.nic = q.nic;
    state.diagnostics.nacp = q.nacp;
    state.diagnostics.hfomM = q.hfomM;
    return q;
}

}  // namespace orvane
