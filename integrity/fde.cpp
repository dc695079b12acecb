#include "integrity/fde.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

    const uint32_t usable = UsableSlotMask(state);
    for (int s = 0; s < kEngineSlots; ++s) {
        const uint8_t slotId = static_cast<uint8_t>(s);
        if ((usable & (1u << s)) == 0) {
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

int32_t FdeSubsetCheck(EngineState& state, int32_t n, int32_t alertIndex, const float* geometry) {
    ReceiverSettings settings;
    settings.alertIndex = alertIndex;
    return FdeSubsetCheck(state, n, settings, geometry);
}

namespace {

// Two doubles side by side. Every lane goes through the operations the one-column arithmetic
// names, in its order, each IEEE-rounded (no contraction, no fast-math): a lane's result has the
// bits the scalar code would give, only two columns are worked at once.
typedef double Lanes __attribute__((vector_size(16)));
typedef float FloatLanes __attribute__((vector_size(8)));

Lanes RoundToFloat(Lanes x) {
    return __builtin_convertvector(__builtin_convertvector(x, FloatLanes), Lanes);
}

typedef float FourFloats __attribute__((vector_size(16)));

FourFloats LoadFour(const float* p) {
    FourFloats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreFour(FourFloats v, float* p) {
    std::memcpy(p, &v, sizeof v);
}

FourFloats SquareRoot(FourFloats x) {
#if defined(__SSE__)
    return _mm_sqrt_ps(x);
#else
    return FourFloats{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

constexpr int kNormalEntries = 10;  // the distinct entries of the symmetric 4 x 4 normal matrix
constexpr int kEntryRow[kNormalEntries] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
constexpr int kEntryColumn[kNormalEntries] = {0, 1, 2, 3, 1, 2, 3, 2, 3, 3};
constexpr int kPaddedColumns = kMaxMeasurements + 1;  // an even count: columns go in pairs
constexpr int kSlopeColumns = 16;                     // and then four at a time

// What every subset of one measurement set shares. The normal-matrix sum of the subset that
// lacks column i is the running sum over the columns before i continued over those after it:
// the additions, in the order, of summing that subset from zero, so each subset pays only for
// its tail. The columns are held in double (exactly) for the solution's lanes.
struct SharedSums {
    Lanes products[kMaxMeasurements][kNormalEntries / 2];
    Lanes before[kMaxMeasurements + 1][kNormalEntries / 2];  // before[i]: columns 0..i-1
    alignas(16) double column[kGeometryRows][kPaddedColumns];
};

void ShareSums(const float* geometry, int32_t n, SharedSums& shared) {
    for (int r = 0; r < kGeometryRows; ++r) {
        for (int j = 0; j < kPaddedColumns; ++j)
            shared.column[r][j] = j < n ? double(geometry[r * kGeometryColumns + j]) : 0.0;
    }
    for (int q = 0; q < kNormalEntries / 2; ++q)
        shared.before[0][q] = Lanes{0.0, 0.0};
    for (int32_t j = 0; j < n; ++j) {
        for (int q = 0; q < kNormalEntries / 2; ++q) {
            const int a = 2 * q, b = 2 * q + 1;
            shared.products[j][q] =
                Lanes{shared.column[kEntryRow[a]][j], shared.column[kEntryRow[b]][j]} *
                Lanes{shared.column[kEntryColumn[a]][j], shared.column[kEntryColumn[b]][j]};
            shared.before[j + 1][q] = shared.before[j][q] + shared.products[j][q];
        }
    }
}

// The normal matrix of the subset that lacks column leaveOut (n: none), rounded to float.
void SubsetNormal(const SharedSums& shared, int32_t n, int32_t leaveOut, float normal[16]) {
    alignas(16) double sum[kNormalEntries];
    for (int q = 0; q < kNormalEntries / 2; ++q) {
        Lanes s = shared.before[leaveOut][q];
        for (int32_t j = leaveOut + 1; j < n; ++j)
            s = s + shared.products[j][q];
        sum[2 * q] = s[0];
        sum[2 * q + 1] = s[1];
    }
    for (int e = 0; e < kNormalEntries; ++e) {
        const float v = static_cast<float>(sum[e]);
        normal[kEntryRow[e] * 4 + kEntryColumn[e]] = v;
        normal[kEntryColumn[e] * 4 + kEntryRow[e]] = v;
    }
}

// The worst horizontal slope of the subset that lacks leaveOut (n: none), solved in strict mode:
// for each of its columns the solution x = inverse h, the parity term 1 - x.h, and the slope
// |x horizontal| / sqrt(parity). 0 with *ok false when the subset cannot be solved, or a parity
// term's square root is below kParityFloor or not a number.
float SubsetWorstSlope(const SharedSums& shared, int32_t n, int32_t leaveOut, bool* ok) {
    *ok = false;
    float inverse[16];
    SubsetNormal(shared, n, leaveOut, inverse);
    if (!InvertNormal4(kStrictInversion, inverse, inverse))
        return 0.0f;
    Lanes weight[16];
    for (int e = 0; e < 16; ++e)
        weight[e] = Lanes{double(inverse[e]), double(inverse[e])};

    alignas(16) float parity[kSlopeColumns];
    alignas(16) float horizontalSq[kSlopeColumns];
    for (int32_t j = 0; j < n; j += 2) {
        Lanes h[kGeometryRows];
        for (int r = 0; r < kGeometryRows; ++r)
            h[r] = Lanes{shared.column[r][j], shared.column[r][j + 1]};
        Lanes x[4];
        Lanes p = Lanes{1.0, 1.0};
        for (int r = 0; r < 4; ++r) {
            Lanes sum = Lanes{0.0, 0.0};
            for (int c = 0; c < 4; ++c)
                sum = sum + weight[r * 4 + c] * h[c];
            x[r] = RoundToFloat(sum);
            p = p - x[r] * h[r];
            p = RoundToFloat(p);
        }
        const Lanes sq = x[0] * x[0] + x[1] * x[1];
        for (int lane = 0; lane < 2; ++lane) {
            parity[j + lane] = static_cast<float>(p[lane]);
            horizontalSq[j + lane] = static_cast<float>(sq[lane]);
        }
    }
    for (int32_t j = n + (n % 2); j < kSlopeColumns; ++j) {
        parity[j] = 1.0f;
        horizontalSq[j] = 0.0f;
    }
    // The square roots and the slope of float operands rounded to float are the float
    // operations themselves (a double result rounded again to float is never off for a square
    // root or a quotient of floats), so they go four at a time in float.
    alignas(16) float rootParity[kSlopeColumns];
    alignas(16) float slope[kSlopeColumns];
    for (int j = 0; j < kSlopeColumns; j += 4) {
        const FourFloats root = SquareRoot(LoadFour(parity + j));
        const FourFloats ratio = SquareRoot(LoadFour(horizontalSq + j)) / root;
        StoreFour(root, rootParity + j);
        StoreFour(ratio, slope + j);
    }
    float worst = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        if (k == leaveOut)
            continue;
        if (std::isnan(rootParity[k]) || rootParity[k] < kParityFloor)
            return 0.0f;
        if (slope[k] > worst)
            worst = slope[k];
    }
    *ok = true;
    return worst;
}

}  // namespace

int32_t FdCheck(EngineState& state, int32_t n, const ReceiverSettings& settings,
                const float* geometry) {
    const int32_t alertIndex = settings.alertIndex;
    if (n < kMinFdMeasurements || n > kMaxMeasurements || alertIndex < 0 || alertIndex > 3) {
        return 0;
    }
    SharedSums shared;
    ShareSums(geometry, n, shared);
    bool ok = false;
    const float worst = SubsetWorstSlope(shared, n, n, &ok);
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
    SharedSums shared;
    ShareSums(geometry, n, shared);
    float worst = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        // A subset without a solution cannot protect against a fault: no FDE here.
        bool ok = false;
        const float subsetMax = SubsetWorstSlope(shared, n, i, &ok);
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
