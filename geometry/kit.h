#pragma once
// Leaf operations shared by the satellite and integrity engine. Every value passed in memory is
// a 32-bit float; products, sums and quotients are formed in double and rounded to float only
// where a float is stored. Functions returning double hand back the unrounded value.

#include <cstdint>

namespace orvane {

constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kHalfPiF = 1.5707964f;
constexpr float kDeterminantFloor = 1e-25f;  // determinant and clock-pivot floor

/// Geometry matrix layout: 4 rows (east, north, up, clock) of 13 columns, row stride 13.
constexpr int kGeometryRows = 4;
constexpr int kGeometryColumns = 13;

/// Inversion modes of InvertNormal4: 3 and 5 are strict, every other mode is lenient.
constexpr int32_t kStrictInversion = 3;
constexpr int32_t kLenientInversion = 0;

void SqrtF(const float* x, float* out);  ///< square root
void SinF(const float* x, float* out);   ///< sine, x in rad
void CosF(const float* x, float* out);   ///< cosine, x in rad
void AtanF(const float* x, float* out);  ///< arc tangent (rad), in (-pi/2, pi/2)

/// Sine and cosine of an angle (rad). The angle is read once, so either output may share its
/// storage.
void SinCosF(const float* angleRad, float* sinOut, float* cosOut);

/// Angle (rad) of the point (x, y), in (-pi, pi]. With x == 0: y == 0 gives 0, y > 0 gives
/// pi/2 and any other y (negative or NaN) gives -pi/2.
double Atan2F(const float* y, const float* x);

/// The angle (rad) reduced to (-pi, pi]: pi stays pi and -pi becomes pi.
double WrapPi(const float* angleRad);

/// Nearest integer, halves away from zero. Values beyond the int32 range saturate.
int32_t RoundToInt(float x);

/// Sign test: 1 when the value is below 0 or is NaN; -0.0 and +infinity give 0.
int32_t IsNegative(const float* x);

/// a.b of two 3-vectors, summed in the order z, y, x.
double Dot3(const float* a, const float* b);
/// out = a x b; out may share storage with a or b.
void Cross3(const float* a, const float* b, float* out);
/// out = source * scalar; out may be the source.
void Scale3(const float* source, const float* scalar, float* out);
/// out = a + b.
void Add3(const float* a, const float* b, float* out);

/// Sum of a[i] * b[i] for i = 0..n-1 in that order; n < 1 gives 0.
double DotN(int32_t n, const float* a, const float* b);

/// Normal matrix (4x4, row-major) of the first n columns of a geometry matrix: sum of h h'.
void NormalMatrix4(int32_t n, const float* geometry, float* normal);

/// Inverse of a symmetric normal matrix by blocks (3x3 position block, clock row).
/// Fails (0) when the position block's determinant is below 1e-25 or NaN; when the clock
/// pivot is at most 1e-25 the strict modes (3, 5) fail and other modes keep the pivot itself
/// in place of its reciprocal. The inverse may be computed in place (inverse == normal).
int32_t InvertNormal4(int32_t mode, const float* normal, float* inverse);

/// Least-squares solution of the first n columns of a geometry matrix. On success (1) column k
/// holds N^-1 h_k, parity[k] = 1 - h_k' N^-1 h_k and variance[0..3] the diagonal of N^-1
/// (east, north, up, clock). On failure (0) nothing is written.
int32_t SolveGeometry(int32_t mode, int32_t n, float* geometry, float* parity, float* variance);

}  // namespace orvane
