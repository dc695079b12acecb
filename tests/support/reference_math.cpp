/*
 * Computes reference results in double precision: a matrix inverse by row reduction, and a
 * satellite position by solving its orbit and turning it into the rotating Earth frame. The two
 * functions are independent and keep no state between calls.
 */
#include "support/reference_math.h"

#include <algorithm>
#include <cmath>

namespace orvane::testing {

bool InvertDouble4(const double in[4][4], double out[4][4], double minPivot) {
    double a[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = in[i][j];
            a[i][j + 4] = (i == j) ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        }
        // The largest remaining entry is still too small, so the matrix counts as singular; out
        // has not been written yet.
        if (std::fabs(a[pivot][col]) < minPivot)
            return false;
        std::swap(a[col], a[pivot]);
        // Copied because the loop below overwrites a[col][col] with 1; dividing by the live
        // element would leave the rest of the row unscaled. The factor f is copied for the same
        // reason.
        const double p = a[col][col];
        for (double& v : a[col])
            v /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[col][j];
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][j + 4];
    }
    return true;
}

void KeplerPosition(const AlmanacEntry& raw, int engineWeek, double t, double out[3]) {
    // Adding 0.5 and truncating rounds non-negative values to the nearest step: 150000 / 4096 +
    // 0.5 is 37.12, giving 37 x 4096 = 151552.
    const double toa = std::trunc(raw.toa / 4096.0 + 0.5) * 4096.0;
    const double e = std::trunc(raw.eccentricity / 4.7683715820313e-7 + 0.5) * 4.7683715820313e-7;
    const double rate = std::round(raw.rightAscensionRate / 1.1429048e-11) * 1.1429048e-11;
    const double incl =
        std::round((raw.inclination - 0.94247782) / 5.992112e-6) * 5.992112e-6 + 0.94247782;
    // Week numbers may wrap at 1024, so the difference is brought to the nearer side: engine week
    // 1 against almanac week 1023 gives -1022, then 2.
    int dw = engineWeek - raw.week;
    if (dw > 512)
        dw -= 1024;
    if (dw < -512)
        dw += 1024;
    const double tk = dw * 604800.0 + t - toa;
    const double a = double(raw.sqrtA) * raw.sqrtA;
    const double m = raw.meanAnomaly + std::sqrt(3.986005e14 / (a * a * a)) * tk;
    double ecc = m;
    // Newton's method starts from the mean anomaly and runs a fixed 20 steps, with no convergence
    // test.
    for (int i = 0; i < 20; ++i)
        ecc -= (ecc - e * std::sin(ecc) - m) / (1 - e * std::cos(ecc));
    const double nu = std::atan2(std::sqrt(1 - e * e) * std::sin(ecc), std::cos(ecc) - e);
    const double u = nu + raw.argOfPerigee;
    const double r = a * (1 - e * std::cos(ecc));
    const double earthRotation = 7.2921151467e-5;  // rad/s, WGS-84
    const double node = raw.rightAscension + (rate - earthRotation) * tk - earthRotation * toa;
    const double x = r * std::cos(u), y = r * std::sin(u);
    out[0] = x * std::cos(node) - y * std::cos(incl) * std::sin(node);
    out[1] = x * std::sin(node) + y * std::cos(incl) * std::cos(node);
    out[2] = y * std::sin(incl);
}

}  // namespace orvane::testing
