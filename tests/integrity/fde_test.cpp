#include "integrity/fde.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "files/almanac_file.h"
#include "geometry/almanac_engine.h"
#include "geometry/kit.h"
#include "geometry/receiver.h"
#include "integrity/availability.h"
#include "integrity/gps.h"
#include "support/reference_math.h"
#include "support/test_support.h"
#include "sky.h"

namespace orvane {
namespace {

TEST(BaroSigma, PiecewiseModel) {
    struct Case {
        float altitudeM;
        double expected, tol;
    } cases[] = {
        {7315.0f, 477.0, 0.0},
        {5486.13f, 477.0, 0.0},
        {100.0f, 12.0 + 39.04 * 0.076556668, 1e-4},
        {60.96f, 12.0, 1e-9},
        {0.0f, 12.0, 0.0},
        {-500.0f, 12.0, 0.0},
        {3047.85f, 290.0, 1e-9},
        {5486.0f, 290.0 + (5486.0 - 3047.85) * 0.076693378, 1e-3},
        {1000.0f, 34.0 + (1000.0 - 304.79) * 0.10745275, 1e-3},
        {std::numeric_limits<float>::quiet_NaN(), 12.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.altitudeM);
        EXPECT_NEAR(BaroSigma(&c.altitudeM), c.expected, c.tol);
    }
    // Continuous at every joint.
    for (float joint : {152.39f, 304.79f, 1523.93f, 3047.85f, 5486.13f}) {
        const float below = std::nextafter(joint, 0.0f);
        EXPECT_NEAR(BaroSigma(&below), BaroSigma(&joint), 0.05) << joint;
    }
}

TEST(FdeAvailable, ThreeSatellitesGiveGpsButNotFde) {
    Sky sky;
    sky.Add(0, 0, 60);
    sky.Add(5, 120, 30);
    sky.Add(9, 240, 45);
    EXPECT_EQ(sky.Fde(), 0);
    EXPECT_EQ(sky.state().MeasurementCount, 4);
    EXPECT_EQ(sky.state().diagnostics.satellitesUsed, 3);
    EXPECT_EQ(GpsAvailable(sky.state()), 1);
    EXPECT_GT(sky.state().diagnostics.horizontalDilutionTerm, 0.0f);
}

TEST(FdeAvailable, FourSatellitesStoreFiveColumnsForGps) {
    Sky sky;
    sky.Add(0, 0, 60);
    sky.Add(1, 90, 30);
    sky.Add(2, 180, 45);
    sky.Add(3, 270, 20);
    EXPECT_EQ(sky.Fde(), 0);
    EXPECT_EQ(sky.state().MeasurementCount, 5);
    // Satellite columns: unit line of sight in east, north, up and -1 for the clock.
    EXPECT_NEAR(sky.Column(1, 0), std::cos(60 * kDeg), 1e-5);
    EXPECT_NEAR(sky.Column(0, 1), std::cos(30 * kDeg), 1e-5);
    EXPECT_NEAR(sky.Column(2, 3), std::sin(20 * kDeg), 1e-5);
    EXPECT_EQ(sky.Column(3, 2), -1.0f);
    // The barometric column: (0, 0, 33.3 / 477, 0) at 7315 m.
    EXPECT_EQ(sky.Column(0, 4), 0.0f);
    EXPECT_EQ(sky.Column(2, 4), float(33.3f / 477.0));
    EXPECT_EQ(sky.Column(3, 4), 0.0f);
    EXPECT_EQ(GpsAvailable(sky.state()), 1);
}

// Independent double-precision protection level of a measurement set (columns h_k): the
// largest slope sqrt(s_e^2 + s_n^2) / sqrt(1 - h_k' N^-1 h_k) over all subsets lacking one
// measurement, with s = N^-1 h_k of that subset.
struct Measurement {
    double h[4];
};

double ReferenceWorstSlope(const std::vector<Measurement>& set) {
    double worst = 0.0;
    for (size_t out = 0; out < set.size(); ++out) {
        double n[4][4] = {};
        for (size_t k = 0; k < set.size(); ++k) {
            if (k == out)
                continue;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    n[i][j] += set[k].h[i] * set[k].h[j];
        }
        double inv[4][4];
        if (!testing::InvertDouble4(n, inv))
            return std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < set.size(); ++k) {
            if (k == out)
                continue;
            double s[4] = {}, hs = 0.0;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j)
                    s[i] += inv[i][j] * set[k].h[j];
                hs += set[k].h[i] * s[i];
            }
            worst = std::max(worst, std::hypot(s[0], s[1]) / std::sqrt(1.0 - hs));
        }
    }
    return worst;
}

// The same for detection only: the largest slope of the whole set.
double ReferenceFullSetSlope(const std::vector<Measurement>& set) {
    double n[4][4] = {};
    for (const Measurement& m : set)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                n[i][j] += m.h[i] * m.h[j];
    double inv[4][4];
    if (!testing::InvertDouble4(n, inv))
        return std::numeric_limits<double>::infinity();
    double worst = 0.0;
    for (const Measurement& m : set) {
        double s[4] = {}, hs = 0.0;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j)
                s[i] += inv[i][j] * m.h[j];
            hs += m.h[i] * s[i];
        }
        worst = std::max(worst, std::hypot(s[0], s[1]) / std::sqrt(1.0 - hs));
    }
    return worst;
}

Measurement LineOfSight(double azimuthDeg, double elevationDeg) {
    return {{std::cos(elevationDeg * kDeg) * std::sin(azimuthDeg * kDeg),
             std::cos(elevationDeg * kDeg) * std::cos(azimuthDeg * kDeg),
             std::sin(elevationDeg * kDeg), -1.0}};
}

TEST(FdeAvailable, FiveSatellitesUseTheFirstPbias) {
    Sky sky;
    const double az[5] = {10, 80, 160, 230, 300}, el[5] = {70, 25, 40, 15, 35};
    std::vector<Measurement> set;
    for (int i = 0; i < 5; ++i) {
        sky.Add(i * 3, az[i], el[i]);
        set.push_back(
            {{std::cos(el[i] * kDeg) * std::sin(az[i] * kDeg),
              std::cos(el[i] * kDeg) * std::cos(az[i] * kDeg), std::sin(el[i] * kDeg), -1.0}});
    }
    set.push_back({{0.0, 0.0, 33.3 / 477.0, 0.0}});
    const int32_t fde = sky.Fde();
    EXPECT_EQ(sky.state().MeasurementCount, 6);
    const double expectedPl = ReferenceWorstSlope(set) * 235.70107;
    EXPECT_NEAR(sky.state().diagnostics.worstProtectionLevelM, expectedPl, 1e-3 * expectedPl);
    EXPECT_EQ(fde, expectedPl < 7408.0 ? 1 : 0);
}

TEST(FdeAvailable, KeepsTheTwelveHighestInChannelOrder) {
    Sky sky;
    // 14 satellites: slot s at elevation 10 + 5 s degrees, except two low ones late in the list.
    std::vector<double> elevation;
    for (int s = 0; s < 14; ++s) {
        const double el = (s == 4) ? 5.0 : (s == 9) ? 3.0 : 10.0 + 5.0 * s;
        elevation.push_back(std::min(el, 85.0));
        sky.Add(s, s * 25.0, elevation.back());
    }
    sky.Fde();
    EXPECT_EQ(sky.state().MeasurementCount, 13);
    EXPECT_EQ(sky.state().diagnostics.satellitesUsed, 12);
    // Slots 0..11 fill the twelve channels; slot 12 then replaces the lowest (channel 9, 3 deg)
    // and slot 13 the next lowest (channel 4, 5 deg). Columns follow the channels.
    const int expected[12] = {0, 1, 2, 3, 13, 5, 6, 7, 8, 12, 10, 11};
    for (int column = 0; column < 12; ++column) {
        EXPECT_NEAR(sky.Column(2, column), std::sin(elevation[expected[column]] * kDeg), 1e-5)
            << column;
    }
    EXPECT_EQ(sky.Column(3, 12), 0.0f);
    EXPECT_EQ(sky.Column(2, 12), float(33.3f / 477.0));
}

TEST(FdeAvailable, ALaterSatelliteAtTheLowestElevationReplacesIt) {
    // Mirror images east and west of the receiver at (0, 0) have bit-identical up components.
    Sky sky;
    for (int s = 0; s < 11; ++s)
        sky.Add(s, 10.0 + s * 30.0, 20.0 + s * 5.0);
    sky.Add(11, 90.0, 12.0);   // the lowest of twelve, east
    sky.Add(12, 270.0, 12.0);  // same elevation, west, later in slot order
    sky.Fde();
    EXPECT_EQ(sky.state().diagnostics.satellitesUsed, 12);
    EXPECT_LT(sky.Column(0, 11), 0.0f);  // column 11 now looks west
}

TEST(FdeAvailable, TwoDegreeMaskIsInclusive) {
    // Scan a satellite's node longitude in tiny steps around north of the receiver, where the
    // elevation changes smoothly, until its up component is exactly sin(2 deg) as a float.
    Sky probe;
    const LocalFrame frame = LocalFrameAt(GeoPosition{0.0, 0.0});
    float rx[3];
    ReceiverPosition(frame, rx);
    auto upOf = [&](double node, double u) {
        Sky one;
        one.AddAt(0, u, node);
        double sat[3];
        SatellitePosition(one.state(), 0, 0.0, sat);
        float los[3];
        for (int i = 0; i < 3; ++i)
            los[i] = float(sat[i] - double(rx[i]));
        const float r2 = float(Dot3(los, los));
        float r;
        SqrtF(&r2, &r);
        const float inv = float(1.0 / double(r));
        float unit[3];
        Scale3(los, &inv, unit);
        return float(Dot3(unit, frame.rows[2]));
    };
    // Argument of latitude putting the satellite a little above 2 degrees due north.
    double u = 1.30;
    while (upOf(0.0, u) > kElevationMask + 2e-5f)
        u += 1e-4;
    while (upOf(0.0, u) < kElevationMask + 1e-6f)
        u -= 1e-6;
    double lo = 0.0, hi = 0.3;  // up falls as the node moves off the receiver's meridian
    ASSERT_GE(upOf(lo, u), kElevationMask);
    ASSERT_LT(upOf(hi, u), kElevationMask);
    for (int i = 0; i < 200 && upOf(lo, u) != kElevationMask; ++i) {
        const double mid = 0.5 * (lo + hi);
        (upOf(mid, u) >= kElevationMask ? lo : hi) = mid;
    }
    ASSERT_EQ(upOf(lo, u), kElevationMask) << "no node gives the mask exactly";

    Sky at;
    at.AddAt(0, u, lo);
    at.Fde();
    EXPECT_EQ(at.state().diagnostics.satellitesUsed, 1);
    Sky below;
    below.AddAt(0, u, hi);
    below.Fde();
    EXPECT_EQ(below.state().diagnostics.satellitesUsed, 0);
    EXPECT_EQ(below.state().MeasurementCount, 1);
    EXPECT_EQ(GpsAvailable(below.state()), 0);
    (void)probe;
}

TEST(GpsAvailable, SatellitesInOneVerticalPlaneGiveNoGps) {
    // Satellites on the equator seen from (0, 0) all lie in the east-up plane: the north row
    // of the geometry is zero and the position block singular, however many there are.
    Sky sky;
    const double nodes[8] = {-1.2, -0.9, -0.6, -0.3, 0.2, 0.5, 0.8, 1.1};
    for (int s = 0; s < 8; ++s)
        sky.AddAt(s, 0.0, nodes[s], 0.0f);
    sky.Fde();
    EXPECT_GE(sky.state().diagnostics.satellitesUsed, 6);
    EXPECT_EQ(GpsAvailable(sky.state()), 0);
}

// Each receiver setting on a sky whose protection levels are worked out independently above.
TEST(ReceiverSettings, EachSettingAgainstAHandCheckedSky) {
    const double az[8] = {0, 45, 90, 135, 180, 225, 270, 315},
                 el[8] = {70, 25, 40, 15, 35, 55, 30, 10};
    const auto skyOf = [&](int satellites) {
        auto sky = std::make_unique<Sky>();
        for (int i = 0; i < satellites; ++i)
            sky->Add(i * 3, az[i], el[i]);
        return sky;
    };
    const auto setOf = [&](int satellites, bool baro) {
        std::vector<Measurement> set;
        for (int i = 0; i < satellites; ++i)
            set.push_back(LineOfSight(az[i], el[i]));
        if (baro)
            set.push_back({{0.0, 0.0, 33.3 / 477.0, 0.0}});
        return set;
    };
    const ReceiverSettings oceanic;
    ReceiverSettings noBaro;
    noBaro.baro = false;

    // Alert limit: six satellites' FDE level lies between 0.3 NM and 4 NM.
    {
        auto sky = skyOf(6);
        const double pl = ReferenceWorstSlope(setOf(6, true)) * 245.99942;
        ASSERT_GT(pl, 555.6);
        ASSERT_LT(pl, 7408.0);
        EXPECT_EQ(sky->Check(oceanic), 1);
        EXPECT_NEAR(sky->state().diagnostics.worstProtectionLevelM, pl, 1e-3 * pl);
        ReceiverSettings approach;
        approach.alertIndex = 0;
        EXPECT_EQ(sky->Check(approach), 0);
    }
    // Mask: the satellite at 10 degrees (slot 21) is used at 2 degrees, not at 12, and again
    // at 9.99.
    {
        auto sky = skyOf(8);
        sky->Check(oceanic);
        EXPECT_EQ(sky->state().diagnostics.satellitesUsed, 8);
        ReceiverSettings high;
        high.maskSin = float(std::sin(12.0 * kDeg));
        sky->Check(high);
        EXPECT_EQ(sky->state().diagnostics.satellitesUsed, 7);
        EXPECT_EQ(sky->state().diagnostics.usedSlots & (1u << 21), 0u);
        high.maskSin = float(std::sin(9.99 * kDeg));
        sky->Check(high);
        EXPECT_EQ(sky->state().diagnostics.satellitesUsed, 8);
    }
    // Barometric aiding off: no barometric column, so the six satellites that gave FDE with it
    // do not, and seven are needed.
    {
        auto six = skyOf(6);
        EXPECT_EQ(six->Check(noBaro), 0);
        EXPECT_EQ(six->state().MeasurementCount, 6);
        EXPECT_EQ(GpsAvailable(six->state()), 1);
        auto seven = skyOf(7);
        // Seven measurements: subsets of six, two degrees of freedom.
        const double pl = ReferenceWorstSlope(setOf(7, false)) * 245.99942;
        ASSERT_LT(pl, 7408.0);
        EXPECT_EQ(seven->Check(noBaro), 1);
        EXPECT_EQ(seven->state().MeasurementCount, 7);
        EXPECT_NEAR(seven->state().diagnostics.worstProtectionLevelM, pl, 1e-3 * pl);
        // Range sigma: without the barometric column the geometry stays, and the level
        // scales with the sigma.
        ReceiverSettings wide = noBaro;
        wide.rangeSigmaM = 66.6f;
        seven->Check(wide);
        EXPECT_NEAR(seven->state().diagnostics.worstProtectionLevelM, 2.0 * pl, 2e-3 * pl);
    }
    // Detection only: five satellites and the barometric column cannot exclude at 4 NM, but
    // detect; the whole set's level uses the bias for n - 4 = 2 degrees of freedom.
    {
        auto five = skyOf(5);
        EXPECT_EQ(five->Check(oceanic), 0);
        ReceiverSettings fd;
        fd.detectionOnly = true;
        const double pl = ReferenceFullSetSlope(setOf(5, true)) * 245.99942;
        ASSERT_LT(pl, 7408.0);
        EXPECT_EQ(five->Check(fd), 1);
        EXPECT_NEAR(five->state().diagnostics.worstProtectionLevelM, pl, 1e-3 * pl);
        // Three satellites and the barometric column: no degree of freedom left.
        auto three = skyOf(3);
        EXPECT_EQ(three->Check(fd), 0);
    }
    // The defaults are the engine's own: the same bits as the oceanic call.
    {
        auto a = skyOf(8);
        auto b = skyOf(8);
        EXPECT_EQ(a->Fde(), b->Check(oceanic));
        EXPECT_EQ(a->state().diagnostics.worstProtectionLevelM,
                  b->state().diagnostics.worstProtectionLevelM);
    }
}

// The biases are the noncentrality a chi-square test needs: with d degrees of freedom and a
// threshold set for a false alarm of 1/15000, a bias of sigma x pbias is missed with a
// probability of 0.001. The table's values and the derived ninth degree follow that rule.
TEST(ReceiverSettings, DetectionBiasesFollowTheRule) {
    using namespace boost::math;
    for (int d = 1; d <= 9; ++d) {
        SCOPED_TRACE(d);
        const double threshold = quantile(complement(chi_squared(d), 1.0 / 15000.0));
        const double lambda = non_central_chi_squared::find_non_centrality(d, threshold, 0.001);
        const double biasM = 33.3 * std::sqrt(lambda);
        EXPECT_NEAR(FdPbiasTable[d + 4], biasM, 0.05);
        if (d + 5 <= 13) {
            EXPECT_NEAR(PbiasTable[d + 5], biasM, 0.05);
        }
        if (d + 4 <= 12) {
            EXPECT_EQ(FdPbiasTable[d + 4], PbiasTable[d + 5]);
        }
    }
    EXPECT_EQ(ScaledBiasM(PbiasTable, 6, 33.3f), double(PbiasTable[6]));
    EXPECT_NEAR(ScaledBiasM(PbiasTable, 6, 16.65f), double(PbiasTable[6]) / 2.0, 1e-3);
}

TEST(FdeSubsetCheck, ProtectionLevelMustStayStrictlyBelowTheAlertLimit) {
    EXPECT_EQ(ProtectionLevelWithinLimit(7408.0, 3), 0);
    EXPECT_EQ(ProtectionLevelWithinLimit(std::nextafter(7408.0, 0.0), 3), 1);
    EXPECT_EQ(ProtectionLevelWithinLimit(555.6f, 0), 0);
    EXPECT_EQ(ProtectionLevelWithinLimit(555.5, 0), 1);
    EXPECT_EQ(ProtectionLevelWithinLimit(std::numeric_limits<double>::quiet_NaN(), 3), 0);
    EXPECT_EQ(ProtectionLevelWithinLimit(1.0, 4), 0);
    EXPECT_EQ(AlertLimitTable[3], 7408.0f);
    EXPECT_EQ(PbiasTable[6], 235.70107f);
    EXPECT_EQ(PbiasTable[13], 276.77396f);
    // Outside the measurement range nothing can be decided.
    EngineState state{};
    float g[kGeometryRows * kGeometryColumns] = {};
    EXPECT_EQ(FdeSubsetCheck(state, 5, 3, g), 0);
    EXPECT_EQ(FdeSubsetCheck(state, 6, 4, g), 0);
}

TEST(FdeSubsetCheck, UnsolvableSubsetMeansNoFde) {
    // Six columns where removing column 0 leaves the east row empty: that subset's normal
    // matrix fails the strict inversion.
    EngineState state{};
    float g[kGeometryRows * kGeometryColumns] = {};
    const float cols[6][4] = {{0.9f, 0.1f, 0.4f, -1}, {0, 0.8f, 0.6f, -1},  {0, -0.7f, 0.7f, -1},
                              {0, 0.3f, 0.95f, -1},   {0, -0.2f, 0.5f, -1}, {0, 0, 0.07f, 0}};
    for (int k = 0; k < 6; ++k)
        for (int r = 0; r < 4; ++r)
            g[r * kGeometryColumns + k] = cols[k][r];
    EXPECT_EQ(FdeSubsetCheck(state, 6, 3, g), 0);
}

// The subset test one column at a time, as the kit's float operations write it: copy the
// subset, form and invert its normal matrix, solve each column and keep the worst slope. The
// check works columns in vector lanes and shares the normal sums between subsets; its protection
// level must keep every bit of this.
struct ColumnByColumn {
    bool ok = false;
    float worstSlope = 0.0f;
};

ColumnByColumn WorstSlopeOneColumnAtATime(const float* geometry, int32_t n, int32_t leaveOut) {
    float sub[kGeometryRows * kGeometryColumns] = {};
    int32_t m = 0;
    for (int32_t j = 0; j < n; ++j) {
        if (j == leaveOut)
            continue;
        for (int r = 0; r < kGeometryRows; ++r)
            sub[r * kGeometryColumns + m] = geometry[r * kGeometryColumns + j];
        ++m;
    }
    float inverse[16];
    NormalMatrix4(m, sub, inverse);
    if (!InvertNormal4(kStrictInversion, inverse, inverse))
        return {};
    ColumnByColumn result;
    for (int32_t k = 0; k < m; ++k) {
        float h[4], x[4];
        for (int r = 0; r < 4; ++r)
            h[r] = sub[r * kGeometryColumns + k];
        float parity = 1.0f;
        for (int r = 0; r < 4; ++r) {
            x[r] = static_cast<float>(DotN(4, inverse + r * 4, h));
            parity = static_cast<float>(double(parity) - double(x[r]) * h[r]);
        }
        float p;
        SqrtF(&parity, &p);
        if (std::isnan(p) || p < kParityFloor)
            return {};
        const float horizontalSq = static_cast<float>(double(x[0]) * x[0] + double(x[1]) * x[1]);
        float horizontal;
        SqrtF(&horizontalSq, &horizontal);
        const float slope = static_cast<float>(double(horizontal) / p);
        if (slope > result.worstSlope)
            result.worstSlope = slope;
    }
    result.ok = true;
    return result;
}

// The protection level (m) of FDE, or of FD, worked one column at a time; NaN when undecided.
float ProtectionLevelOneColumnAtATime(const float* geometry, int32_t n,
                                      const ReceiverSettings& settings) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (settings.detectionOnly) {
        const ColumnByColumn whole = WorstSlopeOneColumnAtATime(geometry, n, -1);
        return whole.ok ? static_cast<float>(double(whole.worstSlope) *
                                             ScaledBiasM(FdPbiasTable, n, settings.rangeSigmaM))
                        : nan;
    }
    float worst = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const ColumnByColumn subset = WorstSlopeOneColumnAtATime(geometry, n, i);
        if (!subset.ok)
            return nan;
        worst = std::max(worst, subset.worstSlope);
    }
    return static_cast<float>(double(worst) * ScaledBiasM(PbiasTable, n, settings.rangeSigmaM));
}

uint32_t Bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(FdeSubsetCheck, KeepsEveryBitOfTheColumnByColumnArithmetic) {
    // Real skies over the globe (6 to 13 measurements, with and without the barometric column,
    // FDE and FD), then the same skies with columns made nearly alike so that subsets fail.
    ASSERT_EQ(LoadAlmanac(testing::TestDataPath(
                  "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")),
              1);
    EngineState state{};
    SetEngineWeek(state, 384);
    LoadHealthyEntries(state, g_almanac);
    ReceiverSettings fde, fd, noBaro;
    fd.detectionOnly = true;
    noBaro.baro = false;
    noBaro.rangeSigmaM = 20.0f;
    int compared = 0, undecided = 0, counts[kMaxMeasurements + 1] = {};
    for (const ReceiverSettings& settings : {fde, fd, noBaro}) {
        for (double t = 147456.0 - 43200.0; t <= 147456.0 + 43200.0; t += 3600.0 * 7) {
            for (int lat = -85; lat <= 85; lat += 17) {
                for (int lon = -180; lon < 180; lon += 23) {
                    const LocalFrame frame = LocalFrameAt(GeoPosition{lat * kDeg, lon * kDeg});
                    float rx[3];
                    ReceiverPosition(frame, rx);
                    float altitude = 7315.0f;
                    FdeAvailable(state, &t, frame, rx, &altitude, settings);
                    const int32_t n = state.MeasurementCount;
                    for (int variant = 0; variant < 3; ++variant) {
                        float g[kGeometryRows * kGeometryColumns];
                        std::memcpy(g, state.GeometryMatrix, sizeof g);
                        if (variant == 1 && n > 2) {
                            // The last satellite column a hair from the first one.
                            for (int r = 0; r < 3; ++r)
                                g[r * kGeometryColumns + n - 2] =
                                    std::nextafter(g[r * kGeometryColumns], 1.0f);
                        }
                        if (variant == 2) {
                            // Only the first column sees east: without it nothing is solved.
                            for (int32_t j = 1; j < n; ++j)
                                g[j] = 0.0f;
                        }
                        const int32_t minimum =
                            settings.detectionOnly ? kMinFdMeasurements : kMinFdeMeasurements;
                        if (n < minimum)
                            continue;
                        SCOPED_TRACE(::testing::Message() << "lat " << lat << " lon " << lon
                                                          << " t " << t << " n " << n
                                                          << " variant " << variant);
                        const float expected = ProtectionLevelOneColumnAtATime(g, n, settings);
                        state.diagnostics.worstProtectionLevelM =
                            std::numeric_limits<float>::quiet_NaN();
                        const int32_t available =
                            settings.detectionOnly ? FdCheck(state, n, settings, g)
                                                   : FdeSubsetCheck(state, n, settings, g);
                        const float got = state.diagnostics.worstProtectionLevelM;
                        if (std::isnan(expected)) {
                            EXPECT_TRUE(std::isnan(got));
                            EXPECT_EQ(available, 0);
                            ++undecided;
                        } else {
                            ASSERT_EQ(Bits(got), Bits(expected)) << got << " " << expected;
                            EXPECT_EQ(available, expected < 7408.0f ? 1 : 0);
                        }
                        ++compared;
                        ++counts[n];
                    }
                }
            }
        }
    }
    // Odd and even counts, and undecided sets, all met.
    for (int n = 8; n <= 13; ++n)
        EXPECT_GT(counts[n], 0) << n;
    EXPECT_GT(undecided, 0);
    EXPECT_GT(compared, 1000);
}

TEST(FdeAvailableAt, PointAfterSaturdayMidnightIsEvaluatedInTheNextWeek) {
    // Engine week 384; Sunday 2026-08-23 00:05 UTC is week 385, 300 s into it.
    ASSERT_EQ(LoadAlmanac(testing::TestDataPath(
                  "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")),
              1);
    EngineState viaDate{}, direct{};
    for (EngineState* s : {&viaDate, &direct}) {
        SetEngineWeek(*s, 384);
        LoadHealthyEntries(*s, g_almanac);
    }
    const GeoPosition point{50.0 * kDeg, -30.0 * kDeg};
    const CalendarDate sunday{8, 23, 2026};
    const TimeOfDay time{0, 5, 0};
    FdeAvailableAt(viaDate, point, kCruiseAltitudeM, sunday, time, kOceanic);

    const LocalFrame frame = LocalFrameAt(point);
    float rx[3];
    ReceiverPosition(frame, rx);
    float alt = kCruiseAltitudeM;
    const double nextWeek = 604800.0 + 300.0, sameWeek = 300.0;
    FdeAvailable(direct, &nextWeek, frame, rx, &alt, kOceanic);
    ASSERT_EQ(viaDate.MeasurementCount, direct.MeasurementCount);
    for (int i = 0; i < kGeometryRows * kGeometryColumns; ++i) {
        EXPECT_EQ(viaDate.GeometryMatrix[i], direct.GeometryMatrix[i]);
    }
    FdeAvailable(direct, &sameWeek, frame, rx, &alt, kOceanic);
    bool differs = direct.MeasurementCount != viaDate.MeasurementCount;
    for (int i = 0; i < 4 * direct.MeasurementCount && !differs; ++i) {
        differs = direct.GeometryMatrix[i] != viaDate.GeometryMatrix[i];
    }
    EXPECT_TRUE(differs) << "a week earlier the constellation must look different";
}

}  // namespace
}  // namespace orvane
