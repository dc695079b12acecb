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
#include "support/reference_math.h"
#include "support/test_support.h"

namespace orvane {
namespace {

constexpr double kDeg = M_PI / 180.0;

struct Reference {
    int used = 0;
    bool selectionAmbiguous = false;  // an elevation within 1e-5 of the mask or the 12th place
    bool gps = false;
    double protectionLevelM = 0.0;  // infinite when some subset cannot be solved
    bool fde = false;
};

// Selects the visible satellites, turns them and the barometric altitude into measurement columns,
// solves once with all of them for the GPS verdict, then once without each for the protection
// level. It reads the global g_almanac, so the almanac must be loaded and thinned before the call.
Reference Evaluate(GeoPosition p, double t, int32_t week, double altitudeBaroSigma) {
    const double e2 = 0.00669437999, a = 6378137.0;
    const double sl = std::sin(p.latRad), cl = std::cos(p.latRad);
    const double so = std::sin(p.lonRad), co = std::cos(p.lonRad);
    const double n = a / std::sqrt(1 - e2 * sl * sl);
    // The receiver sits on the ellipsoid surface; altitude enters only through the weight of the
    // barometric column.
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
        // Brings the week difference into half a rollover either way: week 10 against 1000 gives
        // -990, then 34, which passes the 38-week limit.
        int dw = week - entry.week;
        if (dw > 512)
            dw -= 1024;
        if (dw < -512)
            dw += 1024;
        if (std::abs(dw) > 38)
            continue;
        double sat[3];
        testing::KeplerPosition(entry, week, t, sat);
        double los[3], r = 0.0;
        for (int i = 0; i < 3; ++i) {
            los[i] = sat[i] - rx[i];
            r += los[i] * los[i];
        }
        r = std::sqrt(r);
        // Direction cosines of the line of sight in east, north and up; h[2] is the sine of the
        // elevation, so the mask is compared without an arc sine.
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
        // When the 12th and 13th are nearly level, rounding may make the engine keep the other
        // one, and the two results would rest on different satellites.
        if (visible[11].up - visible[12].up < 1e-5)
            ref.selectionAmbiguous = true;
        visible.resize(12);
    }
    ref.used = static_cast<int>(visible.size());
    std::vector<std::array<double, 4>> cols;
    for (const Sat& s : visible)
        cols.push_back({s.h[0], s.h[1], s.h[2], s.h[3]});
    // Satellite columns have weight 1, so the barometric one is scaled by range sigma over its own
    // sigma: 33.3 / 477 is about 0.07. It measures height only, hence the zero clock term.
    cols.push_back({0.0, 0.0, 33.3 / altitudeBaroSigma, 0.0});
    const int count = static_cast<int>(cols.size());

    // Sums the normal matrix over the columns except leaveOut and inverts it; -1 matches no column
    // and keeps them all. False means that the subset has no usable solution.
    auto solve = [&](int leaveOut, double inv[4][4]) {
        double m[4][4] = {};
        for (int k = 0; k < count; ++k) {
            if (k == leaveOut)
                continue;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    m[i][j] += cols[k][i] * cols[k][j];
        }
        return testing::InvertDouble4(m, inv, 1e-12);
    };
    double inv[4][4];
    // The barometric column counts as a measurement, so three satellites can be enough.
    ref.gps = count >= 4 && solve(-1, inv) && inv[0][0] + inv[1][1] >= 0 && inv[3][3] >= 0;

    // With five columns, leaving one out leaves four for four unknowns: no redundancy, and 1 - hs
    // below would be 0.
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
            // s is the position error caused by a unit bias in measurement k, and hs is the share
            // of that bias the fit absorbs. Horizontal error over sqrt(1 - hs) is therefore the
            // slope: how far the position moves for each unit that shows in the residuals.
            double s[4] = {}, hs = 0.0;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j)
                    s[i] += inv[i][j] * cols[k][j];
                hs += cols[k][i] * s[i];
            }
            worst = std::max(worst, std::hypot(s[0], s[1]) / std::sqrt(1.0 - hs));
        }
    }
    // Indexed by the full count, including the barometric column and the one left out. The cut to
    // 12 satellites keeps the index at 13 or less, and the early return keeps it at 6 or more.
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
        // Must come after LoadAlmanac and before LoadHealthyEntries, so that the engine and
        // Evaluate, which skips nonzero health, work from the same thinned sky.
        for (int prn : alm.deselect)
            g_almanac[prn].health = kHealthDeselected;
        EngineState state{};
        SetEngineWeek(state, alm.week);
        LoadHealthyEntries(state, g_almanac);
        for (double dt : {-10800.0, 0.0, 5400.0}) {
            const double t = alm.toa + dt;
            for (int lat = -90; lat <= 90; lat += 10) {
                // Longitude stops short of 180, which is the same meridian as -180. The grid has
                // 19 * 36 places, three times and two almanacs: 4104 points.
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
                    // GpsAvailable is given no position or time, only the state, so it has to
                    // follow FdeAvailable for the same point.
                    const int32_t gps = GpsAvailable(state);
                    const Reference ref = Evaluate(p, t, alm.week, 477.0);
                    ++points;
                    fdeOutages += fde == 0;
                    gpsOutages += gps == 0;
                    // Skipped points have already been counted in points and the outage totals,
                    // but they never reach fdeDecided.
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
                            // The reference is at least 14816 m here, so the engine may be well
                            // off, but it must stay above 11112 m and thus clearly an outage.
                            ASSERT_GT(pl, 1.5 * 7408.0);
                        }
                    }
                    // Within 1 percent of the limit, about 74 m, rounding alone could flip the
                    // verdict. The band is wider than the 0.5 percent allowed on the level itself.
                    // An infinite reference passes this test and demands an outage.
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
    // Guards against the skips above hiding the comparison: at least nine points in ten must have
    // had their verdict checked.
    EXPECT_GT(fdeDecided, points * 9 / 10);
    RecordProperty("points", points);
    RecordProperty("gpsOutages", gpsOutages);
}

}  // namespace
}  // namespace orvane
