#include "geometry/kit.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane {

void SqrtF(const float* x, float* out) {
    *out = static_cast<float>(std::sqrt(double(*x)));
}

// Out of line for the reason given at SinCosF: each result is rounded to float as written.
[[gnu::noinline]] void SinF(const float* x, float* out) {
    *out = static_cast<float>(std::sin(double(*x)));
}

[[gnu::noinline]] void CosF(const float* x, float* out) {
    *out = static_cast<float>(std::cos(double(*x)));
}

void AtanF(const float* x, float* out) {
    *out = static_cast<float>(std::atan2(double(*x), 1.0));
}

// Kept out of line on purpose: GCC 12 with link-time optimisation, once this was inlined next to
// the orbit terms, was seen to use the double sine and cosine of the node where the float
// results belong (the rounding to float dropped), moving satellite positions by centimetres.
// A call boundary leaves each result rounded as written.
[[gnu::noinline]] void SinCosF(const float* angleRad, float* sinOut, float* cosOut) {
    const double angle = *angleRad;
    *sinOut = static_cast<float>(std::sin(angle));
    *cosOut = static_cast<float>(std::cos(angle));
}

double Atan2F(const float* y, const float* x) {
    if (*x == 0.0f) {
        if (*y == 0.0f) {
            return 0.0;
        }
        return *y > 0.0f ? double(kHalfPiF) : -double(kHalfPiF);
    }
    const float q = static_cast<float>(double(*y) / double(*x));
    float t;
    AtanF(&q, &t);
    if (*x < 0.0f) {
        const float shifted = static_cast<float>(double(kPiF) + double(t));
        return WrapPi(&shifted);
    }
    return t;
}

double WrapPi(const float* angleRad) {
    const double angle = *angleRad;
    const double k = std::trunc(angle / double(kTwoPiF));
    const double r = angle - k * double(kTwoPiF);
    if (r > double(kPiF)) {
        return r - double(kTwoPiF);
    }
    if (r <= -double(kPiF)) {
        return r + double(kTwoPiF);
    }
    return r;
}

int32_t RoundToInt(float x) {
    const double shifted = IsNegative(&x) ? double(x) - 0.5 : 0.5 + double(x);
    if (std::isnan(shifted)) {
        return 0;
    }
    // Saturate instead of overflowing: a wild value from a file must not be undefined.
    constexpr double kMax = double(std::numeric_limits<int32_t>::max());
    constexpr double kMin = double(std::numeric_limits<int32_t>::min());
    if (shifted >= kMax) {
        return std::numeric_limits<int32_t>::max();
    }
    if (shifted <= kMin) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(shifted);
}

int32_t IsNegative(const float* x) {
    return (std::isnan(*x) || *x < 0.0f) ? 1 : 0;
}

double Dot3(const float* a, const float* b) {
    return (double(a[2]) * b[2] + double(a[1]) * b[1]) + double(a[0]) * b[0];
}

void Cross3(const float* a, const float* b, float* out) {
    const float x = static_cast<float>(double(a[1]) * b[2] - double(a[2]) * b[1]);
    const float y = static_cast<float>(double(a[2]) * b[0] - double(a[0]) * b[2]);
    const float z = static_cast<float>(double(a[0]) * b[1] - double(a[1]) * b[0]);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void Scale3(const float* source, const float* scalar, float* out) {
    const double s = *scalar;
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(double(source[i]) * s);
    }
}

void Add3(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(double(a[i]) + double(b[i]));
    }
}

double DotN(int32_t n, const float* a, const float* b) {
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        sum += double(a[i]) * b[i];
    }
    return sum;
}

void NormalMatrix4(int32_t n, const float* geometry, float* normal) {
    for (int i = 0; i < 4; ++i) {
        for (int j = i; j < 4; ++j) {
            const float v = static_cast<float>(
                DotN(n, geometry + i * kGeometryColumns, geometry + j * kGeometryColumns));
            normal[i * 4 + j] = v;
            normal[j * 4 + i] = v;
        }
    }
}

int32_t InvertNormal4(int32_t mode, const float* normal, float* inverse) {
    // Everything the result overwrites is read into locals first, so inverse may be normal.
    float rows[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rows[i][j] = normal[i * 4 + j];
        }
    }
    const float b[3] = {normal[12], normal[13], normal[14]};
    const float c = normal[15];

    float cof[3][3];
    Cross3(rows[1], rows[2], cof[0]);
    const float det = static_cast<float>(Dot3(cof[0], rows[0]));
    if (std::isnan(det) || det < kDeterminantFloor) {
        return 0;
    }
    Cross3(rows[2], rows[0], cof[1]);
    Cross3(rows[0], rows[1], cof[2]);

    const float f = static_cast<float>(1.0 / double(det));
    float w[3];
    for (int i = 0; i < 3; ++i) {
        Scale3(cof[i], &f, cof[i]);  // row i of the inverse of the position block
        w[i] = static_cast<float>(Dot3(cof[i], b));
    }

    // Schur complement of the position block: the clock pivot.
    const float s = static_cast<float>(double(c) - Dot3(w, b));
    inverse[15] = s;
    if (s > kDeterminantFloor) {
        inverse[15] = static_cast<float>(1.0 / double(s));
    } else if (mode == 3 || mode == 5) {
        return 0;
    }

    const float minusPivot = -inverse[15];
    float row3[3];
    Scale3(w, &minusPivot, row3);
    for (int i = 0; i < 3; ++i) {
        inverse[12 + i] = row3[i];
        inverse[i * 4 + 3] = row3[i];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const float v = static_cast<float>(double(cof[i][j]) - double(row3[i]) * w[j]);
            inverse[i * 4 + j] = v;
            inverse[j * 4 + i] = v;
        }
    }
    return 1;
}

int32_t SolveGeometry(int32_t mode, int32_t n, float* geometry, float* parity, float* variance) {
    float inv[16];
    NormalMatrix4(n, geometry, inv);
    if (!InvertNormal4(mode, inv, inv)) {
        return 0;
    }
    for (int32_t k = 0; k < n; ++k) {
        float h[4];
        for (int r = 0; r < 4; ++r) {
            h[r] = geometry[r * kGeometryColumns + k];
        }
        parity[k] = 1.0f;
        for (int r = 0; r < 4; ++r) {
            const float x = static_cast<float>(DotN(4, inv + r * 4, h));
            geometry[r * kGeometryColumns + k] = x;
            parity[k] = static_cast<float>(double(parity[k]) - double(x) * h[r]);
        }
    }
    for (int r = 0; r < 4; ++r) {
        variance[r] = inv[r * 4 + r];
    }
    return 1;
}

}  // namespace orvane
