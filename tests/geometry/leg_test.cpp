/*
 * Checks the leg and destination calculations against fixed cases and against double-precision
 * models written out here. ReferenceLeg gives the length and course between two points, and
 * ReferenceDestination gives the point reached by flying a distance on a course. Seeded random
 * legs run through both the engine and the matching model, with positions rounded to float first,
 * so that a difference comes from the calculation and not from the input. The last tests pin
 * thresholds and pole conventions exactly.
 */
#include "geometry/leg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/kit.h"

namespace orvane {
namespace {

constexpr double kDeg = M_PI / 180.0;

GeoPosition Deg(double latDeg, double lonDeg) {
    return GeoPosition{latDeg * kDeg, lonDeg * kDeg};
}

// Independent double-precision model of the same earth: spherical arc on the WGS-84
// equatorial radius with Andoyer's first-order flattening correction.
struct DoubleLeg {
    double lengthM;
    double courseRad;
};

DoubleLeg ReferenceLeg(GeoPosition a, GeoPosition b) {
    const double ua[3] = {std::cos(a.latRad) * std::cos(a.lonRad),
                          std::cos(a.latRad) * std::sin(a.lonRad), std::sin(a.latRad)};
    const double ub[3] = {std::cos(b.latRad) * std::cos(b.lonRad),
                          std::cos(b.latRad) * std::sin(b.lonRad), std::sin(b.latRad)};
    const double c = ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2];
    const double w[3] = {ua[1] * ub[2] - ua[2] * ub[1], ua[2] * ub[0] - ua[0] * ub[2],
                         ua[0] * ub[1] - ua[1] * ub[0]};
    const double s = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // atan2 of the cross and dot products keeps its precision for tiny and near-antipodal arcs,
    // where an arc cosine would lose it.
    const double sigma = std::atan2(s, c);
    double corr = 0.0;
    // Identical points give s = 0 and c = 1, so q would be 0 / 0; antipodes do the same to p. The
    // cut-off skips the correction within about 5.6 km of either.
    if (s > 8.7130663e-4) {
        const double p = (ua[2] + ub[2]) * (ua[2] + ub[2]) / (1 + c);
        const double q = (ua[2] - ub[2]) * (ua[2] - ub[2]) / (1 - c);
        // One degree north from the equator, p is about 0.00015 and q about 2, so corr is about
        // -0.000117 and the 111319 m spherical arc becomes 110573 m.
        corr = 0.0033528106647474805 / 4 * (3 * s * (p - q) - sigma * (p + q));
    }
    // Initial course at a, clockwise from north and within -pi to pi, so westbound is negative. It
    // is purely spherical: corr changes only the length.
    const double course =
        std::atan2(std::sin(b.lonRad - a.lonRad) * std::cos(b.latRad),
                   std::cos(a.latRad) * std::sin(b.latRad) -
                       std::sin(a.latRad) * std::cos(b.latRad) * std::cos(b.lonRad - a.lonRad));
    return DoubleLeg{(sigma + corr) * 6378137.0, course};
}

TEST(ComputeLeg, ReferenceLegs) {
    // A tolerance of 0.0 demands a course of exactly 0 where no single direction exists: identical
    // points and antipodes. The row across 180 degrees expects one degree of arc, not 359.
    struct Case {
        const char* name;
        GeoPosition from, to;
        double lengthM, lengthTolM;
        double courseRad, courseTolRad;
    } cases[] = {
        {"equator 1 deg east", Deg(0, 0), Deg(0, 1), 111319.49, 2.0, M_PI / 2, 2e-6},
        {"meridian 1 deg north", Deg(0, 0), Deg(1, 0), 110573.0, 3.0, 0.0, 2e-6},
        {"50N great circle west", Deg(50, -10), Deg(50, -20), 716421.0, 5.0, -86.17 * kDeg, 2e-4},
        {"identical points", Deg(45, 45), Deg(45, 45), 0.0, 0.5, 0.0, 0.0},
        {"antipodal on equator", Deg(0, 0), Deg(0, 180), 20037508.0, 3.0, 0.0, 0.0},
        {"eastbound across 180", Deg(0, 179.5), Deg(0, -179.5), 111320.0, 3.0, M_PI / 2, 2e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float length = -1.0f, course = -1.0f;
        ComputeLeg(c.from, c.to, &length, &course);
        EXPECT_NEAR(length, c.lengthM, c.lengthTolM);
        EXPECT_NEAR(course, c.courseRad, c.courseTolRad);
    }
}

TEST(ComputeLeg, PointsWithin25MetresGiveCourseNorthWhateverTheirBearing) {
    // About 11 m due east: the sine of the arc is below PoleThreshold.
    const GeoPosition from = Deg(10, 20);
    // Dividing by cos(10 deg) widens the longitude step to make up for the shorter parallel. The
    // true bearing is pi / 2, yet the course must be exactly 0.
    const GeoPosition to =
        GeoPosition{from.latRad, from.lonRad + 11.0 / 6378137.0 / std::cos(10 * kDeg)};
    float length, course;
    ComputeLeg(from, to, &length, &course);
    EXPECT_NEAR(length, 11.0, 1.0);
    EXPECT_EQ(course, 0.0f);
}

TEST(ComputeLeg, AgreesWithDoublePrecisionModelForRandomLegs) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> lat(-85, 85), lon(-180, 180), hop(-25, 25);
    for (int i = 0; i < 2000; ++i) {
        const GeoPosition a = Deg(lat(rng), lon(rng));
        // The clamp keeps b from passing over a pole. Longitude can reach 205 degrees either way,
        // so a single turn brings it back into range.
        GeoPosition b =
            Deg(std::clamp(a.latRad / kDeg + hop(rng), -89.0, 89.0), a.lonRad / kDeg + hop(rng));
        if (b.lonRad > M_PI)
            b.lonRad -= 2 * M_PI;
        if (b.lonRad < -M_PI)
            b.lonRad += 2 * M_PI;
        // The engine narrows to float first; the reference sees the same inputs.
        const GeoPosition af = ToDoublePosition(ToFloatPosition(a));
        const GeoPosition bf = ToDoublePosition(ToFloatPosition(b));
        const DoubleLeg ref = ReferenceLeg(af, bf);
        float length, course;
        ComputeLeg(a, b, &length, &course);
        ASSERT_NEAR(length, ref.lengthM, 3.0 + 2e-7 * ref.lengthM) << i;
        // A metre of rounding in position turns a 10 km course by 1e-4 rad, half the tolerance, so
        // shorter legs are checked for length alone.
        if (ref.lengthM > 10000.0) {
            ASSERT_NEAR(course, ref.courseRad, 2e-4) << i;
        }
    }
}

TEST(DestinationPoint, ReferencePoints) {
    // From the pole, course 0 follows a substitute north that points along longitude 90. The
    // 111000 m give 0.01740 rad, less a correction of 0.000058, or 0.9938 degrees: latitude
    // 89.006.
    struct Case {
        const char* name;
        GeoPosition start;
        float distanceM, courseRad;
        double latDeg, lonDeg, tolDeg;
    } cases[] = {
        {"east along equator", Deg(0, 0), 111319.49f, float(M_PI / 2), 0.0, 1.0, 2e-6},
        {"east across 180", Deg(0, 179.5), 111319.49f, float(M_PI / 2), 0.0, -179.5, 2e-5},
        {"from north pole", GeoPosition{M_PI / 2, 0.0}, 111000.0f, 0.0f, 89.006, 90.0, 2e-3},
        {"zero distance", Deg(48.5, -30.25), 0.0f, 1.0f, 48.5, -30.25, 2e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeoPosition p = DestinationPoint(c.start, c.distanceM, c.courseRad);
        EXPECT_NEAR(p.latRad / kDeg, c.latDeg, c.tolDeg);
        EXPECT_NEAR(p.lonRad / kDeg, c.lonDeg, c.tolDeg);
        // The bounds are uneven so that the 180 degree meridian has one longitude, +pi and not
        // -pi.
        EXPECT_GT(p.lonRad, -M_PI);
        EXPECT_LE(p.lonRad, M_PI);
    }
}

// Double-precision model of the direct step: fly sigma0 = d / R on the sphere, then correct
// sigma once by Andoyer's term evaluated between the start and that first point.
GeoPosition ReferenceDestination(GeoPosition start, double distanceM, double courseRad) {
    const double u[3] = {std::cos(start.latRad) * std::cos(start.lonRad),
                         std::cos(start.latRad) * std::sin(start.lonRad), std::sin(start.latRad)};
    const double r = std::hypot(u[0], u[1]);
    double north[3], east[3];
    // Within about 25 m of the axis the divisions by r break down, so a fixed frame takes over:
    // east along x, and north along y with the sign of the hemisphere.
    if (r < 3.9196398e-6) {
        east[0] = 1, east[1] = 0, east[2] = 0;
        north[0] = 0, north[1] = u[2], north[2] = 0;
    } else {
        east[0] = -u[1] / r, east[1] = u[0] / r, east[2] = 0;
        north[0] = -u[2] * u[0] / r, north[1] = -u[2] * u[1] / r, north[2] = r;
    }
    // t is the unit tangent along the course, so u cos(x) + t sin(x) is the point at arc x from
    // the start.
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = north[i] * std::cos(courseRad) + east[i] * std::sin(courseRad);
    const double sigma0 = distanceM / 6378137.0;
    double w0z = u[2] * std::cos(sigma0) + t[2] * std::sin(sigma0);
    double corr = 0.0;
    const double s = std::sin(sigma0), c = std::cos(sigma0);
    if (s > 8.7130663e-4) {
        const double p = (u[2] + w0z) * (u[2] + w0z) / (1 + c);
        const double q = (u[2] - w0z) * (u[2] - w0z) / (1 - c);
        corr = 0.0033528106647474805 / 4 * (3 * s * (p - q) - sigma0 * (p + q));
    }
    // ReferenceLeg adds the correction to turn an arc into a length; going from length to arc, it
    // is subtracted.
    const double sigma1 = sigma0 - corr;
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = u[i] * std::cos(sigma1) + t[i] * std::sin(sigma1);
    return GeoPosition{std::atan2(w[2], std::hypot(w[0], w[1])), std::atan2(w[1], w[0])};
}

TEST(DestinationPoint, AgreesWithDoublePrecisionModelAlongRandomLegs) {
    std::mt19937 rng(99);
    // Near the poles the local frame comes from 1 - z^2 of a float z, and a float latitude
    // ulp is itself metres of east-west motion: such starts are covered by the cases above.
    std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180), course(-M_PI, M_PI),
        dist(0, 3.0e6);
    for (int i = 0; i < 2000; ++i) {
        const GeoPosition a = ToDoublePosition(ToFloatPosition(Deg(lat(rng), lon(rng))));
        const float d = float(dist(rng));
        const float crs = float(course(rng));
        const GeoPosition got = DestinationPoint(a, d, crs);
        const GeoPosition want = ReferenceDestination(a, d, crs);
        // The miss is taken as a distance because longitudes on either side of 180 degrees differ
        // by almost a whole turn.
        const DoubleLeg miss = ReferenceLeg(got, want);
        ASSERT_LT(miss.lengthM, 10.0) << "start " << a.latRad / kDeg << ", " << a.lonRad / kDeg
                                      << " distance " << d << " course " << crs;
    }
}

TEST(DestinationPoint, FlyingALegLandsNearItsEnd) {
    // One correction step, no iteration: the landing error grows with the leg but stays small.
    const GeoPosition a = Deg(51.47, -0.46), b = Deg(47.62, -52.75);
    float length, course;
    ComputeLeg(a, b, &length, &course);
    const DoubleLeg miss = ReferenceLeg(DestinationPoint(a, length, course), b);
    EXPECT_LT(miss.lengthM, 500.0);
}

TEST(AndoyerCorrection, AppliesOnlyAboveItsThreshold) {
    const float sigma = 8.7130663e-4f;  // sin(sigma) rounds to the threshold itself
    float s, c;
    SinCosF(&sigma, &s, &c);
    // At the threshold itself the result is exactly 0 and one float higher it is not, so the
    // comparison must stay strict.
    EXPECT_EQ(AndoyerCorrection(0.5f, 0.6f, 8.7130663e-4f, c, sigma), 0.0f);
    const float above = std::nextafter(8.7130663e-4f, 1.0f);
    EXPECT_NE(AndoyerCorrection(0.5f, 0.6f, above, c, sigma), 0.0f);
    // On the equator a = b = 0: P = Q = 0 and there is nothing to correct.
    EXPECT_EQ(AndoyerCorrection(0.0f, 0.0f, 0.5f, 0.8660254f, 0.5235988f), 0.0f);
}

TEST(NorthEastAt, PolesUseTheFrameOfLongitudeMinus90) {
    UnitVector north, east;
    NorthEastAt(UnitVector{{0.0f, 0.0f, 1.0f}}, &north, &east);
    EXPECT_EQ(east.v[0], 1.0f);
    EXPECT_EQ(north.v[1], 1.0f);
    NorthEastAt(UnitVector{{0.0f, 0.0f, -1.0f}}, &north, &east);
    EXPECT_EQ(north.v[1], -1.0f);
    // z slightly above 1 from rounding: 1 - z^2 is negative and still counts as a pole.
    NorthEastAt(UnitVector{{0.0f, 0.0f, 1.0000001f}}, &north, &east);
    EXPECT_EQ(east.v[0], 1.0f);
}

TEST(UnitToLatLon, PoleHasLongitudeZero) {
    // x and y are both zero here, so any longitude would fit; the result is fixed at 0.
    const FloatLatLon p = UnitToLatLon(UnitVector{{0.0f, 0.0f, 1.0f}});
    EXPECT_EQ(p.lonRad, 0.0f);
    EXPECT_EQ(p.latRad, kHalfPiF);
}

}  // namespace
}  // namespace orvane
