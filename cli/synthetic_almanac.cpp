/*
 * Builds almanac text for a made-up constellation from two fixed tables, one of planes and one of
 * slots. One pass over planes and slots writes a record for each satellite, with WrappedRadians
 * turning the table degrees into the radians printed. PRNs count on through the planes, so plane
 * index p and slot index s give PRN 4p + s + 1: the first slot of plane B is PRN 5.
 */
#include "synthetic_almanac.h"

#include <cmath>
#include <cstdio>

namespace orvane::cli {
namespace {

// Nominal 24-slot constellation: six planes, A to F, 60 degrees apart in right ascension, four
// slots each, given as the argument of latitude (deg) of each slot in its plane.
constexpr double kPlaneRightAscensionDeg[6] = {272.847, 332.847, 32.847, 92.847, 152.847, 212.847};
constexpr double kSlotArgumentOfLatitudeDeg[6][4] = {
    {268.126, 161.786, 11.676, 41.806},    // A
    {80.956, 173.336, 309.976, 204.376},   // B
    {111.876, 11.796, 339.666, 241.556},   // C
    {135.226, 265.446, 35.156, 167.356},   // D
    {197.046, 302.596, 66.066, 333.686},   // E
    {238.886, 345.226, 105.206, 135.346},  // F
};
constexpr double kInclinationDeg = 55.0;
constexpr double kSqrtSemiMajorAxis = 5153.65;  // m^1/2, semi-major axis 26559.7 km
constexpr double kNodeRateRadPerS = -8.0e-9;    // typical regression of the node

// std::remainder gives -180 to 180 degrees and the lower end is moved up, so the result lies in
// (-pi, pi]: 272.847 becomes -87.153 degrees, about -1.521 rad.
double WrappedRadians(double degrees) {
    double r = std::remainder(degrees, 360.0) * M_PI / 180.0;
    if (r <= -M_PI)
        r += 2 * M_PI;
    return r;
}

}  // namespace

std::string SyntheticYumaAlmanac(int32_t week, int32_t toaSeconds) {
    std::string text;
    char line[160];
    int prn = 1;
    for (int plane = 0; plane < 6; ++plane) {
        for (int slot = 0; slot < 4; ++slot, ++prn) {
            std::snprintf(line, sizeof line,
                          "******** SYNTHETIC Week %d almanac for PRN-%02d ********\n", week, prn);
            text += line;
            auto field = [&](const char* label, const char* format, double value) {
                char v[64];
                std::snprintf(v, sizeof v, format, value);
                std::snprintf(line, sizeof line, "%-27s%s\n", label, v);
                text += line;
            };
            // The 28 columns here equal the 27 of field() plus the space its formats start with,
            // which keeps the values aligned.
            std::snprintf(line, sizeof line, "%-28s%02d\n", "ID:", prn);
            text += line;
            std::snprintf(line, sizeof line, "%-28s%03d\n", "Health:", 0);
            text += line;
            field("Eccentricity:", " %.10E", 0.0);
            field("Time of Applicability(s):", " %.4f", double(toaSeconds));
            field("Orbital Inclination(rad):", " %.10f", kInclinationDeg * M_PI / 180.0);
            field("Rate of Right Ascen(r/s):", " %.10E", kNodeRateRadPerS);
            field("SQRT(A)  (m 1/2):", " %.6f", kSqrtSemiMajorAxis);
            field("Right Ascen at Week(rad):", " %.10E",
                  WrappedRadians(kPlaneRightAscensionDeg[plane]));
            field("Argument of Perigee(rad):", " %.9f", 0.0);
            // With eccentricity and argument of perigee both zero, mean anomaly equals argument of
            // latitude, so the slot table can be written here directly.
            field("Mean Anom(rad):", " %.10E",
                  WrappedRadians(kSlotArgumentOfLatitudeDeg[plane][slot]));
            field("Af0(s):", " %.10E", 0.0);
            field("Af1(s/s):", " %.10E", 0.0);
            std::snprintf(line, sizeof line, "%-29s%d\n\n", "week:", week);
            text += line;
        }
    }
    return text;
}

}  // namespace orvane::cli
