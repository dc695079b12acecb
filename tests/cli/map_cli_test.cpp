// Availability over a region and at many places at once, end to end on the real almanac:
// orvane map's netCDF file read back with the library, by ncdump and by GDAL, each cell against
// orvane airport at its centre, refusals, Ctrl-C or a failed write leaving no file; orvane
// airport --places on a real published list, each place as checked alone, and its notices.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "cli_fixture.h"
#include "formats/availability_netcdf.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// A thin sky: outages over Newfoundland in the afternoon.
constexpr char kThinSky[] = "--exclude 1,2,4,5,7,8,10,11,14,16,19";
// Three hours at 10-minute steps with both ends included make 19 epochs, a number the first test
// relies on in its indices and fractions.
constexpr char kSpan[] = "--from 2026-08-17T14:00:00Z --to 2026-08-17T17:00:00Z --step 10m";

class MapCliTest : public CliTest {
protected:
    void SetUp() override { UseRealFiles(); }
};

// Checks the map against an independent route to the same answer: each cell centre is run through
// orvane airport with the same span, satellites and receiver, and the gaps reported there must
// match the cell's flags epoch by epoch.
TEST_F(MapCliTest, TheFileReadsBackAndEveryCellIsTheAirportCheckAtItsCentre) {
    // At 1500 ft the map's cells are asked what orvane airport asks a field at sea level.
    const std::string receiver = " --phase npa --fd ";
    // Six degrees of latitude and ten of longitude in cells of 2 degrees give the 3 rows and 5
    // columns used below.
    const Outcome o = Run("map --region 44,-56,50,-46 --cell 2 " + std::string(kSpan) + " " +
                          kThinSky + receiver + "--level 1500ft --output m.nc --json m.json " +
                          now);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("(3 x 5)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Written to m.nc"), std::string::npos);

    MapFileContents map;
    std::string error;
    ASSERT_TRUE(ReadMapNetCdf("m.nc", &map, &error)) << error;
    ASSERT_EQ(map.timeS.size(), 19u);
    EXPECT_EQ(map.timeS.front(), 1786975200.0);  // 2026-08-17T14:00:00Z
    EXPECT_EQ(map.timeS[1] - map.timeS[0], 600.0);
    // Coordinates are cell centres, half a cell in from the edges: 44 + 1 = 45 for the first row
    // and -56 + 1 = -55 for the first column. Both axes ascend.
    EXPECT_EQ(map.latDeg, (std::vector<double>{45, 47, 49}));
    EXPECT_EQ(map.lonDeg, (std::vector<double>{-55, -53, -51, -49, -47}));
    const Json summary = Json::parse(ReadFileBytes("m.json"));
    ASSERT_EQ(summary["cells"].size(), 15u);

    int unavailable = 0;
    for (size_t r = 0; r < map.latDeg.size(); ++r) {
        for (size_t c = 0; c < map.lonDeg.size(); ++c) {
            const std::string at = std::to_string(map.latDeg[r]) + "," +
                                   std::to_string(map.lonDeg[c]);
            SCOPED_TRACE(at);
            const Outcome airport = Run("airport --at " + at + " --elevation 0 " + kSpan + " " +
                                        kThinSky + receiver + "--json - " + now);
            ASSERT_EQ(airport.status, 0) << airport.err;
            const Json gaps = Json::parse(airport.out)["intervals"];
            int cellUnavailable = 0;
            for (size_t e = 0; e < map.timeS.size(); ++e) {
                // The values lie flat in the order time, latitude, longitude. Epoch 1, row 2,
                // column 3 is at (1 * 3 + 2) * 5 + 3 = 28.
                const bool available = map.fde[(e * 3 + r) * 5 + c] != 0;
                cellUnavailable += available ? 0 : 1;
                // A gap holds from its first unavailable check up to its end (exclusive, unless
                // still unavailable at the last check).
                const int minute = 14 * 60 + 10 * int(e);
                // Epoch 7 is minute 840 + 70 = 910, written as 15:10. The text must have exactly
                // the form of the JSON times, since the two are compared as strings.
                char when[32];
                std::snprintf(when, sizeof when, "2026-08-17T%02d:%02d:00Z", minute / 60,
                              minute % 60);
                // Fixed-width UTC times sort as text in the order of time, so no parsing is needed
                // to place an epoch within a gap.
                bool inGap = false;
                for (const Json& g : gaps) {
                    const std::string start = g["startUtc"], end = g["endUtc"];
                    inGap = inGap || (when >= start && (when < end ||
                                                        (g["toLastSample"] && when == end)));
                }
                // Equality in both directions: an outage missing from the map fails just as one
                // that the airport check doesn't know.
                EXPECT_EQ(!available, inGap) << when;
            }
            // The summary lists its cells row by row from the south, without the time dimension,
            // hence r * 5 + c.
            const Json& cell = summary["cells"][r * 5 + c];
            EXPECT_DOUBLE_EQ(cell["available"].get<double>(),
                             double(19 - cellUnavailable) / 19.0);
            // The longest outage is null exactly when the airport check found no gap at this
            // place.
            EXPECT_EQ(cell["longestOutage"].is_null(), gaps.empty());
            unavailable += cellUnavailable;
        }
    }
    EXPECT_GT(unavailable, 0) << "a map without an outage proves little";
}

TEST_F(MapCliTest, NcdumpAndGdalReadTheCfFile) {
    // No step is given, and the 7 epochs expected below for 30 minutes correspond to one every 5
    // minutes, both ends included.
    const Outcome o = Run("map --region nat --cell 10 --from 2026-08-17T14:00:00Z --to "
                          "2026-08-17T14:30:00Z --output nat.nc " + now);
    ASSERT_EQ(o.status, 0) << o.err;
    // ncdump has to be installed: a tool that can't be started gives a nonzero status and fails
    // the test here.
    ASSERT_EQ(std::system("ncdump -h nat.nc > header.txt"), 0);
    const std::string header = ReadFileBytes("header.txt");
    for (const char* expected :
         {"time = 7 ;", "lat = 6 ;", "lon = 8 ;", ":Conventions = \"CF-1.8\"",
          "time:units = \"seconds since 1970-01-01 00:00:00\"", "time:standard_name = \"time\"",
          "lat:units = \"degrees_north\"", "lon:units = \"degrees_east\"",
          "ubyte fde_available(time, lat, lon)", "fde_available:flag_meanings = \"unavailable available\"",
          "float hpl(time, lat, lon)", "hpl:units = \"m\"", "hpl:grid_mapping = \"crs\"",
          "crs:grid_mapping_name = \"latitude_longitude\"", "ubyte satellites_used(time, lat, lon)",
          ":function = \"FDE for oceanic (4 NM)\"", ":time_coverage_start = \"2026-08-17T14:00:00Z\"",
          ":almanac = \"ALMANAC.dat (week 384"}) {
        EXPECT_NE(header.find(expected), std::string::npos) << expected << "\n" << header;
    }
    // GDAL places the map on WGS 84 with a band per epoch.
    ASSERT_EQ(std::system("gdalinfo NETCDF:nat.nc:fde_available > gdal.txt 2>&1"), 0);
    // GDAL gives width before height, so the 6 rows and 8 columns appear as 8, 6. The negative
    // pixel height means north is up, and the time 1786975200 is 14:00Z, the first epoch.
    const std::string gdal = ReadFileBytes("gdal.txt");
    for (const char* expected : {"Size is 8, 6", "GEOGCRS[\"WGS 84\"", "Band 7 ",
                                 "Pixel Size = (10.000000000000000,-10.000000000000000)",
                                 "NETCDF_DIM_time=1786975200"}) {
        EXPECT_NE(gdal.find(expected), std::string::npos) << expected << "\n" << gdal;
    }
}

TEST_F(MapCliTest, BadRequestsAreRefusedWithTheirReason) {
    const struct {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"--region 40,-60,60", "is not S,W,N,E"},
        {"--region atlantis", "is not S,W,N,E"},
        {"--region 40,-60,95,-10", "north edge"},
        {"--region 60,-60,40,-10", "south edge must lie below"},
        {"--region 40,170,60,-170", "split a box across 180"},
        {"--region nat --cell 0.7", "whole cells"},
        {"--region nat --cell 0", "--cell"},
        {"--region world --cell 0.05", "more than 4000000 cells"},
        {"--region nat --step 30s", "outside 1 minute to 1 hour"},
        {"--region nat --to 2026-08-21T14:00:00Z", "at most 72 hours"},
        {"--region nat --to 2026-08-16T14:00:00Z", "must run forward"},
        {"--region nat --speed 450", "does not apply to a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome o = Run(std::string("map --from 2026-08-17T14:00:00Z --output x.nc ") +
                              c.arguments + " " + now);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        // A refusal must come before the output file is created. All cases share the name x.nc, so
        // a file left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists("x.nc"));
    }
}

// Covers two ways a map can end early, a failed write and an interrupt. Neither may leave output,
// and the interrupt must clear the scratch folder as well.
TEST_F(MapCliTest, NoPartialFileOnCtrlCOrAFailedWrite) {
    std::filesystem::create_directory("scratch");
    // The absolute path goes into TMPDIR for the child, which confines its temporary files to a
    // folder the test can watch.
    const std::string scratch = (std::filesystem::current_path() / "scratch").string();
    // A write that fails: the folder asked for does not exist. The JSON beside it is not
    // written either.
    const Outcome failed = Run("map --region nat --cell 10 --from 2026-08-17T14:00:00Z --to "
                               "2026-08-17T14:10:00Z --output missing/x.nc --json s.json " + now);
    EXPECT_EQ(failed.status, 5);
    EXPECT_NE(failed.err.find("no output was written"), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists("s.json"));

    // Ctrl-C in the middle of a long map.
    const std::string command = "TMPDIR=" + scratch + " exec " + ORVANE_CLI_PATH +
                                " map --region world --from 2026-08-17T00:00:00Z --to "
                                "2026-08-19T00:00:00Z --step 1m --output world.nc --jobs 1 " +
                                now + " > /dev/null 2> ctrl-c.txt";
    // The command starts with exec, so the program replaces the shell and keeps its process id.
    // Without that, the signal sent to `child` would reach the shell rather than the map.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if the shell can't be started. _exit ends the copy at once, without running
        // the exit handlers or flushing the buffers inherited from the test process.
        _exit(127);
    }
    // Until the map has begun: its scratch folder exists.
    for (int i = 0; i < 100 && std::filesystem::is_empty("scratch"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The wait above ends after about 5 seconds at the latest. This further pause lets the
    // computation get going, so that the signal arrives in the middle of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // The program has to catch the signal and exit by itself, since a process killed by SIGINT
    // would not count as exited. 130 is the usual 128 plus signal number 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << ReadFileBytes("ctrl-c.txt");
    EXPECT_NE(ReadFileBytes("ctrl-c.txt").find("interrupted; nothing was written"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("world.nc"));
    // Looks at the folder that showed the map had begun: it must be empty again once the process
    // has ended.
    EXPECT_TRUE(std::filesystem::is_empty("scratch")) << "the scratch file is removed";
}

// One run over the whole list is compared with a separate run per place, and the notices are
// rebuilt from the JSON gaps, so the three outputs must agree with each other.
TEST_F(MapCliTest, EveryPlaceOfAListIsCheckedAsAloneAndEachGapProposesANotice) {
    const std::string list =
        testing::TestDataPath("real/csv/ourairports_navaids_subset_20260822.csv").string();
    const std::string common = std::string(" --from 2026-08-17T12:00:00Z --to 2026-08-17T20:00:00Z"
                                           " --step 5m --phase npa --fd ") +
                               kThinSky + " " + now;
    // Both outputs come from the same run, so the gaps in places.json and the lines in notams.txt
    // describe the same check.
    const Outcome all =
        Run("airport --places " + list + common + " --json places.json --notam notams.txt");
    ASSERT_EQ(all.status, 0) << all.err;
    const Json document = Json::parse(ReadFileBytes("places.json"));
    const Json& places = document["places"];
    ASSERT_GE(places.size(), 5u);
    const std::vector<std::string> notams = Lines(ReadFileBytes("notams.txt"));
    size_t gaps = 0, placesWithGaps = 0;
    for (const Json& place : places) {
        const std::string name = place["name"];
        SCOPED_TRACE(name);
        // Here the list only serves to look up the name, and everything else in `common` is
        // identical, so the intervals have to be equal.
        const Outcome alone =
            Run("airport --at " + name + " --waypoints " + list + common + " --json -");
        ASSERT_EQ(alone.status, 0) << alone.err;
        const Json single = Json::parse(alone.out);
        EXPECT_EQ(place["intervals"], single["intervals"]);
        EXPECT_EQ(place["checkedAltitudeFt"], single["inputs"]["place"]["checkedAltitudeFt"]);
        for (const Json& gap : place["intervals"]) {
            // "!BAE BAE NAV GPS RAIM MAY NOT BE AVBL FOR NPA 2608171225-2608171301"
            const std::string start = gap["startUtc"], end = gap["endUtc"];
            // Takes the two-digit year, month, day, hour and minute from the ISO time:
            // 2026-08-17T12:25:00Z becomes 2608171225. A gap still open at the last check has no
            // known end, so its end time is marked EST.
            const std::string expected = "!" + name + " " + name +
                                         " NAV GPS RAIM MAY NOT BE AVBL FOR NPA " +
                                         start.substr(2, 2) + start.substr(5, 2) +
                                         start.substr(8, 2) + start.substr(11, 2) +
                                         start.substr(14, 2) + "-" + end.substr(2, 2) +
                                         end.substr(5, 2) + end.substr(8, 2) + end.substr(11, 2) +
                                         end.substr(14, 2) + (gap["toLastSample"] ? "EST" : "");
            // The whole line has to match, so extra or missing text in a notice fails too.
            EXPECT_NE(std::find(notams.begin(), notams.end(), expected), notams.end())
                << expected;
            ++gaps;
        }
        placesWithGaps += place["intervals"].empty() ? 0 : 1;
    }
    EXPECT_GT(placesWithGaps, 0u) << "a list without a gap proves little";
    // Together with the search above, this rules out notices that belong to no gap.
    EXPECT_EQ(notams.size(), 1 + gaps) << "a heading, then one notice per gap";
    EXPECT_NE(notams.front().find("Not issued"), std::string::npos);

    const struct {
        const char* arguments;
        const char* said;
    } refusals[] = {
        {"airport --from 2026-08-17T12:00:00Z --to 2026-08-17T13:00:00Z", "give the place"},
        {"airport --at BAE --places x.csv --from 2026-08-17T12:00:00Z --to 2026-08-17T13:00:00Z",
         "not both"},
        {"airport --at 45N,50W --notam n.txt --from 2026-08-17T12:00:00Z --to "
         "2026-08-17T13:00:00Z",
         "it needs --places"},
    };
    // A missing place, two sources for the place, and a notice file without a list are all refused
    // as bad arguments. The list x.csv is never created by this test, yet the complaint expected
    // is about the combination.
    for (const auto& r : refusals) {
        const Outcome o = Run(std::string(r.arguments) + " " + now);
        EXPECT_EQ(o.status, 2) << r.arguments;
        EXPECT_NE(o.err.find(r.said), std::string::npos) << o.err;
    }
}

}  // namespace
}  // namespace orvane
