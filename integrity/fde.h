#pragma once
// Fault detection and exclusion availability at one point: the measurement set of a
// 12-channel receiver with barometric aiding, and the maximum-slope snapshot test of every
// subset that lacks one measurement against the horizontal alert limit.

#include <cstdint>

#include "geometry/engine_state.h"

namespace orvane {

struct LocalFrame;

constexpr float kElevationMask = 0.0348995f;  // sin(2 deg)
constexpr int kChannelLimit = 12;
constexpr float RangeSigma = 33.3f;         // m, pseudorange error sigma
constexpr float kParityFloor = 1e-10f;      // sqrt of a subset parity term below this: no FDE
constexpr int32_t kMinFdeMeasurements = 6;  // 5 satellites + the barometric one, or 6 satellites
constexpr int32_t kMinFdMeasurements = 5;   // one more than the unknowns: the test has a degree

/// The installed receiver's integrity settings. The defaults are the receiver the engine models
/// for the oceanic phase: the 4 NM limit, the 2 degree mask, barometric aiding, 33.3 m, FDE.
struct ReceiverSettings {
    int32_t alertIndex = 3;          // into AlertLimitTable
    float maskSin = kElevationMask;  // sine of the elevation mask angle
    bool baro = true;                // barometric aiding: a measurement column of its own
    float rangeSigmaM = RangeSigma;  // pseudorange error sigma (m)
    bool detectionOnly = false;      // FD: the whole set tested, nothing excluded
};

/// RangeSigma x pbias (m) indexed by the full measurement count n = 6..13 (entries below 6 are
/// unused): the bias a chi-square test with n - 5 degrees of freedom detects with a missed
/// detection probability of 0.001 at a false-alarm probability of 1/15000.
extern const float PbiasTable[14];

/// RangeSigma x pbias (m) for detection only, indexed by the measurement count n = 5..13: the
/// test of the whole set has n - 4 degrees of freedom, under the same rule as PbiasTable (whose
/// entry n + 1 it repeats for n up to 12; n = 13, nine degrees, is derived by the rule).
extern const float FdPbiasTable[14];

/// Horizontal alert limits (m): 0.3 NM, 1 NM, 2 NM, 4 NM (index 3, oceanic).
extern const float AlertLimitTable[4];

/// 1 when a horizontal protection level (m) is strictly below the alert limit of the index
/// (0..3); an index outside the table gives 0.
int32_t ProtectionLevelWithinLimit(double protectionLevelM, int32_t alertIndex);

/// Barometric altitude error sigma (m) for an altitude (m); NaN gives 12.
double BaroSigma(const float* altitudeM);

/// Selects the measurements at the point (the 12 highest usable satellites at or above the
/// 2 degree mask, in channel order, then the barometric column), stores them in GeometryMatrix and
/// MeasurementCount, and returns 1 when FDE is available. tS: GPS time (s) from the start of
/// EngineWeek; receiver: earth-fixed position (m); altitudeM: for the barometric weight.
int32_t FdeAvailable(EngineState& state, const double* tS, const LocalFrame& frame,
                     const float receiver[3], const float* altitudeM, int32_t alertIndex);

/// As above with the receiver's settings: the mask, the barometric column (left out without
/// aiding, so that one satellite more is needed), the range sigma (the barometric weight and
/// the protection level scale with it) and FD in place of FDE. Returns 1 when the function
/// (FDE, or FD) is available.
int32_t FdeAvailable(EngineState& state, const double* tS, const LocalFrame& frame,
                     const float receiver[3], const float* altitudeM,
                     const ReceiverSettings& settings);

/// 1 when every subset of the n measurements of geometry that lacks one measurement has a
/// horizontal protection level (worst slope x Pbias) strictly below the alert limit. A subset
/// that cannot be solved, or a parity term whose square root is below 1e-10 or NaN, gives 0.
int32_t FdeSubsetCheck(EngineState& state, int32_t n, int32_t alertIndex, const float* geometry);
/// With a range sigma of the settings' own: the protection level scales with it.
int32_t FdeSubsetCheck(EngineState& state, int32_t n, const ReceiverSettings& settings,
                       const float* geometry);

/// Detection only: 1 when the whole set's horizontal protection level (worst slope x the FD
/// bias for n - 4 degrees of freedom) is strictly below the alert limit. n below 5, a set that
/// cannot be solved, or a parity term whose square root is below 1e-10 or NaN, gives 0.
int32_t FdCheck(EngineState& state, int32_t n, const ReceiverSettings& settings,
                const float* geometry);

/// The bias (m) of a table at n for a range sigma: the table's own value at 33.3 m, scaled in
/// proportion otherwise.
double ScaledBiasM(const float* table, int32_t n, float rangeSigmaM);

}  // namespace orvane
