/*
 * Solves the stored geometry once and judges availability by the sign of the resulting variance
 * terms.
 */
#include "integrity/gps.h"

#include "geometry/kit.h"

namespace orvane {

int32_t GpsAvailable(EngineState& state) {
    const int32_t n = state.MeasurementCount;
    if (n < 4 || n > kMaxMeasurements) {
        return 0;
    }
    float parity[kMaxMeasurements];
    float variance[4];
    if (!SolveGeometry(kLenientInversion, n, state.GeometryMatrix, parity, variance)) {
        return 0;
    }
    const float horizontal = static_cast<float>(double(variance[0]) + double(variance[1]));
    const float clock = variance[3];
    // Stored before the sign test: AdsbQualityOfStoredSet ignores the return value and reads this
    // term itself.
    state.diagnostics.horizontalDilutionTerm = horizontal;
    if (IsNegative(&horizontal) || IsNegative(&clock)) {
        return 0;
    }
    return 1;
}

}  // namespace orvane
