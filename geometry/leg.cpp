#include "geometry/leg.h"

#include "geometry/kit.h"

namespace orvane {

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

float AndoyerCorrection(float a, float b, float s, float c, float sigma) {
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
    const float sigma = static_cast<float>(Atan2F(&s, &c));
    const float correction = AndoyerCorrection(u.v[2], v.v[2], s, c, sigma);
    *lengthM = static_cast<float>((double(sigma) + correction) * EarthRadius);
    if (s <= PoleThreshold) {
        *direction = DirectionPair{0.0f, 1.0f};
        return;
    }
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

GeoPosition DestinationPoint(const GeoPosition& start, float distanceM, float courseRad) {
    DirectionPair direction;
    SinCosF(&courseRad, &direction.sinCourse, &direction.cosCourse);
    return ToDoublePosition(DirectGeodesic(ToFloatPosition(start), distanceM, direction));
}

}  // namespace orvane
