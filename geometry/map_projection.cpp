/*
 * Finds a centre for a set of points and maps positions onto a plane around it. CentreOf averages
 * directions, not degrees, so points on both sides of the 180 degree meridian do not pull the
 * centre to the wrong side of the earth. Its result is meant to be passed to
 * ProjectAzimuthalEquidistant for each point.
 */
#include "geometry/map_projection.h"

#include <cmath>

namespace orvane {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180.0;

}  // namespace

MapCentre CentreOf(const std::vector<std::pair<double, double>>& pointsDeg) {
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (const auto& [lat, lon] : pointsDeg) {
        const double phi = lat * kRadPerDeg, lambda = lon * kRadPerDeg;
        sx += std::cos(phi) * std::cos(lambda);
        sy += std::cos(phi) * std::sin(lambda);
        sz += std::sin(phi);
    }
    const double norm = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (pointsDeg.empty())
        return MapCentre{0.0, 0.0};
    // Opposite points such as (0, 0) and (0, 180) cancel out and leave no direction. The empty
    // test must come first, since front() needs an element.
    if (norm < 1e-9)
        return MapCentre{pointsDeg.front().first, pointsDeg.front().second};
    const double horizontal = std::hypot(sx, sy);
    // Over a pole the longitude is arbitrary; 0 keeps the picture steady.
    const double lon = horizontal < 1e-12 ? 0.0 : std::atan2(sy, sx) / kRadPerDeg;
    return MapCentre{std::atan2(sz, horizontal) / kRadPerDeg, lon};
}

MapPoint ProjectAzimuthalEquidistant(const MapCentre& centre, double latDeg, double lonDeg) {
    const double phi0 = centre.latDeg * kRadPerDeg;
    const double phi = latDeg * kRadPerDeg;
    // No wrapping is needed, as only the sine and cosine are used: -358 degrees acts as 2.
    const double dLambda = (lonDeg - centre.lonDeg) * kRadPerDeg;
    const double east = std::cos(phi) * std::sin(dLambda);
    const double north =
        std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(dLambda);
    const double cosArc =
        std::sin(phi0) * std::sin(phi) + std::cos(phi0) * std::cos(phi) * std::cos(dLambda);
    // atan2 of the sine (the length of (east, north)) and cosine keeps full precision near 0.
    const double sinArc = std::hypot(east, north);
    const double arc = std::atan2(sinArc, cosArc);
    // The sine vanishes at the centre and at its antipode alike; the sign of the cosine tells them
    // apart.
    if (sinArc < 1e-15)
        return cosArc > 0.0 ? MapPoint{0.0, 0.0, 0.0} : MapPoint{0.0, -kPi, kPi};
    const double scale = arc / sinArc;
    return MapPoint{east * scale, north * scale, arc};
}

}  // namespace orvane
