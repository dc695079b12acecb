/*
 * Checks the angle, rounding, vector and 4x4 matrix helpers against hand-worked values and
 * double-precision references. Results are compared exactly where the rounding or the order of
 * operations is part of the contract, and within a tolerance where single-precision inversion
 * limits them. The matrix tests share one layout: four rows (east, north, up, clock) with a stride
 * of kGeometryColumns and one column per measurement. NormalMatrix4 turns such a geometry into the
 * matrix that InvertNormal4 inverts, while SolveGeometry takes the geometry itself and overwrites
 * it with the solution. Random geometries come from fixed seeds, so a failing trial can be
 * repeated.
 */
#include "geometry/kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "support/reference_math.h"

namespace orvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The range is (-pi, pi]: -pi comes back as +pi. The wrap is done in double with the float
// constant kTwoPiF, so 7 gives 7 - double(kTwoPiF), about 0.7168, and using a more exact 2 pi
// would break the equality.
TEST(WrapPi, RangeIsHalfOpenAtMinusPi) {
    const float pi = kPiF, minusPi = -kPiF, seven = 7.0f, minusSeven = -7.0f, zero = 0.0f;
    EXPECT_EQ(WrapPi(&pi), double(kPiF));
    EXPECT_EQ(WrapPi(&minusPi), double(kPiF));
    EXPECT_EQ(WrapPi(&seven), 7.0 - double(kTwoPiF));
    EXPECT_EQ(WrapPi(&minusSeven), -7.0 + double(kTwoPiF));
    EXPECT_EQ(WrapPi(&zero), 0.0);
}

// With x equal to 0 the answer depends on y alone: 0 for 0, +pi/2 above it and -pi/2 otherwise. A
// NaN is neither zero nor greater than zero and so ends at -pi/2, where std::atan2 would return
// NaN.
TEST(Atan2F, ZeroXRulesAndQuadrants) {
    struct Case {
        float y, x;
        double expected;
    } cases[] = {
        {0.0f, -1.0f, double(kPiF)},      {0.0f, 0.0f, 0.0},
        {-1.0f, 0.0f, -double(kHalfPiF)}, {1.0f, 0.0f, double(kHalfPiF)},
        {kNaN, 0.0f, -double(kHalfPiF)},  {1.0f, 1.0f, double(float(M_PI / 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "y=" << c.y << " x=" << c.x);
        EXPECT_EQ(Atan2F(&c.y, &c.x), c.expected);
    }
    // Third quadrant comes back negative, within float precision of the true angle.
    const float y = -1.0f, x = -1.0f;
    EXPECT_NEAR(Atan2F(&y, &x), -3.0 * M_PI / 4.0, 1e-6);
}

// 0.49999997f is the largest float below one half; adding 0.5f to it in float rounds to 1, so the
// plain add-and-truncate method would fail that case. Values beyond int32 saturate and NaN gives
// 0, because a bare cast of either is undefined behaviour.
TEST(RoundToInt, HalvesAwayFromZero) {
    struct Case {
        float x;
        int32_t expected;
    } cases[] = {{2.5f, 3},
                 {-2.5f, -3},
                 {-0.4f, 0},
                 {0.49999997f, 0},
                 {-700.4f, -700},
                 {1e30f, std::numeric_limits<int32_t>::max()},
                 {-1e30f, std::numeric_limits<int32_t>::min()},
                 {kNaN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundToInt(c.x), c.expected);
    }
}

// The results are those of !(x >= 0). A plain x < 0 would give 0 for NaN, and std::signbit would
// give 1 for -0.0, so neither can replace it.
TEST(IsNegative, IsASignTestNotAFinitenessTest) {
    const float nan = kNaN, inf = kInf, minusInf = -kInf, minusZero = -0.0f, tiny = -1e-30f;
    EXPECT_EQ(IsNegative(&nan), 1);
    EXPECT_EQ(IsNegative(&inf), 0);
    EXPECT_EQ(IsNegative(&minusInf), 1);
    EXPECT_EQ(IsNegative(&minusZero), 0);
    EXPECT_EQ(IsNegative(&tiny), 1);
}

TEST(Dot3, SumsInTheOrderZYX) {
    // In the order z, y, x the 1 is absorbed by -1e30 before +1e30 cancels it; x, y, z
    // order would give 1.
    const float a[3] = {1e30f, -1e30f, 1.0f};
    const float b[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(Dot3(a, b), 0.0);
}

TEST(VectorOps, CrossScaleAddAndInPlaceUse) {
    float a[3] = {1.0f, 2.0f, 3.0f};
    const float b[3] = {4.0f, 5.0f, 6.0f};
    float c[3];
    Cross3(a, b, c);
    EXPECT_EQ(c[0], -3.0f);
    EXPECT_EQ(c[1], 6.0f);
    EXPECT_EQ(c[2], -3.0f);
    // The whole product must be computed before anything is stored. Writing a[0] = -3 first would
    // make the second component 3 * 4 - (-3) * 6 = 30 instead of 6.
    Cross3(a, b, a);  // result may share storage with an input
    EXPECT_EQ(a[0], -3.0f);
    EXPECT_EQ(a[2], -3.0f);
    const float two = 2.0f;
    Scale3(a, &two, a);
    // The second component was 6 after the in-place product and is doubled here, which also
    // confirms the middle element that the two checks above leave out.
    EXPECT_EQ(a[1], 12.0f);
    Add3(a, b, c);
    EXPECT_EQ(c[0], -2.0f);
    // A count of zero or below means an empty sum, not an error.
    EXPECT_EQ(DotN(0, a, b), 0.0);
    EXPECT_EQ(DotN(-3, a, b), 0.0);
    EXPECT_EQ(DotN(3, a, b), -24.0 + 60.0 - 36.0);
}

TEST(SinCosF, AngleMayShareStorageWithAResult) {
    float angle = 0.5f;
    float c;
    // The sine replaces the angle, so the cosine must come from the value read beforehand:
    // cos(0.5) is 0.8776, while the cosine of the stored sine would be 0.8873.
    SinCosF(&angle, &angle, &c);
    EXPECT_EQ(angle, float(std::sin(0.5)));
    EXPECT_EQ(c, float(std::cos(0.5)));
}

void Identity(float* m) {
    for (int i = 0; i < 16; ++i) {
        // In a 4x4 matrix stored by rows the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

TEST(InvertNormal4, IdentityGivesIdentityInEveryMode) {
    for (int32_t mode : {0, 3, 5}) {
        float n[16], inv[16];
        Identity(n);
        ASSERT_EQ(InvertNormal4(mode, n, inv), 1);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(inv[i], n[i]) << "mode " << mode << " entry " << i;
        }
    }
}

// Mode 0 tolerates a zero pivot only in the clock row; a singular position block is refused in
// every mode.
TEST(InvertNormal4, SingularPositionBlockFailsInEveryMode) {
    for (int32_t mode : {0, 3, 5}) {
        float n[16];
        Identity(n);
        n[10] = 0.0f;  // up row empty: the 3x3 block is singular
        float inv[16];
        EXPECT_EQ(InvertNormal4(mode, n, inv), 0) << mode;
        // NaN compares unequal to zero, so a pivot check written as a test for equality with zero
        // would let this one through.
        n[10] = kNaN;
        EXPECT_EQ(InvertNormal4(mode, n, inv), 0) << mode;
    }
}

TEST(InvertNormal4, ZeroClockPivotFailsStrictAndIsKeptWhenLenient) {
    // Clock row equals the east row: Schur complement c - b'A^-1 b is exactly 0.
    const float n[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    float inv[16];
    EXPECT_EQ(InvertNormal4(3, n, inv), 0);
    EXPECT_EQ(InvertNormal4(5, n, inv), 0);
    // Mode 0 goes on with the pivot of 1 - 1 = 0 and stores 0 for the clock variance instead of
    // dividing by it. The position block is then the inverse of the 3x3 block alone, here the
    // identity.
    ASSERT_EQ(InvertNormal4(0, n, inv), 1);
    EXPECT_EQ(inv[15], 0.0f);
    EXPECT_EQ(inv[0], 1.0f);
    EXPECT_EQ(inv[5], 1.0f);
    EXPECT_EQ(inv[10], 1.0f);
}

// A well-conditioned geometry: unit lines of sight and a clock column of -1, plus a barometric
// column (0, 0, w, 0), as the integrity checks build it.
void RandomGeometry(std::mt19937& rng, int n, float* g) {
    std::uniform_real_distribution<double> az(-M_PI, M_PI), el(0.05, 1.5);
    // Clears the full array, not just n columns, so g must have room for kGeometryRows *
    // kGeometryColumns floats. The zeros also supply the east, north and clock entries of the
    // barometric column.
    std::memset(g, 0, sizeof(float) * kGeometryRows * kGeometryColumns);
    // Columns 0 to n - 2 are satellites; column n - 1 is kept for the barometric row set after the
    // loop.
    for (int k = 0; k < n - 1; ++k) {
        const double a = az(rng), e = el(rng);
        g[0 * kGeometryColumns + k] = float(std::cos(e) * std::sin(a));
        g[1 * kGeometryColumns + k] = float(std::cos(e) * std::cos(a));
        g[2 * kGeometryColumns + k] = float(std::sin(e));
        g[3 * kGeometryColumns + k] = -1.0f;
    }
    g[2 * kGeometryColumns + n - 1] = 0.0698f;
}

TEST(InvertNormal4, AgreesWithDoubleInverseAndWorksInPlace) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        float g[kGeometryRows * kGeometryColumns];
        // Runs through 6 to 13 columns, so the matrix is formed from 5 to 12 satellites plus the
        // barometer.
        const int n = 6 + trial % 8;
        RandomGeometry(rng, n, g);
        float normal[16];
        NormalMatrix4(n, g, normal);
        double nd[16], invd[16];
        for (int i = 0; i < 16; ++i)
            nd[i] = normal[i];
        ASSERT_TRUE(testing::InvertDouble4(reinterpret_cast<const double(*)[4]>(nd),
                                           reinterpret_cast<double(*)[4]>(invd)));

        // Single-precision inversion error grows with the condition number |N| |N^-1|.
        double nMax = 0.0, iMax = 0.0;
        for (int i = 0; i < 16; ++i) {
            nMax = std::max(nMax, std::fabs(nd[i]));
            iMax = std::max(iMax, std::fabs(invd[i]));
        }
        // The relative error grows with |N| |N^-1|, and multiplying by the size of the inverse
        // once more makes it absolute, hence iMax squared.
        const double tol = 1e-6 * (1.0 + nMax * iMax * iMax);

        float inv[16];
        ASSERT_EQ(InvertNormal4(3, normal, inv), 1);
        float inPlace[16];
        std::memcpy(inPlace, normal, sizeof inPlace);
        ASSERT_EQ(InvertNormal4(3, inPlace, inPlace), 1);
        for (int i = 0; i < 16; ++i) {
            // Exact equality: sharing storage may not change a single rounding.
            EXPECT_EQ(inPlace[i], inv[i]);
            EXPECT_NEAR(inv[i], invd[i], tol);
        }
    }
}

TEST(NormalMatrix4, IsSymmetricSumOfOuterProducts) {
    std::mt19937 rng(3);
    float g[kGeometryRows * kGeometryColumns];
    RandomGeometry(rng, 9, g);
    float n[16];
    NormalMatrix4(9, g, n);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double expected = 0.0;
            for (int k = 0; k < 9; ++k) {
                // The product of two floats is exact in double, so rounding happens only in the
                // sum and in the final conversion. The exact comparison below therefore expects
                // NormalMatrix4 to accumulate in double too.
                expected += double(g[i * kGeometryColumns + k]) * g[j * kGeometryColumns + k];
            }
            EXPECT_EQ(n[i * 4 + j], float(expected));
            EXPECT_EQ(n[i * 4 + j], n[j * 4 + i]);
        }
    }
    EXPECT_EQ(n[15], 8.0f);  // eight clock entries of -1
}

TEST(SolveGeometry, SolutionColumnsParityAndVariances) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 50; ++trial) {
        const int n = 5 + trial % 9;
        float g[kGeometryRows * kGeometryColumns];
        RandomGeometry(rng, n, g);
        // SolveGeometry overwrites g with the solution matrix, and the checks below still need the
        // input columns.
        float original[kGeometryRows * kGeometryColumns];
        std::memcpy(original, g, sizeof g);

        double nd[16] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < n; ++k)
                    nd[i * 4 + j] +=
                        double(g[i * kGeometryColumns + k]) * g[j * kGeometryColumns + k];
        double invd[16];
        ASSERT_TRUE(testing::InvertDouble4(reinterpret_cast<const double(*)[4]>(nd),
                                           reinterpret_cast<double(*)[4]>(invd)));

        float parity[kGeometryColumns], variance[4];
        ASSERT_EQ(SolveGeometry(3, n, g, parity, variance), 1);
        for (int k = 0; k < n; ++k) {
            // Gathers h' N^-1 h for column k, h being that column of the input. The parity value
            // is 1 minus this, the diagonal entry of I - G' N^-1 G.
            double hNh = 0.0;
            for (int r = 0; r < 4; ++r) {
                double x = 0.0;
                for (int c = 0; c < 4; ++c)
                    x += invd[r * 4 + c] * original[c * kGeometryColumns + k];
                EXPECT_NEAR(g[r * kGeometryColumns + k], x, 1e-4 * (1.0 + std::fabs(x)));
                hNh += x * original[r * kGeometryColumns + k];
            }
            EXPECT_NEAR(parity[k], 1.0 - hNh, 1e-4);
        }
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(variance[r], invd[r * 4 + r], 1e-4 * (1.0 + invd[r * 4 + r]));
        }
    }
}

TEST(SolveGeometry, FailedInversionLeavesEverythingUntouched) {
    // Every line of sight in the north-up plane: the east row is empty and the block singular.
    float g[kGeometryRows * kGeometryColumns] = {};
    for (int k = 0; k < 5; ++k) {
        g[1 * kGeometryColumns + k] = 0.2f * float(k);
        g[2 * kGeometryColumns + k] = 0.9f;
        g[3 * kGeometryColumns + k] = -1.0f;
    }
    float before[kGeometryRows * kGeometryColumns];
    std::memcpy(before, g, sizeof g);
    float parity[kGeometryColumns], variance[4];
    // Marker values fill the whole arrays, so a write to any element, even one beyond the five
    // columns in use, shows up after the failed call.
    std::fill(std::begin(parity), std::end(parity), 42.0f);
    std::fill(std::begin(variance), std::end(variance), 43.0f);
    // The lenient mode is included because its tolerance does not extend to the empty east row, so
    // it must fail without writing just as mode 3 does.
    for (int32_t mode : {0, 3}) {
        EXPECT_EQ(SolveGeometry(mode, 5, g, parity, variance), 0);
        EXPECT_EQ(std::memcmp(before, g, sizeof g), 0);
        for (float p : parity)
            EXPECT_EQ(p, 42.0f);
        for (float v : variance)
            EXPECT_EQ(v, 43.0f);
    }
}

}  // namespace
}  // namespace orvane
