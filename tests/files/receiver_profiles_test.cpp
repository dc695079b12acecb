// The profiles file keeps each receiver's ADS-B position source, and refuses one it cannot read.

#include "files/receiver_profiles.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace orvane {
namespace {

// Checks the written text as well as the values read back, since a reader and a writer that shared
// the same mistake would still agree with each other.
TEST(ReceiverProfilesFile, KeepsTheAdsbSourceAndLeavesItOutWhenUnstated) {
    testing::TempWorkDir dir;
    std::vector<ReceiverProfile> written(4);
    // Profile i takes sources[i], so this list must be as long as the vector above.
    const AdsbSource sources[] = {AdsbSource::SaOn, AdsbSource::SaAware, AdsbSource::None,
                                  AdsbSource::Unstated};
    for (size_t i = 0; i < written.size(); ++i) {
        written[i].name = "box " + std::to_string(i);
        written[i].adsb = sources[i];
    }
    std::string error;
    ASSERT_TRUE(WriteReceiverProfiles("profiles.json", written, &error)) << error;
    const std::string text = testing::ReadFileBytes("profiles.json");
    EXPECT_NE(text.find("\"adsb\": \"sa-on\""), std::string::npos);
    EXPECT_NE(text.find("\"adsb\": \"sa-aware\""), std::string::npos);
    EXPECT_NE(text.find("\"adsb\": \"none\""), std::string::npos);
    EXPECT_EQ(text.find("\"adsb\": \"\""), std::string::npos);  // unstated: no key
    const ReceiverProfiles read = ReadReceiverProfiles("profiles.json");
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.profiles.size(), written.size() + 1);  // the default first
    // The reader puts the default profile in front, so written[0] comes back as profiles[1].
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(read.profiles[i + 1].adsb, written[i].adsb) << written[i].name;

    // "sa" begins two of the valid values, yet it must be refused: a source is matched whole, and
    // the error lists the values allowed.
    const ReceiverProfiles refused =
        ParseReceiverProfiles(R"({"profiles": [{"name": "x", "adsb": "sa"}]})", "test");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("adsb \"sa\" is none of sa-on, sa-aware, none"), std::string::npos)
        << refused.error;
}

}  // namespace
}  // namespace orvane
