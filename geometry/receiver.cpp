/*
 * Supplies what depends on where and when the receiver is. LocalFrameAt builds the axes, and
 * ReceiverPosition needs only their up row to place the receiver on the ellipsoid.
 * GpsWeekAndSeconds converts the calendar time, which EngineTimeOf then counts from the engine's
 * own week. UsableSlotMask judges the loaded almanacs by age, and AlmanacUsable reads single
 * answers from that mask.
 */
#include "geometry/receiver.h"

#include <cmath>

#include "geometry/almanac_engine.h"
#include "geometry/kit.h"
#include "geometry/leg.h"

namespace orvane {
LocalFrame LocalFrameAt(const GeoPosition& position) {
    const FloatLatLon p = ToFloatPosition(position);
    float sinLat, cosLat, sinLon, cosLon;
    SinCosF(&p.latRad, &sinLat, &cosLat);
    SinCosF(&p.lonRad, &sinLon, &cosLon);
    // The float nearest pi/2 lies slightly past it, so cosLat at the north pole is about -4.4e-8.
    // The clamp keeps it positive and must come before the rows are filled.
    if (cosLat < PoleThreshold) {
        cosLat = PoleThreshold;
    }
    LocalFrame frame{};
    frame.rows[0][0] = -sinLon;
    frame.rows[0][1] = cosLon;
    frame.rows[0][2] = 0.0f;
    frame.rows[1][0] = static_cast<float>(-(double(sinLat) * cosLon));
    frame.rows[1][1] = static_cast<float>(-(double(sinLat) * sinLon));
    frame.rows[1][2] = cosLat;
    frame.rows[2][0] = static_cast<float>(double(cosLat) * cosLon);
    frame.rows[2][1] = static_cast<float>(double(cosLat) * sinLon);
    frame.rows[2][2] = sinLat;
    return frame;
}

GpsTime GpsWeekAndSeconds(CalendarDate date, TimeOfDay time) {
    const int32_t years = date.year - 1980;
    // The leap day of the current year has not happened yet in January and February, so it is
    // taken back out.
    const int32_t leapCorrection = (date.year % 4 == 0 && date.month <= 2) ? 1 : 0;
    // Days since 6 January 1980, the start of GPS week 0: that date gives 0 + 0 - 5 - 1 + 0 + 6 =
    // 0.
    const int32_t days =
        365 * years + years / 4 - 5 - leapCorrection + DaysBeforeMonth(date.month) + date.day;
    GpsTime out;
    out.week = (days / 7) & 1023;
    out.secondsOfWeek = (((days % 7) * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
    return out;
}

void ReceiverPosition(const LocalFrame& frame, float position[3]) {
    const float* up = frame.rows[2];
    const double e2 = kWgs84EccentricitySquared;
    // The ellipsoid's radius of curvature in the east-west direction. At the equator it equals
    // EarthRadius; at a pole the (1 - e2) factor below brings z to about 6356752 m.
    const float n = static_cast<float>(double(EarthRadius) *
                                       std::sqrt(1.0 / (1.0 - e2 * double(up[2]) * up[2])));
    position[0] = static_cast<float>(double(n) * up[0]);
    position[1] = static_cast<float>(double(n) * up[1]);
    position[2] = static_cast<float>((1.0 - e2) * n * up[2]);
}

double EngineTimeOf(const EngineState& state, CalendarDate date, TimeOfDay time) {
    const GpsTime gps = GpsWeekAndSeconds(date, time);
    // Into -512..511 so that a point in the week after EngineWeek (or across the 1024-week
    // rollover) is counted forward rather than folded back into EngineWeek.
    int32_t weeks = (gps.week - state.EngineWeek) % 1024;
    // With EngineWeek 1023 and a point in week 0, the remainder is -1023, which becomes 1, the
    // following week.
    if (weeks >= 512) {
        weeks -= 1024;
    } else if (weeks < -512) {
        weeks += 1024;
    }
    return double(weeks) * 604800.0 + double(gps.secondsOfWeek) + double(state.LeapSeconds);
}

uint32_t UsableSlotMask(const EngineState& state) {
    // A slot loaded twice is judged by its first entry.
    uint32_t seen = 0;
    uint32_t usable = 0;
    for (const AlmanacSlot& slot : state.EngineAlmanac) {
        if (slot.slotId >= kEngineSlots || (seen & (1u << slot.slotId)) != 0) {
            continue;
        }
        // Marked before the age is checked, so a stale first entry still shuts out a later one for
        // the same slot.
        seen |= 1u << slot.slotId;
        const int32_t d = WrapWeekDifference(state.EngineWeek - slot.week);
        if (d >= -kAlmanacAgeLimitWeeks && d <= kAlmanacAgeLimitWeeks) {
            usable |= 1u << slot.slotId;
        }
    }
    return usable;
}

int32_t AlmanacUsable(const EngineState& state, uint8_t slotId) {
    // The range test comes first to keep the shift count below kEngineSlots.
    return slotId < kEngineSlots && (UsableSlotMask(state) & (1u << slotId)) != 0 ? 1 : 0;
}

}  // namespace orvane
