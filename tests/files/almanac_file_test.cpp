/*
 * Checks how loading a Yuma almanac turns a file into global state: the flight's week, one almanac
 * entry per PRN and each satellite's listed and selected flags. A test puts a file in a temporary
 * working directory or names a stored one, calls the loader, then reads the globals, the recorded
 * messages and the optional detail text. The return value is 1 for a good load and 0 otherwise. A
 * missing file stays silent, while a corrupt or unreadable one shows a message.
 */
#include "files/almanac_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/flight_data.h"
#include "support/recording_notifier.h"
#include "support/test_support.h"
#include "support/yuma_records.h"

namespace orvane {
namespace {

using testing::Prn;
using testing::RecordingNotifier;
using testing::Records;
using testing::RecordValues;
using testing::TempWorkDir;
using testing::TestDataPath;

// GoogleTest builds a new fixture for each test, so messages never carry over from one test to the
// next. Tests that depend on an earlier global value set it themselves.
class LoadAlmanacTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    RecordingNotifier notifier;
};

TEST_F(LoadAlmanacTest, MissingFileSetsWeekMinus12WithoutMessage) {
    // A week other than -12 beforehand proves that the call itself writes the -12.
    g_flight.almanacWeek = 100;
    EXPECT_EQ(LoadAlmanac(), 0);
    EXPECT_EQ(g_flight.almanacWeek, -12);
    EXPECT_TRUE(notifier.messages.empty());
    // The tables are indexed by PRN directly, so they have 33 slots, and the unused slot 0 must be
    // cleared as well.
    for (int prn = 0; prn <= 32; ++prn) {
        EXPECT_EQ(g_almanac[prn].health, 0xFF);
        EXPECT_EQ(g_satelliteStatus[prn].listed, 0);
        EXPECT_EQ(g_satelliteStatus[prn].selected, 0);
    }
}

TEST_F(LoadAlmanacTest, ListsHealthAndSelectionFromTheFile) {
    RecordValues sick = Prn(2);
    // The leading zero must not make this octal: "063" has to load as 63, not 51.
    sick.health = "063";
    testing::WriteFileBytes("ALMANAC.dat", Records({Prn(1), sick}));
    EXPECT_EQ(LoadAlmanac(), 1);
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(g_flight.almanacWeek, 384);
    EXPECT_EQ(g_almanac[1].health, 0);
    EXPECT_EQ(g_satelliteStatus[1].selected, 1);
    EXPECT_EQ(g_satelliteStatus[1].listed, 1);
    EXPECT_EQ(g_almanac[2].health, 63);
    EXPECT_EQ(g_satelliteStatus[2].selected, 0);
    EXPECT_EQ(g_satelliteStatus[2].listed, 1);
    EXPECT_EQ(g_almanac[3].health, 0xFF);
    EXPECT_EQ(g_satelliteStatus[3].listed, 0);
    EXPECT_EQ(g_satelliteStatus[0].listed, 0);
    // The count follows listed, not selected: PRN 2 is unhealthy and deselected but still counts.
    EXPECT_EQ(ListedSatelliteCount(), 2);
}

TEST_F(LoadAlmanacTest, CorruptFileShowsTheMessageAndKeepsCompleteRecords) {
    RecordValues bad = Prn(2);
    bad.sqrtA = "0";
    testing::WriteFileBytes("ALMANAC.dat", Records({Prn(1), bad}));
    // A stale healthy entry for PRN 2 from an earlier load must not survive.
    g_almanac[2].health = 0;
    std::string detail;
    EXPECT_EQ(LoadAlmanac(kAlmanacFileName, &detail), 0);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Your almanac is corrupt. \nUploading current almanac...");
    EXPECT_EQ(notifier.messages[0].caption, "Error");
    EXPECT_EQ(notifier.messages[0].icon, MessageIcon::Stop);
    EXPECT_NE(detail.find("line 23: SQRT(A)"), std::string::npos) << detail;
    // A return of 0 does not mean nothing was loaded: PRN 1, complete before the bad record, stays
    // usable.
    EXPECT_EQ(g_almanac[1].health, 0);
    EXPECT_EQ(g_almanac[2].health, 0xFF);
    EXPECT_EQ(g_satelliteStatus[2].listed, 0);
    EXPECT_EQ(g_satelliteStatus[2].selected, 0);
}

TEST_F(LoadAlmanacTest, EmptyFileIsCorrupt) {
    testing::WriteFileBytes("ALMANAC.dat", "");
    EXPECT_EQ(LoadAlmanac(), 0);
    EXPECT_EQ(notifier.messages.size(), 1u);
}

TEST_F(LoadAlmanacTest, UnreadableOrOversizedFileIsReportedNotFatal) {
    // Each once aborted the program (an uncaught stream error) or read without bound.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* detail;
    } cases[] = {
        {"a folder of that name", [] { std::filesystem::create_directory("ALMANAC.dat"); },
         "is a folder"},
        {"more than 1 MiB of blank lines",
         [] {
             // The valid record in front shows that size alone decides: 2u << 20 is 2,097,152
             // newlines, and PRN 1 must not be listed, unlike with a corrupt file.
             testing::WriteFileBytes("ALMANAC.dat",
                                     Records({Prn(1)}) + std::string(2u << 20, '\n'));
         },
         "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a folder under this name, which would keep the next case from
        // writing its file.
        std::filesystem::remove_all("ALMANAC.dat");
        c.make();
        notifier.messages.clear();
        std::string detail;
        EXPECT_EQ(LoadAlmanac(kAlmanacFileName, &detail), 0);
        EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].text, kAlmanacCorruptText);
        EXPECT_EQ(ListedSatelliteCount(), 0);
    }
    // A device that never ends, or a FIFO no one writes, is refused at once, never read.
    std::string detail;
    EXPECT_EQ(LoadAlmanac("/dev/zero", &detail), 0);
    EXPECT_NE(detail.find("is not a regular file (a device)"), std::string::npos) << detail;
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    EXPECT_EQ(LoadAlmanac("fifo", &detail), 0);
    EXPECT_NE(detail.find("is not a regular file (a FIFO)"), std::string::npos) << detail;
}

// What one stored file should give. PRNs in neither set must load with health 0 and be selected;
// absent ones keep the 0xFF marker.
struct RealAlmanac {
    const char* file;
    int32_t week;
    std::set<int> absent;
    std::set<int> unhealthy;
};

TEST_F(LoadAlmanacTest, RealAlmanacsLoadWithTheirPrnsHealthAndWeek) {
    // Yuma weeks are counted modulo 1024: GPS week 2086 appears as 2086 - 2048 = 38.
    const RealAlmanac cases[] = {
        {"yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt", 384, {}, {13}},
        {"yuma/astrolabe_almanac.yuma.week0261.txt", 261, {1}, {}},
        {"yuma/processyuma_current.week0132.alm", 132, {28}, {11}},
        {"yuma/maast_almyuma_01jan2020.week0038.crlf.txt", 38, {18}, {4}},
        {"yuma/maast_current.week0015.alm", 15, {4}, {}},
        {"yuma-extra/astrolabe_src_almanac.yuma.week0162.txt", 162, {28}, {11}},
        {"yuma-extra/satnav_almanac.week0150.crlf.txt", 150, {28}, {11}},
        {"yuma-extra/processyuma_almanac.yuma.week0069.405504.txt", 69, {14}, {23}},
        {"yuma-extra/girdstar_almanac.week0963.txt", 963, {4}, {18}},
        {"yuma-extra/orekit_current.week0862.crlf.alm", 862, {4}, {13, 32}},
    };
    // Nothing is reset between files, so each load must also clear what the previous one listed.
    // PRN 1 is in the first file but absent from the second, where it must return to 0xFF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string detail;
        ASSERT_EQ(LoadAlmanac(TestDataPath(std::string("almanacs/") + c.file), &detail), 1)
            << detail;
        EXPECT_EQ(g_flight.almanacWeek, c.week);
        for (int prn = 1; prn <= 32; ++prn) {
            SCOPED_TRACE(prn);
            const bool absent = c.absent.count(prn) > 0;
            const bool sick = c.unhealthy.count(prn) > 0;
            EXPECT_EQ(g_satelliteStatus[prn].listed, absent ? 0 : 1);
            EXPECT_EQ(g_satelliteStatus[prn].selected, (absent || sick) ? 0 : 1);
            EXPECT_EQ(g_almanac[prn].health, absent ? 0xFF : (sick ? 63 : 0));
            if (!absent) {
                EXPECT_EQ(g_almanac[prn].week, c.week);
            }
        }
    }
    // The list is not cleared in the loop, so this covers all ten loads.
    EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(LoadAlmanacTest, MalformedAlmanacs) {
    std::string detail;
    EXPECT_EQ(
        LoadAlmanac(TestDataPath("almanacs/malformed/orekit_wrong_yuma.week0862.txt"), &detail), 0);
    // The week is taken over even though the load fails and no satellite is listed.
    EXPECT_EQ(g_flight.almanacWeek, 862);
    for (int prn = 1; prn <= 32; ++prn) {
        EXPECT_EQ(g_satelliteStatus[prn].listed, 0);
    }

    EXPECT_EQ(LoadAlmanac(
                  TestDataPath("almanacs/malformed/efemerides_current.week0975.decimal-comma.txt")),
              0);
    EXPECT_EQ(g_satelliteStatus[1].listed, 0);
    // One message from each of the two failed loads above.
    EXPECT_EQ(notifier.messages.size(), 2u);

    ASSERT_EQ(
        LoadAlmanac(TestDataPath("almanacs/malformed/processyuma_almanacMultiple.week0133.alm"),
                    &detail),
        1)
        << detail;
    EXPECT_EQ(g_flight.almanacWeek, 133);
    EXPECT_EQ(g_satelliteStatus[1].listed, 1);
    EXPECT_EQ(g_satelliteStatus[2].listed, 1);
    EXPECT_EQ(g_satelliteStatus[3].listed, 0);
    EXPECT_EQ(g_almanac[2].toa, 1000.0f);
    // Exact comparison works because the expected value is a float literal, so both sides are
    // rounded to the same precision.
    EXPECT_EQ(g_almanac[2].eccentricity, 0.2235236359E-001f);
    // Each entry keeps the week of its own record, so it can differ from the flight's week: 132
    // here against 133.
    EXPECT_EQ(g_almanac[1].week, 132);
}

}  // namespace
}  // namespace orvane
