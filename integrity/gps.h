#pragma once
// GPS availability at one point, judged on the measurement set FdeAvailable has just stored.

#include <cstdint>

#include "geometry/engine_state.h"

namespace orvane {

/// 1 when the all-in-view least-squares solution of the stored geometry exists (lenient
/// inversion) and its horizontal (HDOP^2) and clock (TDOP^2) terms are not negative or NaN.
/// Must follow FdeAvailable at the same point: it solves GeometryMatrix in place.
int32_t GpsAvailable(EngineState& state);

}  // namespace orvane
