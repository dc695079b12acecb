#pragma once
// The receiver at a route point: local frame, earth-fixed position, GPS time, and whether a
// satellite's almanac may be used.

#include <cstdint>

#include "base/calendar.h"
#include "base/geo_position.h"
#include "geometry/engine_state.h"

namespace orvane {

/// Rows east, north, up: unit vectors in the earth-fixed frame at the receiver.
struct LocalFrame {
    float rows[3][3];
};

struct GpsTime {
    int32_t week;           // modulo 1024
    int32_t secondsOfWeek;  // 0..604799
};

constexpr float kWgs84EccentricitySquared = 0.00669437999f;
constexpr int32_t kAlmanacAgeLimitWeeks = 38;

/// East, north and up at a position (rad). cos(lat) is clamped to PoleThreshold at the poles.
LocalFrame LocalFrameAt(const GeoPosition& position);

/// GPS week (mod 1024) and seconds of week of a UTC date and time (1980..2099, every fourth
/// year a leap year).
GpsTime GpsWeekAndSeconds(CalendarDate date, TimeOfDay time);

/// Earth-fixed receiver position (m) on the WGS-84 ellipsoid at height 0, from the frame's up
/// row (which carries the clamped cos(lat)).
void ReceiverPosition(const LocalFrame& frame, float position[3]);

/// GPS time (s) of a point counted from the start of EngineWeek: the point's own week relative
/// to EngineWeek (brought into -512..511) times 604800, plus its seconds of week and the leap
/// seconds.
double EngineTimeOf(const EngineState& state, CalendarDate date, TimeOfDay time);

/// 1 when slot slotId (PRN - 1) is loaded and its almanac week lies within 38 weeks of
/// EngineWeek (either way, across the 1024-week rollover), else 0.
int32_t AlmanacUsable(const EngineState& state, uint8_t slotId);

/// Bit s set when AlmanacUsable accepts slot s: the answer for every slot in one pass.
uint32_t UsableSlotMask(const EngineState& state);

}  // namespace orvane
