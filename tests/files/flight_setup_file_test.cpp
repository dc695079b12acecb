/*
 * Pins the on-disk form of the flight setup: a 92-byte record, then tagged blocks the program
 * owns, then foreign bytes that a save must carry over. SaveFlightSetup and LoadFlightSetup
 * exchange data with the tests through the globals g_flight and g_routeSpaceNm, so a round trip
 * fills them, saves, overwrites them and loads, to show that the values came from the file.
 * Expected contents are spelled out as byte arrays, not built by the writer. The fixture supplies
 * the working directory, the message recorder and the current time, which the calls under test
 * pick up without being passed them.
 */
#include "files/flight_setup_file.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>

#include "core/flight_data.h"
#include "support/recording_notifier.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The values are exactly representable as floats, so the tests can compare them with EXPECT_EQ
// after a round trip. The two available flags differ, so swapping the two outages would show.
void SetKnownResults() {
    // Position comes before duration and speed here, but after them in the file, and both start
    // times precede all the floats there. The struct's own order therefore cannot stand in for the
    // file's.
    g_flight.fde = OutageRecord{0, 48.5f, -30.25f, 35.0f, 450.0f, DateTime(2003, 1, 3, 14, 7, 5)};
    g_flight.gps =
        OutageRecord{1, -12.0f, 170.5f, 5.0f, 370.0f, DateTime(2026, 12, 31, 23, 59, 59)};
    g_routeSpaceNm = 70.0f;
    // With no known basis a save writes nothing of its own after the record. Tests that want the
    // block set results after calling this function, since it would clear them again.
    g_flight.results = ResultsBasis{};
}

// The record of SetKnownResults, byte for byte.
std::string GoldenRecord() {
    // 23 fields of 4 bytes: 14 integers, then 9 floats, low byte first. For example D3 07 is 0xD3
    // + 7 x 256 = 211 + 1792 = 2003.
    const unsigned char bytes[92] = {
        0x00, 0x00, 0x00, 0x00,  // fde.available 0
        0xD3, 0x07, 0x00, 0x00,  // 2003
        0x01, 0x00, 0x00, 0x00,  // 1
        0x03, 0x00, 0x00, 0x00,  // 3
        0x0E, 0x00, 0x00, 0x00,  // 14
        0x07, 0x00, 0x00, 0x00,  // 7
        0x05, 0x00, 0x00, 0x00,  // 5
        0x01, 0x00, 0x00, 0x00,  // gps.available 1
        0xEA, 0x07, 0x00, 0x00,  // 2026
        0x0C, 0x00, 0x00, 0x00,  // 12
        0x1F, 0x00, 0x00, 0x00,  // 31
        0x17, 0x00, 0x00, 0x00,  // 23
        0x3B, 0x00, 0x00, 0x00,  // 59
        0x3B, 0x00, 0x00, 0x00,  // 59
        0x00, 0x00, 0x0C, 0x42,  // fde.durationMin 35.0
        0x00, 0x00, 0xE1, 0x43,  // fde.groundSpeedKt 450.0
        0x00, 0x00, 0x42, 0x42,  // fde.latDeg 48.5
        0x00, 0x00, 0xF2, 0xC1,  // fde.lonDeg -30.25
        0x00, 0x00, 0xA0, 0x40,  // gps.durationMin 5.0
        0x00, 0x00, 0xB9, 0x43,  // gps.groundSpeedKt 370.0
        0x00, 0x00, 0x40, 0xC1,  // gps.latDeg -12.0
        0x00, 0x80, 0x2A, 0x43,  // gps.lonDeg 170.5
        0x00, 0x00, 0x8C, 0x42,  // route space 70.0
    };
    // The length is passed because the record begins with zero bytes; taken as a C string it would
    // be empty.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class FlightSetupFileTest : public ::testing::Test {
protected:
    testing::TempWorkDir dir;
    testing::RecordingNotifier notifier;
    // The load sets the form's departure from this time, which is why the tests expect 2026-08-17
    // 09:30 there whatever the file holds.
    testing::FixedClock clock{DateTime(2026, 8, 17, 9, 30, 0)};
};

TEST_F(FlightSetupFileTest, WritesTheGoldenRecordAndReadsItBack) {
    SetKnownResults();
    std::string error;
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    // The bytes are checked before reading back, because a writer and a reader that shared one
    // wrong field order would still pass a round trip.
    EXPECT_EQ(ReadFileBytes("sfd.dat"), GoldenRecord());

    SetDefaultResults();
    EXPECT_EQ(LoadFlightSetup(), FlightSetupSource::Loaded);
    EXPECT_EQ(g_flight.fde.available, 0);
    EXPECT_EQ(g_flight.fde.start, DateTime(2003, 1, 3, 14, 7, 5));
    EXPECT_EQ(g_flight.fde.lonDeg, -30.25f);
    EXPECT_EQ(g_flight.gps.start, DateTime(2026, 12, 31, 23, 59, 59));
    EXPECT_EQ(g_flight.gps.groundSpeedKt, 370.0f);
    EXPECT_EQ(g_routeSpaceNm, 70.0f);
    EXPECT_EQ(g_flight.maxAllowedOutageMin, 60.0f);  // 70 NM x 6/7
    EXPECT_EQ(g_flight.departure, DateTime(2026, 8, 17, 9, 30, 0));
    EXPECT_TRUE(notifier.messages.empty());
}

// Tries the lengths on both sides of the 92-byte record. An empty file gives defaults without a
// message, a partial record gives defaults with one, and a longer file loads as usual.
TEST_F(FlightSetupFileTest, FileLengths) {
    struct Case {
        size_t length;
        FlightSetupSource source;
        bool message;
    } cases[] = {{0, FlightSetupSource::Defaults, false},
                 {1, FlightSetupSource::Unreadable, true},
                 {91, FlightSetupSource::Unreadable, true},
                 {92, FlightSetupSource::Loaded, false},
                 {93, FlightSetupSource::Loaded, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The extra byte makes 93, so resize only ever cuts; from the bare record the last case
        // would be padded with a zero byte.
        std::string bytes = GoldenRecord() + "X";
        bytes.resize(c.length);
        WriteFileBytes("sfd.dat", bytes);
        notifier.messages.clear();
        // Neither the saved 70 nor the default 10, so a load that left the value alone would fail
        // in every case.
        g_routeSpaceNm = 1.0f;
        EXPECT_EQ(LoadFlightSetup(), c.source);
        EXPECT_EQ(notifier.messages.size(), c.message ? 1u : 0u);
        EXPECT_EQ(g_routeSpaceNm, c.source == FlightSetupSource::Loaded ? 70.0f : 10.0f);
        if (c.source != FlightSetupSource::Loaded) {
            // The golden record stores 0 here, so 1 shows that nothing from a partial record was
            // taken over.
            EXPECT_EQ(g_flight.fde.available, 1);
            EXPECT_EQ(g_flight.gps.start, DateTime(1900, 1, 1, 0, 0, 0));
            // The default of 10 NM x 6/7 is 60/7, about 8.57 minutes, which a float cannot hold
            // exactly; hence the tolerant comparison.
            EXPECT_FLOAT_EQ(g_flight.maxAllowedOutageMin, 60.0f / 7.0f);
        }
        EXPECT_EQ(ReadFileBytes("sfd.dat"), bytes) << "reading never changes the file";
    }
}

// The file created here has length 0, which the next load takes as quiet defaults, as FileLengths
// shows.
TEST_F(FlightSetupFileTest, FirstStartCreatesAnEmptyFile) {
    EXPECT_EQ(LoadFlightSetup(), FlightSetupSource::Created);
    EXPECT_TRUE(std::filesystem::exists("sfd.dat"));
    EXPECT_EQ(std::filesystem::file_size("sfd.dat"), 0u);
    EXPECT_EQ(g_routeSpaceNm, 10.0f);
    EXPECT_EQ(g_flight.progressPercent.load(), 0);
}

TEST_F(FlightSetupFileTest, RewriteKeepsBytesAfterTheRecordAndLeavesNoTemporaryFile) {
    // The zeros stand for an old record that must be overwritten whole; what begins at offset 92
    // must survive.
    WriteFileBytes("sfd.dat", std::string(92, '\0') + "tail bytes");
    SetKnownResults();
    std::string error;
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    EXPECT_EQ(ReadFileBytes("sfd.dat"), GoldenRecord() + "tail bytes");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        ++files;
    }
    // A temporary file left behind by the save would make this 2.
    EXPECT_EQ(files, 1);
}

// The block after the record for departure 2003-01-03 14:07:05 UTC at a planned 450 kt.
std::string GoldenBlock() {
    // 4 bytes of tag, 4 of length and 28 of content. The length, 0x1C, counts only the seven
    // 4-byte fields after it, not the tag or itself.
    const unsigned char bytes[36] = {
        'O',  'R',  'V',  'B',                           // tag
        0x1C, 0x00, 0x00, 0x00,                          // 28 bytes follow
        0xD3, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 2003, 1
        0x03, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00,  // 3, 14
        0x07, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,  // 7, 5
        0x00, 0x00, 0xE1, 0x43,                          // 450.0
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(FlightSetupFileTest, ResultsKeepTheDepartureAndSpeedTheyWereCalculatedFor) {
    SetKnownResults();
    g_flight.results = ResultsBasis{true, DateTime(2003, 1, 3, 14, 7, 5), 450.0f};
    std::string error;
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    EXPECT_EQ(ReadFileBytes("sfd.dat"), GoldenRecord() + GoldenBlock());

    // After a restart the form shows now, the results their own departure.
    g_flight.results = ResultsBasis{};
    EXPECT_EQ(LoadFlightSetup(), FlightSetupSource::Loaded);
    EXPECT_TRUE(g_flight.results.known);
    EXPECT_EQ(g_flight.results.departure, DateTime(2003, 1, 3, 14, 7, 5));
    EXPECT_EQ(g_flight.results.plannedSpeedKt, 450.0f);
    EXPECT_EQ(g_flight.departure, DateTime(2026, 8, 17, 9, 30, 0));

    // An older file (the record alone, or with bytes that are not ours after it) records none.
    for (const std::string& bytes :
         {GoldenRecord(), GoldenRecord() + "tail bytes", GoldenRecord() + "ORVB\x05"}) {
        // The last of these texts has the tag but just one byte of the length, so it is no
        // complete block and must be taken as foreign bytes, not as an error.
        WriteFileBytes("sfd.dat", bytes);
        // Set beforehand, so the load has to clear the flag itself when the file has no block.
        g_flight.results.known = true;
        EXPECT_EQ(LoadFlightSetup(), FlightSetupSource::Loaded);
        EXPECT_FALSE(g_flight.results.known);
    }
}

// An old block of ours is replaced, not followed by a second one. A file of 50 bytes ends inside
// the record, so it has no tail to keep and its contents go.
TEST_F(FlightSetupFileTest, SavingReplacesOurBlockAndKeepsForeignBytesAfterIt) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"foreign bytes only", std::string(92, '\0') + "tail",
         GoldenRecord() + GoldenBlock() + "tail"},
        {"our old block and foreign bytes",
         std::string(92, '\0') + ResultsBasisBlock({true, DateTime(2020, 2, 2, 2, 2, 2), 300.0f}) +
             "tail",
         GoldenRecord() + GoldenBlock() + "tail"},
        {"short file", std::string(50, 'x'), GoldenRecord() + GoldenBlock()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("sfd.dat", c.before);
        SetKnownResults();
        g_flight.results = ResultsBasis{true, DateTime(2003, 1, 3, 14, 7, 5), 450.0f};
        std::string error;
        ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
        EXPECT_EQ(ReadFileBytes("sfd.dat"), c.after);
    }
}

// Results once carried no route, and another route's outage was exported on this one.
TEST_F(FlightSetupFileTest, ResultsNameTheirRouteInABlockOfTheirOwn) {
    const std::string sha(64, 'a');
    const std::string routeBlock = ResultsRouteBlock(sha);
    ASSERT_EQ(routeBlock.size(), 8u + 32u);
    // The length byte 0x20 is 32. The explicit 8 keeps the three zero bytes, at which the literal
    // would otherwise end.
    EXPECT_EQ(routeBlock.substr(0, 8), std::string("ORVR\x20\0\0\0", 8));
    // The 64 hex digits are packed two to a byte, so "aa" becomes 0xAA, 32 times over.
    EXPECT_EQ(routeBlock.substr(8), std::string(32, '\xaa'));
    // Text that is no digest gives an empty block, so appending the result adds nothing to the
    // file.
    EXPECT_TRUE(ResultsRouteBlock("not a digest").empty());

    SetKnownResults();
    g_flight.results = ResultsBasis{true, DateTime(2003, 1, 3, 14, 7, 5), 450.0f};
    g_flight.results.routeSha256 = sha;
    WriteFileBytes("sfd.dat", std::string(92, '\0') + "tail");
    std::string error;
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    EXPECT_EQ(ReadFileBytes("sfd.dat"), GoldenRecord() + GoldenBlock() + routeBlock + "tail")
        << "the record and the departure block as before; bytes not ours kept after";
    g_flight.results = ResultsBasis{};
    ASSERT_EQ(LoadFlightSetup(), FlightSetupSource::Loaded);
    EXPECT_EQ(g_flight.results.routeSha256, sha);
    // Saved again without a route (an older calculation): the block goes, the tail stays.
    g_flight.results.routeSha256.clear();
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    EXPECT_EQ(ReadFileBytes("sfd.dat"), GoldenRecord() + GoldenBlock() + "tail");
}

// A Route Space of 1e30 once made a 105-minute outage GO.
TEST_F(FlightSetupFileTest, ARouteSpaceOutOfRangeIsRefusedAtLoad) {
    // One value just past the upper limit, one below zero, one huge, and NaN, which compares false
    // with both limits and so slips through a test for "below 0 or above 1680".
    for (float bad : {1e30f, -1.0f, 1680.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        SetKnownResults();
        g_routeSpaceNm = bad;
        std::string error, problem;
        // The save does not judge the value: it succeeds and the range is enforced at load.
        ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
        // The source is still Loaded, since only the Route Space falls back to its default; the
        // reason goes to problem.
        EXPECT_EQ(LoadFlightSetup("sfd.dat", false, &problem), FlightSetupSource::Loaded);
        EXPECT_NE(problem.find("is outside 0 to 1680 NM"), std::string::npos) << problem;
        EXPECT_EQ(g_routeSpaceNm, 10.0f);
        EXPECT_EQ(g_flight.fde.durationMin, 35.0f) << "the saved results still load";
    }
    // The limit itself is accepted: 1680 x 6/7 = 1440 minutes, a full day.
    g_routeSpaceNm = 1680.0f;
    std::string error, problem;
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    LoadFlightSetup("sfd.dat", false, &problem);
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(g_flight.maxAllowedOutageMin, 1440.0f);
}

TEST_F(FlightSetupFileTest, FailedWriteLeavesTheOldFile) {
    WriteFileBytes("sfd.dat", GoldenRecord());
    std::filesystem::create_directory("sub");
    std::filesystem::create_directory("sub/sfd.dat");  // a folder cannot be replaced by a file
    SetDefaultResults();
    std::string error;
    EXPECT_FALSE(SaveFlightSetup("sub/sfd.dat", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory("sub/sfd.dat"));
    // Only the folder sfd.dat is left in sub, so the failed save cleaned up after itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("sub"),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(CanWriteFlightSetup("missing-folder/sfd.dat", &error));
    EXPECT_TRUE(CanWriteFlightSetup("sfd.dat", &error));
}

}  // namespace
}  // namespace orvane
