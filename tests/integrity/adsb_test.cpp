#include "integrity/adsb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sky.h"

namespace orvane {
namespace {

// Each category's bound: just below it the category holds, at it the next one down.
TEST(AdsbCategories, BoundsOfTheNicAndNacpTables) {
    struct Case {
        double boundM;
        int32_t category;
    };
    constexpr double nm = 1852.0;
    const Case nic[] = {{7.5, 11},     {25.0, 10},   {75.0, 9},    {0.1 * nm, 8},
                        {0.2 * nm, 7}, {0.6 * nm, 6}, {1.0 * nm, 5}, {2.0 * nm, 4},
                        {4.0 * nm, 3}, {8.0 * nm, 2}, {20.0 * nm, 1}};
    for (const Case& c : nic) {
        SCOPED_TRACE(c.boundM);
        EXPECT_EQ(NicForContainmentRadiusM(std::nextafter(c.boundM, 0.0)), c.category);
        EXPECT_EQ(NicForContainmentRadiusM(c.boundM), c.category - 1);
    }
    // NACp 8's bound is 0.05 NM, the 92.6 m of the rule.
    const Case nacp[] = {{3.0, 11},      {10.0, 10},    {30.0, 9},     {0.05 * nm, 8},
                         {0.1 * nm, 7},  {0.3 * nm, 6}, {0.5 * nm, 5}, {1.0 * nm, 4},
                         {2.0 * nm, 3},  {4.0 * nm, 2}, {10.0 * nm, 1}};
    for (const Case& c : nacp) {
        SCOPED_TRACE(c.boundM);
        EXPECT_EQ(NacpForUncertaintyM(std::nextafter(c.boundM, 0.0)), c.category);
        EXPECT_EQ(NacpForUncertaintyM(c.boundM), c.category - 1);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(NicForContainmentRadiusM(nan), 0);
    EXPECT_EQ(NacpForUncertaintyM(nan), 0);
    EXPECT_EQ(NicForContainmentRadiusM(0.0), 11);
    EXPECT_EQ(NacpForUncertaintyM(92.59), 8);
    EXPECT_EQ(NacpForUncertaintyM(92.61), 7);
}

// The source is taken as the SA-on receiver it is, whatever the profile says of its sigma and
// function; its mask and aiding are the profile's.
TEST(AdsbCategories, TheSourceAssumesSelectiveAvailability) {
    ReceiverSettings profile;
    profile.rangeSigmaM = 6.0f;
    profile.detectionOnly = false;
    profile.baro = false;
    profile.maskSin = 0.0871557f;
    const ReceiverSettings source = AdsbSourceSettings(profile);
    EXPECT_EQ(source.rangeSigmaM, 33.3f);
    EXPECT_TRUE(source.detectionOnly);
    EXPECT_FALSE(source.baro);
    EXPECT_EQ(source.maskSin, profile.maskSin);
}

struct Expected {
    const char* name;
    std::vector<std::pair<double, double>> azimuthElevationDeg;
    double hdop, hplM;  // computed by hand in double (normal equations, parity)
    int32_t nic, nacp;
};

// Skies worked by hand: HFOM = 2 x HDOP x 33.3 m and HPL = worst slope x the FD bias for the
// count, from the unit vectors (east, north, up, clock) in double. Without barometric aiding,
// so that the numbers depend on the satellites alone.
TEST(AdsbQuality, HandCheckedSkies) {
    std::vector<std::pair<double, double>> high;
    for (int i = 0; i < 10; ++i)
        high.emplace_back(i * 36 + 5, 65 + (i % 3) * 3);
    high.emplace_back(17, 88);
    const Expected skies[] = {
        {"both held",
         {{10, 15}, {95, 20}, {185, 12}, {275, 25}, {40, 60}, {220, 50}},
         0.996828140426598, 230.25919358675904, 7, 8},
        {"NIC fails, NACp holds: five satellites, one test of little power",
         {{10, 35}, {100, 40}, {190, 30}, {280, 45}, {50, 85}},
         1.2866581630495317, 402.581303346407, 6, 8},
        {"NACp fails, NIC holds: eleven satellites high in the sky", high, 1.663050263788026,
         226.09085719922905, 7, 7},
    };
    ReceiverSettings profile;
    profile.baro = false;
    for (const Expected& e : skies) {
        SCOPED_TRACE(e.name);
        Sky sky;
        int slot = 0;
        for (const auto& [az, el] : e.azimuthElevationDeg)
            sky.Add(slot++, az, el);
        sky.Check(AdsbSourceSettings(profile));
        ASSERT_EQ(sky.state().MeasurementCount, int32_t(e.azimuthElevationDeg.size()));
        const AdsbQuality q = AdsbQualityOfStoredSet(sky.state(), RangeSigma);
        // The satellites are placed through single-precision orbits: agreement to 1e-4.
        EXPECT_NEAR(q.hfomM, 2.0 * e.hdop * 33.3, 2.0 * e.hdop * 33.3 * 1e-4);
        EXPECT_NEAR(q.horizontalProtectionLevelM, e.hplM, e.hplM * 1e-4);
        EXPECT_EQ(q.nic, e.nic);
        EXPECT_EQ(q.nacp, e.nacp);
        EXPECT_EQ(AdsbMeetsRule(q), e.nic >= 7 && e.nacp >= 8);
    }
}

// Four satellites form no protection level: NIC 0, whatever the accuracy.
TEST(AdsbQuality, NoProtectionLevelIsNicZero) {
    Sky sky;
    sky.Add(0, 0, 40);
    sky.Add(1, 120, 40);
    sky.Add(2, 240, 40);
    sky.Add(3, 60, 85);
    ReceiverSettings profile;
    profile.baro = false;
    sky.Check(AdsbSourceSettings(profile));
    const AdsbQuality q = AdsbQualityOfStoredSet(sky.state(), RangeSigma);
    EXPECT_TRUE(std::isnan(q.horizontalProtectionLevelM));
    EXPECT_EQ(q.nic, 0);
    EXPECT_GE(q.nacp, 7);
    EXPECT_FALSE(AdsbMeetsRule(q));
}

}  // namespace
}  // namespace orvane
