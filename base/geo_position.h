#pragma once
// A point on the earth.

namespace orvane {

/// A point on the earth in radians: latitude north positive, longitude east positive.
struct GeoPosition {
    double latRad;
    double lonRad;
};

}  // namespace orvane
