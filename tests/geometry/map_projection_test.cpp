// The route map's projection: true distance and bearing from the centre, and no break across
// 180 degrees or over a pole.

#include "geometry/map_projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

TEST(ProjectAzimuthalEquidistant, DistanceAndBearingFromTheCentreAreTrue) {
    struct Case {
        MapCentre centre;
        double lat, lon;
        double x, y;  // expected, radians of arc
    } cases[] = {
        {{50, -30}, 50, -30, 0, 0},
        {{50, -30}, 60, -30, 0, 10 * kRad},    // due north
        {{0, 0}, 0, 20, 20 * kRad, 0},         // due east along the equator
        {{0, 0}, 0, -120, -120 * kRad, 0},     // beyond a quarter of the earth
        {{0, 179}, 0, -179, 2 * kRad, 0},      // east across 180 degrees
        {{89, 0}, 89, 180, 0, 2 * kRad},       // over the pole and down the other side
        {{-89, 45}, -89, -135, 0, -2 * kRad},  // the same over the south pole
        {{0, 0}, 0, 180, 0, -kPi},             // the antipode: one place chosen, at arc pi
    };
    for (const Case& c : cases) {
        const MapPoint p = ProjectAzimuthalEquidistant(c.centre, c.lat, c.lon);
        EXPECT_NEAR(p.x, c.x, 1e-12) << c.lat << " " << c.lon;
        EXPECT_NEAR(p.y, c.y, 1e-12) << c.lat << " " << c.lon;
        EXPECT_NEAR(p.arcRad, std::hypot(c.x, c.y), 1e-12);
    }
}

TEST(ProjectAzimuthalEquidistant, NeighboursStayNeighboursAcrossTheMeridianAndThePole) {
    // Steps of 0.1 degree of arc must map to steps of about 0.1 degree, wherever they are.
    struct Path {
        MapCentre centre;
        double lat0, lon0, dLat, dLon;
    } paths[] = {
        {{45, 180}, 45, 170, 0, 0.1},   // along a parallel across 180 degrees
        {{45, -175}, 45, 170, 0, 0.1},  // the same with the centre on the other side
        {{85, 0}, 80, 0, 0.1, 0},       // up a meridian, over the pole
    };
    for (const Path& path : paths) {
        MapPoint previous = ProjectAzimuthalEquidistant(path.centre, path.lat0, path.lon0);
        for (int i = 1; i <= 200; ++i) {
            double lat = path.lat0 + path.dLat * i, lon = path.lon0 + path.dLon * i;
            if (lat > 90.0)
                lat = 180.0 - lat, lon += 180.0;
            if (lon > 180.0)
                lon -= 360.0;
            const MapPoint p = ProjectAzimuthalEquidistant(path.centre, lat, lon);
            ASSERT_LT(std::hypot(p.x - previous.x, p.y - previous.y), 0.11 * kRad)
                << "step " << i << " at " << lat << " " << lon;
            previous = p;
        }
    }
}

TEST(CentreOf, SitsAmongThePointsWhereverTheyAre) {
    struct Case {
        std::vector<std::pair<double, double>> points;
        double lat, lon;
    } cases[] = {
        {{{50, -10}, {50, -50}}, 51.74, -30.0},   // the great-circle midpoint
        {{{40, 170}, {40, -170}}, 40.43, 180.0},  // across 180: not at longitude 0
        {{{80, 0}, {80, 180}}, 90.0, 0.0},        // either side of the pole
        {{{10, 20}}, 10.0, 20.0},
        {{{0, 0}, {0, 180}}, 0.0, 0.0},  // opposite points: the first
    };
    for (const Case& c : cases) {
        const MapCentre centre = CentreOf(c.points);
        EXPECT_NEAR(centre.latDeg, c.lat, 0.05);
        EXPECT_NEAR(std::cos((centre.lonDeg - c.lon) * kRad), 1.0, 1e-6) << centre.lonDeg;
    }
}

}  // namespace
}  // namespace orvane
