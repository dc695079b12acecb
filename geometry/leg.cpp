/*
 * Turns pairs of positions into arc length and course, and back, by vector algebra instead of
 * spherical trigonometry. ComputeLeg and DestinationPoint are the outer pair: they narrow double
 * radians to float, pass the course on as a sine and cosine, and leave the work to InverseGeodesic
 * and DirectGeodesic. Those two share AndoyerCorrection, added to the arc in one and subtracted in
 * the other, so a change to its sign or scale must suit both. DistanceToMeridianM walks a route
 * with ComputeLeg and finds the crossing itself in double. No state is kept between calls.
 */
#include "geometry/leg.h"

#include <algorithm>
#include <cmath>

#include "geometry/kit.h"

namespace orvane {

// Narrowing costs position: near pi a float steps by 2.4e-7 rad, about 1.5 m on the ground.
FloatLatLon ToFloatPosition(const GeoPosition& position) {
    return FloatLatLon{static_cast<float>(position.latRad), static_cast<float>(position.lonRad)};
}

GeoPosition ToDoublePosition(const FloatLatLon& position) {
    return GeoPosition{position.latRad, position.lonRad};
}

UnitVector LatLonToUnit(const FloatLatLon& position) {
    float sinLat, cosLat, sinLon, cosLon;
    SinCosF(&position.latRad, &sinLat, &cosLat);
    SinCosF(&position.lonRad, &sinLon, &cosLon);
    return UnitVector{{static_cast<float>(double(cosLat) * cosLon),
                       static_cast<float>(double(cosLat) * sinLon), sinLat}};
}

// Both angles come from ratios of components, so the vector need not have length 1. DirectGeodesic
// relies on this when it passes in a sum that was not renormalised.
FloatLatLon UnitToLatLon(const UnitVector& unit) {
    const float* p = unit.v;
    const float horizontalSq = static_cast<float>(double(p[0]) * p[0] + double(p[1]) * p[1]);
    float horizontal;
    SqrtF(&horizontalSq, &horizontal);
    return FloatLatLon{static_cast<float>(Atan2F(&p[2], &horizontal)),
                       static_cast<float>(Atan2F(&p[1], &p[0]))};
}

void NorthEastAt(const UnitVector& p, UnitVector* north, UnitVector* east) {
    const float x = p.v[0], y = p.v[1], z = p.v[2];
    // 1 - z^2 can round below zero at the pole; treat it as cos(lat) = 0.
    const float t = static_cast<float>(1.0 - double(z) * z);
    float r = 0.0f;
    if (!IsNegative(&t)) {
        SqrtF(&t, &r);
    }
    // The divisions by r below break down as r goes to 0, so a fixed frame takes over. It keeps
    // east x north pointing up: (1, 0, 0) x (0, z, 0) = (0, 0, z).
    if (r < PoleThreshold) {
        *east = UnitVector{{1.0f, 0.0f, 0.0f}};
        *north = UnitVector{{0.0f, z, 0.0f}};
        return;
    }
    *east =
        UnitVector{{static_cast<float>(-double(y) / r), static_cast<float>(double(x) / r), 0.0f}};
    *north = UnitVector{
        {static_cast<float>(-(double(z) * x) / r), static_cast<float>(-(double(z) * y) / r), r}};
}

// Two points on the equator (a = b = 0) get no correction. From equator to pole, s = 1, c = 0 and
// sigma = pi/2 give p = q = 1, so the result is -pi * Flattening / 4 = -0.00263 rad, which
// shortens the 10,019 km arc by about 16.8 km.
float AndoyerCorrection(float a, float b, float s, float c, float sigma) {
    // A small s means sigma is near 0 or near pi, where 1 - c or 1 + c vanishes as a divisor. At
    // the threshold that divisor is about 3.8e-7, only some six float steps of c, so rounding
    // would soon swamp the quotient.
    if (s <= kAndoyerThreshold) {
        return 0.0f;
    }
    const double sum = double(a) + b;
    const double diff = double(a) - b;
    const float p = static_cast<float>(sum * sum / (1.0 + c));
    const float q = static_cast<float>(diff * diff / (1.0 - c));
    return static_cast<float>(double(Flattening) / 4.0 *
                              (3.0 * s * (double(p) - q) - double(sigma) * (double(p) + q)));
}

void InverseGeodesic(const FloatLatLon& from, const FloatLatLon& to, float* lengthM,
                     DirectionPair* direction) {
    const UnitVector u = LatLonToUnit(from);
    const UnitVector v = LatLonToUnit(to);
    const float c = static_cast<float>(Dot3(u.v, v.v));
    float w[3];
    Cross3(u.v, v.v, w);
    const float wSq = static_cast<float>(Dot3(w, w));
    float s;
    SqrtF(&wSq, &s);
    // The angle is taken from sine and cosine together because a float cosine is too coarse for
    // short arcs: the first value below 1 already means 3.5e-4 rad, or 2.2 km.
    const float sigma = static_cast<float>(Atan2F(&s, &c));
    const float correction = AndoyerCorrection(u.v[2], v.v[2], s, c, sigma);
    *lengthM = static_cast<float>((double(sigma) + correction) * EarthRadius);
    // The length is already stored at this point, so coincident and antipodal points still get
    // one; only the direction, which would divide by a vanishing s, falls back to north.
    if (s <= PoleThreshold) {
        *direction = DirectionPair{0.0f, 1.0f};
        return;
    }
    // v equals u cos(sigma) + t sin(sigma), with t the unit tangent at the start. North and east
    // are perpendicular to u, so the dot products keep only the t part, and dividing by s leaves
    // the cosine and sine of the course.
    UnitVector north, east;
    NorthEastAt(u, &north, &east);
    *direction = DirectionPair{static_cast<float>(Dot3(v.v, east.v) / s),
                               static_cast<float>(Dot3(v.v, north.v) / s)};
}

namespace {

// U cos(sigma) + T sin(sigma): the point reached on the sphere, not renormalised.
UnitVector AlongGreatCircle(const UnitVector& u, const UnitVector& t, float sinSigma,
                            float cosSigma) {
    float a[3], b[3];
    Scale3(u.v, &cosSigma, a);
    Scale3(t.v, &sinSigma, b);
    UnitVector out;
    Add3(a, b, out.v);
    return out;
}

}  // namespace

FloatLatLon DirectGeodesic(const FloatLatLon& start, float distanceM,
                           const DirectionPair& direction) {
    const UnitVector u = LatLonToUnit(start);
    UnitVector north, east;
    NorthEastAt(u, &north, &east);
    float a[3], b[3];
    Scale3(north.v, &direction.cosCourse, a);
    Scale3(east.v, &direction.sinCourse, b);
    UnitVector travel;
    Add3(a, b, travel.v);

    // The correction depends on the end point's latitude, which is not known yet. The uncorrected
    // arc therefore gives a trial end point w0, whose z feeds the correction, and the corrected
    // arc sigma1 gives the final one. Going 10,002 km north from the equator, sigma0 = 1.5682
    // becomes about 1.5708, close to the pole.
    const float sigma0 = static_cast<float>(double(distanceM) / EarthRadius);
    float sin0, cos0;
    SinCosF(&sigma0, &sin0, &cos0);
    const UnitVector w0 = AlongGreatCircle(u, travel, sin0, cos0);
    const float sigma1 =
        static_cast<float>(double(sigma0) - AndoyerCorrection(u.v[2], w0.v[2], sin0, cos0, sigma0));
    float sin1, cos1;
    SinCosF(&sigma1, &sin1, &cos1);
    return UnitToLatLon(AlongGreatCircle(u, travel, sin1, cos1));
}

void ComputeLeg(const GeoPosition& from, const GeoPosition& to, float* lengthM, float* courseRad) {
    DirectionPair direction;
    InverseGeodesic(ToFloatPosition(from), ToFloatPosition(to), lengthM, &direction);
    const float course = static_cast<float>(Atan2F(&direction.sinCourse, &direction.cosCourse));
    *courseRad = static_cast<float>(WrapPi(&course));
}

// The course may lie outside (-pi, pi], since only its sine and cosine are used.
GeoPosition DestinationPoint(const GeoPosition& start, float distanceM, float courseRad) {
    DirectionPair direction;
    SinCosF(&courseRad, &direction.sinCourse, &direction.cosCourse);
    return ToDoublePosition(DirectGeodesic(ToFloatPosition(start), distanceM, direction));
}

namespace {

// Longitude of b east of a, in (-pi, pi].
double EastOf(double lonRad, double fromRad) {
    // From 3.0 to -3.0 the difference of -6.0 reduces to +0.283, the short way east over the 180
    // degree meridian. The remainder can be exactly -pi, which the next line turns into pi.
    double d = std::remainder(lonRad - fromRad, 2.0 * M_PI);
    return d <= -M_PI ? d + 2.0 * M_PI : d;
}

}  // namespace

// Each pass tests point i first and then the leg to point i + 1, while along holds the length of
// the legs already passed. distanceM is written only when the result is true.
bool DistanceToMeridianM(const GeoPosition* points, int count, double lonRad, double* distanceM) {
    double along = 0.0;
    for (int i = 0; i < count; ++i) {
        const GeoPosition& a = points[i];
        // At a pole all meridians meet, so the route has reached lonRad whatever longitude the
        // point carries. The tolerance is needed because cos(pi/2) in double is about 6e-17, not
        // 0.
        if (EastOf(a.lonRad, lonRad) == 0.0 || std::fabs(std::cos(a.latRad)) < 1e-12) {
            *distanceM = along;
            return true;
        }
        if (i + 1 == count)
            break;
        const GeoPosition& b = points[i + 1];
        float legM = 0.0f, courseRad = 0.0f;
        ComputeLeg(a, b, &legM, &courseRad);
        // When b itself lies on the meridian (db == 0), the next pass finds it by the point test,
        // with this leg's full length already added.
        const double da = EastOf(a.lonRad, lonRad), db = EastOf(b.lonRad, lonRad);
        // The leg reaches the meridian when its ends lie either side of it and the leg runs
        // the short way round between them.
        if (da * db <= 0.0 && std::fabs(EastOf(b.lonRad, a.lonRad)) < M_PI && db != 0.0) {
            // Where the leg's great circle meets the meridian's plane, on the leg's side.
            const double ax = std::cos(a.latRad) * std::cos(a.lonRad),
                         ay = std::cos(a.latRad) * std::sin(a.lonRad), az = std::sin(a.latRad);
            const double bx = std::cos(b.latRad) * std::cos(b.lonRad),
                         by = std::cos(b.latRad) * std::sin(b.lonRad), bz = std::sin(b.latRad);
            const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
            const double mx = -std::sin(lonRad), my = std::cos(lonRad);  // meridian's normal
            // The cross product of the two plane normals is perpendicular to both, so it lies
            // along the line where the planes meet. It has length 0 when the planes coincide or
            // the ends give no plane; the leg is then simply added to along.
            double dx = ny * 0.0 - nz * my, dy = nz * mx - nx * 0.0, dz = nx * my - ny * mx;
            const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (length > 0.0) {
                dx /= length, dy /= length, dz /= length;
                // That line leaves the sphere at two opposite points, d and -d. The sum a + b
                // points to the middle of the leg, so a negative dot product means the far one was
                // found.
                if (dx * (ax + bx) + dy * (ay + by) + dz * (az + bz) < 0.0)
                    dx = -dx, dy = -dy, dz = -dz;
                // Rounding in the normalisation can leave dz just beyond 1, where asin would
                // return NaN.
                const GeoPosition crossing{std::asin(std::clamp(dz, -1.0, 1.0)), lonRad};
                float partM = 0.0f;
                ComputeLeg(a, crossing, &partM, &courseRad);
                *distanceM = along + double(partM);
                return true;
            }
        }
        along += double(legM);
    }
    return false;
}

}  // namespace orvane
