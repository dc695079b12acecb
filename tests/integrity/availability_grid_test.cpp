// FDE and GPS at a grid of points on a real almanac, against an independent double-precision
// computation: Kepler positions, the 12 highest satellites at or above 2 degrees, a weighted
// least-squares fit with the barometric measurement, and the maximum slope over every subset
// lacking one measurement.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "files/almanac_file.h"
#include "geometry/almanac_engine.h"
#include "geometry/receiver.h"
#include "integrity/fde.h"
#include "integrity/gps.h"
#include "support/test_support.h"

namespace orvane {
namespace {

constexpr double kDeg = M_PI / 180.0;

void KeplerPosition(const AlmanacEntry& raw, int32_t engineWeek, double t, double out[3]) {
    const double toa = std::trunc(raw.toa / 4096.0 + 0.5) * 4096.0;
    const double e = std::trunc(raw.eccentricity / 4.7683715820313e-7 + 0.5) * 4.7683715820313e-7;
    const double rate = std::round(raw.rightAscensionRate / 1.1429048e-11) * 1.1429048e-11;
    const double incl =
        std::round((raw.inclination - 0.94247782) / 5.992112e-6) * 5.992112e-6 + 0.94247782;
    int dw = engineWeek - raw.week;
    if (dw > 512)
        dw -= 1024;
    if (dw < -512)
        dw += 1024;
    const double tk = dw * 604800.0 + t - toa;
    const double a = double(raw.sqrtA) * raw.sqrtA;
    const double m = raw.meanAnomaly + std::sqrt(3.986005e14 / (a * a * a)) * tk;
    double ecc = m;
    for (int i = 0; i < 20; ++i)
        ecc -= (ecc - e * std::sin(ecc) - m) / (1 - e * std::cos(ecc));
    const double nu = std::atan2(std::sqrt(1 - e * e) * std::sin(ecc), std::cos(ecc) - e);
    const double u = nu + raw.argOfPerigee, r = a * (1 - e * std::cos(ecc));
    const double we = 7.2921151467e-5;
    const double node = raw.rightAscension + (rate - we) * tk - we * toa;
    const double x = r * std::cos(u), y = r * std::sin(u);
    out[0] = x * std::cos(node) - y * std::cos(incl) * std::sin(node);
    out[1] = x * std::sin(node) + y * std::cos(incl) * std::cos(node);
    out[2] = y * std::sin(incl);
}

bool Invert4(double a[4][8]) {
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        if (std::fabs(a[p][c]) < 1e-12)
            return false;
        std::swap(a[c], a[p]);
        const double d = a[c][c];
        for (double& v : a[c])
            v /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    return true;
}

struct Reference {
    int used = 0;
    bool selectionAmbiguous = false;  // an elevation within 1e-5 of the mask or the 12th place
    bool gps = false;
    double protectionLevelM = 0.0;  // infinite when some subset cannot be solved
    bool fde = false;
};

Reference Evaluate(GeoPosition p, double t, int32_t week, double altitudeBaroSigma) {
    const double e2 = 0.00669437999, a = 6378137.0;
    const double sl = std::sin(p.latRad), cl = std::cos(p.latRad);
    const double so = std::sin(p.lonRad), co = std::cos(p.lonRad);
    const double n = a / std::sqrt(1 - e2 * sl * sl);
    const double rx[3] = {n * cl * co, n * cl * so, n * (1 - e2) * sl};
    const double east[3] = {-so, co, 0}, north[3] = {-sl * co, -sl * so, cl},
                 up[3] = {cl * co, cl * so, sl};
    struct Sat {
        double h[4];
        double up;
    };
    std::vector<Sat> visible;
    Reference ref;
    for (int prn = 1; prn <= 32; ++prn) {
        const AlmanacEntry& entry = g_almanac[prn];
        if (entry.health != 0)
            continue;
        int dw = week - entry.week;
        if (dw > 512)
            dw -= 1024;
        if (dw < -512)
            dw += 1024;
        if (std::abs(dw) > 38)
            continue;
        double sat[3];
        KeplerPosition(entry, week, t, sat);
        double los[3], r = 0.0;
        for (int i = 0; i < 3; ++i) {
            los[i] = sat[i] - rx[i];
            r += los[i] * los[i];
        }
        r = std::sqrt(r);
        double h[3] = {};
        for (int i = 0; i < 3; ++i) {
            h[0] += los[i] / r * east[i];
            h[1] += los[i] / r * north[i];
            h[2] += los[i] / r * up[i];
        }
        if (std::fabs(h[2] - 0.0348995) < 1e-5)
            ref.selectionAmbiguous = true;
        if (h[2] >= 0.0348995)
            visible.push_back({{h[0], h[1], h[2], -1.0}, h[2]});
    }
    std::sort(visible.begin(), visible.end(),
              [](const Sat& x, const Sat& y) { return x.up > y.up; });
    if (visible.size() > 12) {
        if (visible[11].up - visible[12].up < 1e-5)
            ref.selectionAmbiguous = true;
        visible.resize(12);
    }
    ref.used = static_cast<int>(visible.size());
    std::vector<std::array<double, 4>> cols;
    for (const Sat& s : visible)
        cols.push_back({s.h[0], s.h[1], s.h[2], s.h[3]});
    cols.push_back({0.0, 0.0, 33.3 / altitudeBaroSigma, 0.0});
    const int count = static_cast<int>(cols.size());

    auto solve = [&](int leaveOut, double inv[4][4]) {
        double m[4][8] = {};
        for (int k = 0; k < count; ++k) {
            if (k == leaveOut)
                continue;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    m[i][j] += cols[k][i] * cols[k][j];
        }
        for (int i = 0; i < 4; ++i)
            m[i][i + 4] = 1.0;
        if (!Invert4(m))
            return false;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                inv[i][j] = m[i][j + 4];
        return true;
    };
    double inv[4][4];
    ref.gps = count >= 4 && solve(-1, inv) && inv[0][0] + inv[1][1] >= 0 && inv[3][3] >= 0;

    if (count < 6) {
        ref.protectionLevelM = std::numeric_limits<double>::infinity();
        return ref;
    }
    double worst = 0.0;
    for (int out = 0; out < count; ++out) {
        if (!solve(out, inv)) {
            worst = std::numeric_limits<double>::infinity();
            break;
        }
        for (int k = 0; k < count; ++k) {
            if (k == out)
                continue;
            double s[4] = {}, hs = 0.0;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j)
                    s[i] += inv[i][j] * cols[k][j];
                hs += cols[k][i] * s[i];
            }
            worst = std::max(worst, std::hypot(s[0], s[1]) / std::sqrt(1.0 - hs));
        }
    }
    static const double kPbias[14] = {0,        0,         0,         0,         0,
                                      0,        235.70107, 245.99942, 253.37337, 259.3454,
                                      264.4183, 268.96942, 273.06497, 276.77396};
    ref.protectionLevelM = worst * kPbias[count];
    ref.fde = ref.protectionLevelM < 7408.0;
    return ref;
}

struct GridAlmanac {
    const char* file;
    int32_t week;
    double toa;
    std::vector<int> deselect;  // PRNs taken out, to thin the sky and reach outages
};

TEST(AvailabilityGrid, AgreesWithIndependentDoublePrecisionComputation) {
    const GridAlmanac almanacs[] = {
        {"almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt", 384, 147456.0, {}},
        {"almanacs/yuma/processyuma_current.week0132.alm",
         132,
         147456.0,
         {1, 3, 5, 7, 9, 12, 14, 16, 18, 20, 22, 24, 26, 29, 31}},
    };
    int points = 0, fdeOutages = 0, gpsOutages = 0, fdeDecided = 0;
    for (const auto& alm : almanacs) {
        SCOPED_TRACE(alm.file);
        ASSERT_EQ(LoadAlmanac(testing::TestDataPath(alm.file)), 1);
        for (int prn : alm.deselect)
            g_almanac[prn].health = kHealthDeselected;
        EngineState state{};
        SetEngineWeek(state, alm.week);
        LoadHealthyEntries(state, g_almanac);
        for (double dt : {-10800.0, 0.0, 5400.0}) {
            const double t = alm.toa + dt;
            for (int lat = -90; lat <= 90; lat += 10) {
                for (int lon = -180; lon < 180; lon += 10) {
                    SCOPED_TRACE(::testing::Message()
                                 << "lat " << lat << " lon " << lon << " t " << t);
                    const GeoPosition p{lat * kDeg, lon * kDeg};
                    const LocalFrame frame = LocalFrameAt(p);
                    float rx[3];
                    ReceiverPosition(frame, rx);
                    float altitude = 7315.0f;
                    const int32_t fde = FdeAvailable(state, &t, frame, rx, &altitude, 3);
                    const int used = state.diagnostics.satellitesUsed;
                    const float pl = state.diagnostics.worstProtectionLevelM;
                    const int32_t gps = GpsAvailable(state);
                    const Reference ref = Evaluate(p, t, alm.week, 477.0);
                    ++points;
                    fdeOutages += fde == 0;
                    gpsOutages += gps == 0;
                    if (ref.selectionAmbiguous)
                        continue;
                    ASSERT_EQ(used, ref.used);
                    ASSERT_EQ(gps, ref.gps ? 1 : 0);
                    if (std::isnan(pl)) {
                        // The engine gave up on a (nearly) degenerate subset: only right when
                        // the exact protection level is far beyond any alert limit.
                        ASSERT_EQ(fde, 0);
                        ASSERT_GT(ref.protectionLevelM, 10 * 7408.0);
                    } else if (std::isfinite(ref.protectionLevelM)) {
                        // Single precision loses accuracy on ill-conditioned skies; those lie
                        // far beyond the alert limit, where only that has to hold.
                        if (ref.protectionLevelM < 2 * 7408.0) {
                            ASSERT_NEAR(pl, ref.protectionLevelM, 5e-3 * ref.protectionLevelM);
                        } else {
                            ASSERT_GT(pl, 1.5 * 7408.0);
                        }
                    }
                    if (std::fabs(ref.protectionLevelM - 7408.0) > 0.01 * 7408.0) {
                        ASSERT_EQ(fde, ref.fde ? 1 : 0) << "protection level " << pl;
                        ++fdeDecided;
                    }
                }
            }
        }
    }
    // The thinned sky must exercise both verdicts.
    EXPECT_GT(fdeOutages, 20);
    EXPECT_LT(fdeOutages, points);
    EXPECT_GT(fdeDecided, points * 9 / 10);
    RecordProperty("points", points);
    RecordProperty("gpsOutages", gpsOutages);
}

}  // namespace
}  // namespace orvane
