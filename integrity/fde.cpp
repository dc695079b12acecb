#include "integrity/fde.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "geometry/almanac_engine.h"
#include "geometry/kit.h"
#include "geometry/receiver.h"

namespace orvane {

const float PbiasTable[14] = {0.0f,      0.0f,       0.0f,       0.0f,       0.0f,
                              0.0f,      235.70107f, 245.99942f, 253.37337f, 259.3454f,
                              264.4183f, 268.96942f, 273.06497f, 276.77396f};

const float FdPbiasTable[14] = {0.0f,       0.0f,       0.0f,       0.0f,      0.0f,
                                235.70107f, 245.99942f, 253.37337f, 259.3454f, 264.4183f,
                                268.96942f, 273.06497f, 276.77396f, 280.23284f};

const float AlertLimitTable[4] = {555.6f, 1852.0f, 3704.0f, 7408.0f};

int32_t ProtectionLevelWithinLimit(double protectionLevelM, int32_t alertIndex) {
    if (alertIndex < 0 || alertIndex > 3) {
        return 0;
    }
    return protectionLevelM < double(AlertLimitTable[alertIndex]) ? 1 : 0;
}

double BaroSigma(const float* altitudeM) {
    const double h = *altitudeM;
    // Piecewise linear in altitude; each lower bound inclusive, tested in this order.
    if (*altitudeM >= 5486.13f) {
        return 477.0;
    }
    if (*altitudeM < 60.96f) {
        return 12.0;
    }
    if (*altitudeM >= 3047.85f) {
        return 290.0 + (h - double(3047.85f)) * double(0.076693378f);
    }
    if (*altitudeM >= 1523.93f) {
        return 165.0 + (h - double(1523.93f)) * double(0.082025f);
    }
    if (*altitudeM >= 304.79f) {
        return 34.0 + (h - double(304.79f)) * double(0.10745275f);
    }
    if (*altitudeM >= 152.39f) {
        return 19.0 + (h - double(152.39f)) * double(0.09843f);
    }
    if (*altitudeM >= 60.96f) {
        return 12.0 + (h - double(60.96f)) * double(0.076556668f);
    }
    return 12.0;  // not a number
}

double ScaledBiasM(const float* table, int32_t n, float rangeSigmaM) {
    // The table's own value for its own sigma, so that the specified receiver keeps its bits.
    if (rangeSigmaM == RangeSigma)
        return double(table[n]);
    return double(table[n]) * (double(rangeSigmaM) / double(RangeSigma));
}

int32_t FdeAvailable(EngineState& state, const double* tS, const LocalFrame& frame,
                     const float receiver[3], const float* altitudeM, int32_t alertIndex) {
    ReceiverSettings settings;
    settings.alertIndex = alertIndex;
    return FdeAvailable(state, tS, frame, receiver, altitudeM, settings);
}

int32_t FdeAvailable(EngineState& state, const double* tS, const LocalFrame& frame,
                     const float receiver[3], const float* altitudeM,
                     const ReceiverSettings& settings) {
    float* g = state.GeometryMatrix;
    float elevation[kChannelLimit] = {};
    uint8_t channelSlot[kChannelLimit] = {};
    int held = 0;
    int cursor = 0;
    float threshold = settings.maskSin;

    for (int s = 0; s < kEngineSlots; ++s) {
        const uint8_t slotId = static_cast<uint8_t>(s);
        if (!AlmanacUsable(state, slotId)) {
            continue;
        }
        double satellite[3];
        SatellitePositionShared(state, slotId, *tS, satellite);
        float los[3];
        for (int i = 0; i < 3; ++i) {
            los[i] = static_cast<float>(satellite[i] - double(receiver[i]));
        }
        const float rangeSq = static_cast<float>(Dot3(los, los));
        float range;
        SqrtF(&rangeSq, &range);
        const float inverseRange = static_cast<float>(1.0 / double(range));
        float u[3];
        Scale3(los, &inverseRange, u);
        const float east = static_cast<float>(Dot3(u, frame.rows[0]));
        const float north = static_cast<float>(Dot3(u, frame.rows[1]));
        const float up = static_cast<float>(Dot3(u, frame.rows[2]));
        if (std::isnan(up) || up < threshold) {
            continue;
        }
        g[0 * kGeometryColumns + cursor] = east;
        g[1 * kGeometryColumns + cursor] = north;
        g[2 * kGeometryColumns + cursor] = up;
        g[3 * kGeometryColumns + cursor] = -1.0f;
        elevation[cursor] = up;
        channelSlot[cursor] = slotId;
        if (held < kChannelLimit) {
            ++held;
        }
        if (held < kChannelLimit) {
            ++cursor;
            continue;
        }
        // All channels busy: the next satellite must reach the lowest one held, and replaces
        // it (the lowest-numbered channel among equals).
        cursor = 0;
        for (int k = 1; k < kChannelLimit; ++k) {
            if (elevation[k] < elevation[cursor]) {
                cursor = k;
            }
        }
        threshold = elevation[cursor];
    }

    if (settings.baro) {
        const int baro = held;
        g[0 * kGeometryColumns + baro] = 0.0f;
        g[1 * kGeometryColumns + baro] = 0.0f;
        g[2 * kGeometryColumns + baro] =
            static_cast<float>(double(settings.rangeSigmaM) / BaroSigma(altitudeM));
        g[3 * kGeometryColumns + baro] = 0.0f;
    }
    const int32_t n = held + (settings.baro ? 1 : 0);
    state.MeasurementCount = n;

    state.diagnostics.satellitesUsed = held;
    state.diagnostics.usedSlots = 0;
    for (int k = 0; k < held; ++k)
        state.diagnostics.usedSlots |= 1u << channelSlot[k];
    state.diagnostics.worstProtectionLevelM = std::numeric_limits<float>::quiet_NaN();
    state.diagnostics.horizontalDilutionTerm = std::numeric_limits<float>::quiet_NaN();
    if (settings.detectionOnly)
        return FdCheck(state, n, settings, g);
    if (n < kMinFdeMeasurements) {
        return 0;
    }
    return FdeSubsetCheck(state, n, settings, g);
}

int32_t SolveSubset(EngineState& state, const float* geometry, int32_t leaveOut, int32_t block,
                    int32_t n) {
    float* sub = state.SubsetGeometry[block];
    int32_t m = 0;
    for (int32_t j = 0; j < n; ++j) {
        if (j == leaveOut) {
            continue;
        }
        for (int r = 0; r < kGeometryRows; ++r) {
            sub[r * kGeometryColumns + m] = geometry[r * kGeometryColumns + j];
        }
        ++m;
    }
    float inverse[16];
    NormalMatrix4(m, sub, inverse);
    if (m < 1 || !InvertNormal4(kStrictInversion, inverse, inverse)) {
        return 0;
    }
    for (int32_t k = 0; k < m; ++k) {
        float h[4];
        for (int r = 0; r < 4; ++r) {
            h[r] = sub[r * kGeometryColumns + k];
        }
        state.SubsetParity[k] = 1.0f;
        for (int r = 0; r < 4; ++r) {
            const float x = static_cast<float>(DotN(4, inverse + r * 4, h));
            sub[r * kGeometryColumns + k] = x;
            state.SubsetParity[k] =
                static_cast<float>(double(state.SubsetParity[k]) - double(x) * h[r]);
        }
    }
    return 1;
}

int32_t FdeSubsetCheck(EngineState& state, int32_t n, int32_t alertIndex, const float* geometry) {
    ReceiverSettings settings;
    settings.alertIndex = alertIndex;
    return FdeSubsetCheck(state, n, settings, geometry);
}

// The worst horizontal slope of the solved set in block, over its m measurements; 0 (with
// *ok false) when a parity term is too small or not a number.
namespace {

float WorstSlope(const EngineState& state, int32_t block, int32_t m, bool* ok) {
    const float* s = state.SubsetGeometry[block];
    float worst = 0.0f;
    *ok = true;
    for (int32_t k = 0; k < m; ++k) {
        float p;
        SqrtF(&state.SubsetParity[k], &p);
        if (std::isnan(p) || p < kParityFloor) {
            *ok = false;
            return 0.0f;
        }
        const float east = s[0 * kGeometryColumns + k];
        const float north = s[1 * kGeometryColumns + k];
        const float horizontalSq = static_cast<float>(double(east) * east + double(north) * north);
        float horizontal;
        SqrtF(&horizontalSq, &horizontal);
        const float slope = static_cast<float>(double(horizontal) / p);
        if (slope > worst) {
            worst = slope;
        }
    }
    return worst;
}

}  // namespace

int32_t FdCheck(EngineState& state, int32_t n, const ReceiverSettings& settings,
                const float* geometry) {
    const int32_t alertIndex = settings.alertIndex;
    if (n < kMinFdMeasurements || n > kMaxMeasurements || alertIndex < 0 || alertIndex > 3) {
        return 0;
    }
    std::memset(state.SubsetGeometry[0], 0, sizeof(state.SubsetGeometry[0]));
    if (!SolveSubset(state, geometry, -1, 0, n)) {
        return 0;
    }
    bool ok = false;
    const float worst = WorstSlope(state, 0, n, &ok);
    if (!ok) {
        return 0;
    }
    const double protectionLevelM =
        double(worst) * ScaledBiasM(FdPbiasTable, n, settings.rangeSigmaM);
    state.diagnostics.worstProtectionLevelM = static_cast<float>(protectionLevelM);
    return ProtectionLevelWithinLimit(protectionLevelM, alertIndex);
}

int32_t FdeSubsetCheck(EngineState& state, int32_t n, const ReceiverSettings& settings,
                       const float* geometry) {
    const int32_t alertIndex = settings.alertIndex;
    if (n < kMinFdeMeasurements || n > kMaxMeasurements || alertIndex < 0 || alertIndex > 3) {
        return 0;
    }
    float worst = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        std::memset(state.SubsetGeometry[i], 0, sizeof(state.SubsetGeometry[i]));
        // A subset without a solution cannot protect against a fault: no FDE here.
        if (!SolveSubset(state, geometry, i, i, n)) {
            return 0;
        }
        bool ok = false;
        const float subsetMax = WorstSlope(state, i, n - 1, &ok);
        if (!ok) {
            return 0;
        }
        if (subsetMax > worst) {
            worst = subsetMax;
        }
    }
    const double protectionLevelM =
        double(worst) * ScaledBiasM(PbiasTable, n, settings.rangeSigmaM);
    state.diagnostics.worstProtectionLevelM = static_cast<float>(protectionLevelM);
    return ProtectionLevelWithinLimit(protectionLevelM, alertIndex);
}

}  // namespace orvane
