#pragma once
// FDE availability at a route point: the receiver set up at the point, then the FDE decision.

#include <cstdint>

#include "base/calendar.h"
#include "base/geo_position.h"
#include "geometry/engine_state.h"
#include "integrity/adsb.h"
#include "integrity/fde.h"

namespace orvane {

/// Nonzero when FDE is available at the point. Leaves the point's measurement geometry in the
/// state for GpsAvailable. altitudeM feeds the barometric weight only; alertIndex selects the
/// horizontal alert limit (3 = oceanic, 4 NM).
int32_t FdeAvailableAt(EngineState& state, const GeoPosition& position, float altitudeM,
                       CalendarDate date, TimeOfDay time, int32_t alertIndex);

/// As above with the receiver's settings (FD in place of FDE when they say so).
int32_t FdeAvailableAt(EngineState& state, const GeoPosition& position, float altitudeM,
                       CalendarDate date, TimeOfDay time, const ReceiverSettings& settings);

/// ADS-B Out position quality at the point for a source that assumes SA (AdsbQualityAt with the
/// profile's mask and aiding); also left in state.diagnostics (nic, nacp, hfomM).
AdsbQuality AdsbQualityAtPoint(EngineState& state, const GeoPosition& position, float altitudeM,
                               CalendarDate date, TimeOfDay time, const ReceiverSettings& profile);

}  // namespace orvane
