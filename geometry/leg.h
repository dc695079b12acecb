#pragma once
// Great-circle legs on a sphere of the WGS-84 equatorial radius, with arc lengths corrected
// for the earth's flattening by Andoyer's formula. Positions are unit vectors, so the poles
// and the 180 degree meridian are ordinary cases. All arithmetic is single precision.

#include "base/geo_position.h"

namespace orvane {

constexpr float EarthRadius = 6378137.0f;           // m, WGS-84 semi-major axis
constexpr float Flattening = 0.0033528106f;         // WGS-84 flattening
constexpr float PoleThreshold = 3.9196398e-6f;      // 25 m of arc at EarthRadius
constexpr float kAndoyerThreshold = 8.7130663e-4f;  // sin of ~5557 m of arc: no correction below

/// Latitude and longitude (rad), single precision.
struct FloatLatLon {
    float latRad;
    float lonRad;
};

/// Earth-fixed unit vector: x to (0, 0), y to (0, +90 deg), z to the north pole.
struct UnitVector {
    float v[3];
};

/// Sine and cosine of a true course (clockwise from north).
struct DirectionPair {
    float sinCourse;
    float cosCourse;
};

FloatLatLon ToFloatPosition(const GeoPosition& position);
GeoPosition ToDoublePosition(const FloatLatLon& position);

UnitVector LatLonToUnit(const FloatLatLon& position);
/// Latitude in [-pi/2, pi/2], longitude in (-pi, pi]; at a pole the longitude is 0.
FloatLatLon UnitToLatLon(const UnitVector& unit);

/// Local north and east unit vectors at P. At a pole (cos lat < PoleThreshold) the frame of
/// longitude -90 deg: east = (1, 0, 0), north = (0, z, 0).
void NorthEastAt(const UnitVector& p, UnitVector* north, UnitVector* east);

/// Andoyer's flattening correction (rad) to the arc angle sigma (rad) between two points whose
/// latitudes have sines a and b; s and c are sin and cos of sigma. 0 when s <= 8.7130663e-4.
float AndoyerCorrection(float a, float b, float s, float c, float sigma);

/// Arc length (m) from -> to and the direction pair at the start. Coincident (within 25 m) or
/// antipodal points give course north (0, 1).
void InverseGeodesic(const FloatLatLon& from, const FloatLatLon& to, float* lengthM,
                     DirectionPair* direction);

/// Position reached after distanceM along the direction from start (one Andoyer step).
FloatLatLon DirectGeodesic(const FloatLatLon& start, float distanceM,
                           const DirectionPair& direction);

/// Length (m) and initial true course (rad, in (-pi, pi]) of the great-circle leg from -> to.
/// Coincident or antipodal points give course 0.
void ComputeLeg(const GeoPosition& from, const GeoPosition& to, float* lengthM, float* courseRad);

/// Position reached after distanceM (m) from start along the initial true course (rad).
GeoPosition DestinationPoint(const GeoPosition& start, float distanceM, float courseRad);

/// Distance (m) along the great-circle legs of points[0..count) from the first point to where
/// the route first reaches the meridian lonRad (a point on it counts), the legs' lengths as
/// ComputeLeg gives them. False when no leg reaches it (or count < 1).
bool DistanceToMeridianM(const GeoPosition* points, int count, double lonRad, double* distanceM);

}  // namespace orvane
