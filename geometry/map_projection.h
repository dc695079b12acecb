#pragma once
// The route map's projection: azimuthal equidistant, centred on the route. Every route is then
// one connected line, across the 180 degree meridian and over a pole alike, and distances from
// the centre are true. Angles in degrees at the interface, arithmetic in double.

#include <utility>
#include <vector>

namespace orvane {

/// The centre of the projection (degrees).
struct MapCentre {
    double latDeg;
    double lonDeg;
};

/// A projected point: east and north of the centre, in radians of arc (multiply by the earth's
/// radius for a distance). arcRad is the angular distance from the centre, 0..pi.
struct MapPoint {
    double x;
    double y;
    double arcRad;
};

/// The centre of a set of points: the direction of the sum of their unit vectors (the first
/// point when they cancel out). Points as (latitude, longitude) in degrees.
MapCentre CentreOf(const std::vector<std::pair<double, double>>& pointsDeg);

/// Azimuthal equidistant projection of (latDeg, lonDeg) about the centre. The antipode of the
/// centre has no single image; it is placed at arc pi straight below the centre.
MapPoint ProjectAzimuthalEquidistant(const MapCentre& centre, double latDeg, double lonDeg);

}  // namespace orvane
