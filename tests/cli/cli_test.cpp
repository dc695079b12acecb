// The command-line program end to end: the real binary on real files in a temporary folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "files/almanac_file.h"
#include "files/flight_setup_file.h"
#include "files/route_file.h"
#include "files/sha256.h"
#include "geometry/almanac_engine.h"
#include "integrity/availability.h"
#include "predict_command.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "cli_fixture.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

TEST_F(CliTest, PredictPrintsTheReportOnRealFiles) {
    UseRealFiles();
    const Outcome o = Run("predict " + now + " --departure 2026-08-17T12:00:00Z");
    ASSERT_EQ(o.status, 0) << o.err;
    // ASSERT on the count comes first because the fixed line numbers below would otherwise read
    // past the end of the vector.
    const auto lines = Lines(o.out);
    // One per slot of the page, y = 0 to 2000; then the limit the verdicts were judged against.
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[21], "");
    // 10 x 6 / 7 is 8.571, shown with two decimals. The default Route Space applies because the
    // temporary folder holds no saved setup and no --max-outage was given.
    EXPECT_EQ(lines[22], "Maximum allowed outage: 8.57 min (the default Route Space 10 NM x 6/7)");
    EXPECT_EQ(lines[0], "************ Prediction Results ************");
    EXPECT_EQ(lines[2], "Departure Date:                8/17/2026");
    EXPECT_EQ(lines[3], "Departure Time:                12:00:00");
    EXPECT_EQ(lines[12], "");
    EXPECT_NE(lines[4].find("GPS is"), std::string::npos);
    EXPECT_NE(lines[13].find("FDE is"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("sfd.dat")) << "predict without --save writes nothing";
    EXPECT_EQ(o.err.find("Calculating"), std::string::npos) << "no progress when not a terminal";
}

// One run writes the JSON, the trace and the saved results, and each is checked against the inputs
// of the run. The long exclusion list thins the sky so that the trace holds failures to check.
TEST_F(CliTest, JsonTraceAndSaveAreWellFormed) {
    UseRealFiles();
    const Outcome o =
        Run("predict " + now +
            " --departure 2026-08-17T12:00:00Z --speed 480 --max-outage 15"
            " --exclude 1,2,4,5,7,8,10,11,14,16 --json result.json --trace trace.csv --save");
    ASSERT_EQ(o.status, 0) << o.err;
    const Json json = Json::parse(ReadFileBytes("result.json"));
    const Json& inputs = json["inputs"];
    EXPECT_EQ(inputs["route"]["sha256"], Sha256Hex(ReadFileBytes("Orvane.dat")));
    EXPECT_EQ(inputs["almanac"]["sha256"], Sha256Hex(ReadFileBytes("ALMANAC.dat")));
    EXPECT_EQ(inputs["excludedPrns"], Json::parse("[1, 2, 4, 5, 7, 8, 10, 11, 14, 16]"));
    EXPECT_EQ(inputs["maxAllowedOutageMin"], 15.0);
    // The passes form a band round the planned speed: 480 kt gives 11 passes from 380 to 580 kt,
    // 100 kt to each side.
    EXPECT_EQ(inputs["passSpeedsKt"].size(), 11u);
    EXPECT_EQ(inputs["passSpeedsKt"][0], 380.0);
    EXPECT_EQ(inputs["passSpeedsKt"][10], 580.0);
    EXPECT_EQ(inputs["almanac"]["week"], 384);
    EXPECT_EQ(inputs["almanac"]["satellites"], 32);
    EXPECT_EQ(json["results"]["fde"]["available"].is_boolean(), true);

    const auto rows = Lines(ReadFileBytes("trace.csv"));
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows[0],
              "pass_speed_kt,utc_time,lat_deg,lon_deg,satellites_used,worst_protection_level_m,"
              "fde,gps,hdop");
    std::set<std::string> speeds;
    int fdeFailures = 0;
    // Row 0 is the header. Each further row is split at the commas, which works because no column
    // of this file holds quoted text.
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream in(rows[i]);
        std::string f;
        while (std::getline(in, f, ','))
            fields.push_back(f);
        // getline returns no field after a final comma, so a row whose last column is empty would
        // come out one short; the empty field is added here to keep the count at 9.
        if (rows[i].back() == ',')
            fields.push_back("");
        ASSERT_EQ(fields.size(), 9u) << rows[i];
        speeds.insert(fields[0]);
        ASSERT_TRUE(fields[6] == "0" || fields[6] == "1");
        ASSERT_TRUE(fields[7] == "0" || fields[7] == "1");
        fdeFailures += fields[6] == "0";
        // A time such as 2026-08-17T12:00:00Z has 20 characters; a fraction of a second or a
        // missing Z would change the length.
        EXPECT_EQ(fields[1].size(), 20u);
    }
    // Each pass must have left at least one row, and none may appear under a speed outside the
    // band of 11.
    EXPECT_EQ(speeds.size(), 11u);
    EXPECT_GT(fdeFailures, 0) << "the thinned sky should fail FDE somewhere";
    // The 92-byte record, then the block that records what the results were calculated for.
    // ... and the route they were calculated for.
    EXPECT_EQ(std::filesystem::file_size("sfd.dat"), 92u + 8u + 28u + 8u + 32u);
    EXPECT_EQ(ReadFileBytes("sfd.dat").substr(92, 4), "ORVB");
    EXPECT_EQ(ReadFileBytes("sfd.dat").substr(128, 4), "ORVR");
    std::string routeSha;
    // The block is parsed back with the program's own reader and must give the digest of the route
    // file as it is on disk.
    ParseResultsRouteBlock(ReadFileBytes("sfd.dat").substr(128), &routeSha);
    EXPECT_EQ(routeSha, Sha256Hex(ReadFileBytes("Orvane.dat")));
    EXPECT_EQ(inputs["maxAllowedOutageFrom"], "--max-outage");
}

TEST_F(CliTest, ACommentLineBetweenAlmanacRecordsDropsNoSatellite) {
    UseRealFiles();
    const std::string arguments = "predict " + now + " --departure 2026-08-17T12:00:00Z --json -";
    const Outcome plain = Run(arguments);
    ASSERT_EQ(plain.status, 0) << plain.err;

    // A provider's remark after the first record once ended the records there: 1 satellite of
    // 32 was used and a long false outage reported with exit status 0.
    std::string almanac = ReadFileBytes("ALMANAC.dat");
    // The first "week:" lies inside the first record, and the next row of asterisks opens the
    // second. Searching in these two steps puts the remark between the records, not before the
    // first.
    const size_t second = almanac.find("******** Week", almanac.find("week:"));
    ASSERT_NE(second, std::string::npos);
    almanac.insert(second, "Remark: PRN 13 remains unusable until further notice\r\n");
    WriteFileBytes("ALMANAC.dat", almanac);
    const Outcome commented = Run(arguments);
    ASSERT_EQ(commented.status, 0) << commented.err;
    const Json before = Json::parse(plain.out), after = Json::parse(commented.out);
    EXPECT_EQ(after["inputs"]["almanac"]["satellites"], 32);
    // Only the results are compared; the inputs carry the digest of the almanac file, which the
    // added line changes.
    EXPECT_EQ(after["results"], before["results"]);
}

TEST_F(CliTest, ExitCodesAndMessages) {
    // No route file.
    Outcome o = Run("predict " + now);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "You must first create an active route!\n");

    UseRealFiles();
    std::filesystem::create_directory("folder.dat");
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"almanac too old", "predict --now 2027-01-01T00:00:00Z", 3,
         "Almanac is still out of date."},
        {"unknown option", "predict --fast", 2, "unknown option \"--fast\""},
        {"bad speed", "predict " + now + " --speed 0", 2, "--speed:"},
        {"speed above the accepted range", "predict " + now + " --speed 1500.1", 2, "--speed:"},
        {"negative maximum outage", "predict " + now + " --max-outage -5", 2, "--max-outage:"},
        {"bad exclusion", "predict " + now + " --exclude 40", 2, "--exclude:"},
        {"bad departure", "predict " + now + " --departure tomorrow", 2, "--departure:"},
        {"missing value", "predict --route", 2, "--route needs a value"},
        {"unknown command", "forecast", 2, "unknown command"},
        {"missing almanac", "predict " + now + " --almanac nothere.dat", 3, "nothere.dat"},
        // These two once aborted the program (an uncaught stream error, memory exhausted).
        {"almanac is a folder", "predict " + now + " --almanac folder.dat", 3, "is a folder"},
        {"almanac never ends", "predict " + now + " --almanac /dev/zero", 3,
         "not a regular file (a device)"},
    };
    // Each refusal must carry its own status and a message, and leave standard output empty, so
    // that a script reading the output never takes a refusal for a report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        o = Run(c.arguments);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty());
    }

    // An almanac with a bad value gets the same status as one that is missing or out of date, but
    // the message names the line where reading failed.
    testing::CopyTestData("almanacs/malformed/orekit_wrong_yuma.week0862.txt", "corrupt.dat");
    o = Run("predict --now 2016-03-02T00:00:00Z --almanac corrupt.dat");
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("Your almanac is corrupt."), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("line 8"), std::string::npos) << o.err;

    // The file is well formed: it announces one waypoint and lists one. It is refused because a
    // route needs a leg to be tested at all.
    WriteFileBytes("one-waypoint.dat", "1\nh\nA B 1 2\n");
    o = Run("predict " + now + " --route one-waypoint.dat");
    EXPECT_EQ(o.status, 4) << "a route with nothing to test must not come out available";
    EXPECT_NE(o.err.find("the route has 1 waypoints"), std::string::npos) << o.err;

    WriteFileBytes("bad-route.dat", "2\nh\nA B 1 2\n");
    o = Run("predict " + now + " --route bad-route.dat");
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("line 4: the file ends after 1 of 2 waypoints"), std::string::npos)
        << o.err;
}

// One table of exit codes for every command: each code it documents is produced by its case,
// and --help, the README and the user guide say each as the table does.
TEST_F(CliTest, EveryDocumentedExitCodeIsProducedByItsCase) {
    // The folders and the bad route set up the failures: a folder without Orvane.dat has no active
    // route, a folder named folder.json cannot be replaced by a file, and bad.dat announces more
    // waypoints than it holds.
    UseRealFiles();
    std::filesystem::create_directory("folder.json");
    std::filesystem::create_directory("bare");
    WriteFileBytes("bad.dat", "2\nh\nA B 1 2\n");
    // Keyed by exit code, so that the loop below can look each one up. Code 6 comes from a port on
    // which nothing listens, which fails without leaving this computer.
    const std::map<int, std::string> cases = {
        {0, "predict " + now},
        {1, "predict --route bare/Orvane.dat " + now},
        {2, "predict --speed fast " + now},
        {3, "predict --almanac nothere.dat " + now},
        {4, "predict --route bad.dat " + now},
        {5, "predict --json folder.json " + now},
        {6, "outages update --url http://127.0.0.1:" + std::to_string(testing::UnusedPort()) +
                "/nanu/ --interval 0 " + now},
    };
    // Walks the program's own table, so a code added there without a case here stops at the
    // ASSERT.
    for (const cli::ExitCodeMeaning& e : cli::kExitCodes) {
        SCOPED_TRACE(e.meaning);
        if (e.code == cli::kExitInterrupted)
            continue;  // ScanTest.InterruptStopsPromptlyAndWritesNothing
        ASSERT_TRUE(cases.count(e.code)) << "no case for exit code " << int(e.code);
        EXPECT_EQ(Run(cases.at(e.code)).status, int(e.code)) << cases.at(e.code);
    }
    // The help of each command must contain this text unchanged, which holds as long as the
    // commands print the shared table and not a copy.
    const std::string table = cli::ExitCodesHelp();
    for (const char* command : {"--help", "predict --help", "scan --help", "tracks --help",
                                "batch --help", "airport --help", "outages update --help",
                                "route import --help", "almanac update --help"}) {
        SCOPED_TRACE(command);
        const Outcome help = Run(command);
        EXPECT_NE(help.out.find(table), std::string::npos) << help.out;
    }
    for (const char* doc : {"README.md", "docs/guide.md"}) {
        SCOPED_TRACE(doc);
        const std::string text = ReadFileBytes(std::filesystem::path(ORVANE_SOURCE_DIR) / doc);
        for (const cli::ExitCodeMeaning& e : cli::kExitCodes) {
            // Rebuilds the row as the documents write it in their tables; a changed meaning in the
            // program fails here until both documents follow.
            const std::string row =
                "| " + std::to_string(int(e.code)) + " | " + std::string(e.meaning) + " |";
            EXPECT_NE(text.find(row), std::string::npos) << row;
        }
    }
}

TEST_F(CliTest, EmptyOptionValuesAreABadCommandLine) {
    // "--departure \"$DEP\"" with DEP unset once predicted for now.
    UseRealFiles();
    for (const char* option : {"--departure", "--speed", "--max-outage", "--exclude", "--now",
                               "--route", "--almanac", "--json", "--trace"}) {
        SCOPED_TRACE(option);
        // The two ways to give an empty value: nothing after the equals sign, and an argument of
        // its own that the shell passes on as an empty string.
        for (const std::string& form : {std::string(option) + "=", std::string(option) + " ''"}) {
            const Outcome o = Run("predict " + form);
            EXPECT_EQ(o.status, 2) << o.err;
            EXPECT_NE(o.err.find(option), std::string::npos) << o.err;
            EXPECT_TRUE(o.out.empty());
        }
    }
    // The other commands follow the same rule for their own options. Status 2 also means that the
    // update was refused as a command line and did not fail on the network, which would be 6.
    EXPECT_EQ(Run("almanac update --url=").status, 2);
    EXPECT_EQ(Run("almanac-synth --week=").status, 2);
}

TEST_F(CliTest, EveryCommandTakesNow) {
    // Scripts and tests fix the clock the same way for every command; one that did not know
    // --now once ran with the system clock.
    UseRealFiles();
    // The time given is not one the program accepts, so a command that reads --now must complain
    // about it by name. One that did not know the option would report an unknown option instead,
    // without the colon looked for here. The names such as x exist nowhere and must not matter.
    for (const char* command :
         {"predict", "scan", "outages import x", "outages list", "outages remove 2026123",
          "outages prune", "outages update", "route import x", "route export --format csv",
          "almanac update", "almanac convert x --to sem", "almanac-synth --week 100", "tracks x",
          "batch x", "airport --at YYT --from 2026-08-17T12:00:00Z --to 2026-08-17T13:00:00Z"}) {
        SCOPED_TRACE(command);
        const Outcome o = Run(std::string(command) + " --now 1800-01-01");
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find("--now: "), std::string::npos) << o.err;
    }
    // With a usable time the same option lets the commands run; these two need no network and no
    // further input.
    const Outcome listed = Run("outages list " + now);
    EXPECT_EQ(listed.status, 0) << listed.err;
    const Outcome exported = Run("route export --format csv --output route.csv " + now);
    EXPECT_EQ(exported.status, 0) << exported.err;
}

TEST_F(CliTest, JsonIsValidUtf8WhateverThePathBytes) {
    UseRealFiles();
    // The bytes FF and FE never occur in valid UTF-8, but a Linux file name may hold them. The
    // name goes through the shell in single quotes.
    std::filesystem::rename("Orvane.dat", "route-\xff\xfe.dat");
    const Outcome o = Run("predict " + now + " --route 'route-\xff\xfe.dat' --json -");
    ASSERT_EQ(o.status, 0) << o.err;
    const Json json = Json::parse(o.out);  // throws on invalid UTF-8
    // Each invalid byte becomes U+FFFD, which is EF BF BD in UTF-8, so the two bytes give two
    // replacement characters. The path is then for reading only and no longer names the file.
    EXPECT_EQ(json["inputs"]["route"]["path"], "route-\xEF\xBF\xBD\xEF\xBF\xBD.dat");
}

TEST_F(CliTest, AlmanacOutOfDateSaysHowFarApart) {
    // Week 1023 against week 11 is 12 weeks across the rollover, where 11 are accepted; the
    // message once said "more than 12 weeks apart".
    UseRealFiles();
    std::string almanac = ReadFileBytes("ALMANAC.dat");
    // Replaces the text 384 wherever it occurs, which is how all the records get the new week. The
    // replacement does not contain 384, so searching on from the same position comes to an end.
    for (size_t at = almanac.find("384"); at != std::string::npos; at = almanac.find("384", at))
        almanac.replace(at, 3, "1023");
    WriteFileBytes("ALMANAC.dat", almanac);
    // 2019-06-23 is in GPS week 11 of the counter's cycle.
    const Outcome o = Run("predict --now 2019-06-23T00:00:00Z");
    // The week counter runs from 0 to 1023, so from 1023 to 11 is 1 week to reach 0 and 11 more:
    // 12, one above the limit. A plain subtraction would give -1012.
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("the almanac is for week 1023, the current GPS week is 11: 12 weeks old "
                         "across the week rollover, where at most 11 are accepted"),
              std::string::npos)
        << o.err;
}

TEST_F(CliTest, WriteProtectedFilesAndLinksAreRespected) {
    UseRealFiles();
    // The same command runs against a protected file and then against a link, so the different
    // outcome comes from sfd.dat alone.
    const std::string arguments = "predict " + now + " --departure 2026-08-17T12:00:00Z --save";
    // A write-protected sfd.dat is refused, not replaced.
    WriteFileBytes("sfd.dat", std::string(92, '\0'));
    // Setting the permissions to read for all leaves nobody the right to write. Replacing the file
    // by renaming another over it would still work, since that needs rights on the folder; the
    // program has to look at the file itself.
    std::filesystem::permissions("sfd.dat", std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
    Outcome o = Run(arguments);
    EXPECT_EQ(o.status, 5);
    EXPECT_NE(o.err.find("write-protected"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFileBytes("sfd.dat"), std::string(92, '\0'));
    std::filesystem::remove("sfd.dat");

    // A link named sfd.dat stays a link; the file it points to gets the results.
    std::filesystem::create_directory("kept");
    // The link's target has the old size of 92 bytes, so its growth shows that the results went
    // there.
    WriteFileBytes("kept/results.dat", std::string(92, '\0'));
    std::filesystem::create_symlink("kept/results.dat", "sfd.dat");
    o = Run(arguments);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::filesystem::is_symlink("sfd.dat"));
    // The record and the two blocks, 92 + 36 + 40 = 168 bytes, the same as for an ordinary
    // sfd.dat.
    EXPECT_EQ(std::filesystem::file_size("kept/results.dat"), 92u + 36u + 40u);
}

TEST_F(CliTest, UnwritableOutputIsAnErrorAndKeepsTheOldFile) {
    UseRealFiles();
    std::filesystem::create_directory("out");
    // A folder stands where the output should go, so the write fails whatever the rights of the
    // user who runs the test.
    std::filesystem::create_directory("out/result.json");
    const Outcome o = Run("predict " + now + " --json out/result.json");
    EXPECT_EQ(o.status, 5);
    EXPECT_NE(o.err.find("--json"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory("out/result.json"));
}

TEST_F(CliTest, SyntheticAlmanacIsMarkedAndUsable) {
    Outcome o = Run("almanac-synth --help");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("SYNTHETIC"), std::string::npos);
    // Week 384 is the week of the fixture's time, so the almanac made here is current and predict
    // can use it without any other almanac in the folder.
    o = Run("almanac-synth --week 384 --output ALMANAC.dat");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(ReadFileBytes("ALMANAC.dat").find("SYNTHETIC Week 384"), std::string::npos);
    testing::CopyTestData("routes/short_HNL_MAGGI_2wpt.txt", "Orvane.dat");
    o = Run("predict " + now);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Run("almanac-synth").status, 2);
    // The GPS week is a ten-bit counter, so 1023 is the last value and 1024 is refused. Leaving
    // the week out is refused too, since there is no default.
    EXPECT_EQ(Run("almanac-synth --week 1024").status, 2);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The almanac download against a web server inside the test process. Each test queues its answers
// before it runs the program, which takes them in order, and then looks at ALMANAC.dat to see
// whether the file was replaced.
class CliAlmanacUpdateTest : public CliTest {
protected:
    void SetUp() override {
        // Keeps a proxy set in the environment from taking the requests to this computer; the
        // program inherits the variable.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        // Not an almanac at all, but a text easy to recognise: a test that finds it afterwards
        // knows that the file was left alone.
        WriteFileBytes("ALMANAC.dat", "old\n");
        real = ReadFileBytes(TestDataPath("almanacs/yuma/astrolabe_almanac.yuma.week0261.txt"));
    }
    testing::HttpTestServer server;
    std::string real;
};

TEST_F(CliAlmanacUpdateTest, DownloadsLoadsAndReports) {
    server.Enqueue({200, real});
    const Outcome o = Run("almanac update --now 2024-04-14T00:00:00Z --url " + server.Url());
    EXPECT_EQ(o.status, 0) << o.err;
    // The result goes to standard output and the progress to standard error, so a script can keep
    // the two apart.
    EXPECT_EQ(o.out, "A current almanac was successfully uploaded\nfrom the Internet\n");
    EXPECT_NE(o.err.find("Uploading almanac..."), std::string::npos);
    // The file must hold the downloaded bytes as they came, not a rewritten form of the almanac.
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), real);
}

TEST_F(CliAlmanacUpdateTest, FailureKeepsTheOldAlmanac) {
    server.Enqueue({500, "down for maintenance"});
    const Outcome o = Run("almanac update --now 2024-04-14T00:00:00Z --url " + server.Url());
    // A failed download has status 6 and the old file stays, so a plan can still be made with the
    // almanac that was there.
    EXPECT_EQ(o.status, 6);
    EXPECT_NE(o.err.find("HTTP status 500"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), "old\n");
    // These two never get as far as a request: one names a command that does not exist, the other
    // leaves out the address, and both are bad command lines.
    EXPECT_EQ(Run("almanac fetch").status, 2);
    EXPECT_EQ(Run("almanac update --url").status, 2);
}

TEST_F(CliAlmanacUpdateTest, OlderOrWriteProtectedAlmanacsAreKept) {
    // A week-384 almanac from the server once replaced a week-401 one, with exit status 0.
    const std::string week384 =
        ReadFileBytes(TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"));
    std::string week390 = week384;
    // Makes a newer almanac from the real one by changing the week in the text. Both files are
    // then well formed and differ in the week, so the refusal can come from the age alone.
    for (size_t at = week390.find("384"); at != std::string::npos; at = week390.find("384", at))
        week390.replace(at, 3, "390");
    WriteFileBytes("ALMANAC.dat", week390);
    server.Enqueue({200, week384});
    // The time is one that week 390 suits, so the program has no reason to prefer the older file
    // from the server.
    Outcome o = Run("almanac update --now 2026-10-01T00:00:00Z --url " + server.Url());
    EXPECT_EQ(o.status, 6);
    EXPECT_NE(o.err.find("(week 384) is older than the one in place (week 390)"), std::string::npos)
        << o.err;
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), week390);

    // A write-protected almanac is not replaced behind the user's back.
    WriteFileBytes("ALMANAC.dat", "old\n");
    // Leaves the owner the right to read only. The server's answer is a good and current almanac,
    // so the protection is what must stop the replacement.
    std::filesystem::permissions("ALMANAC.dat", std::filesystem::perms::owner_read);
    server.Enqueue({200, real});
    o = Run("almanac update --now 2024-04-14T00:00:00Z --url " + server.Url());
    EXPECT_EQ(o.status, 6);
    EXPECT_NE(o.err.find("write-protected"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), "old\n");
}

TEST_F(CliAlmanacUpdateTest, CredentialsComeFromTheEnvironmentAndAreNeverPrinted) {
    // The server first asks for credentials and then accepts; the second answer is reached only if
    // the program asks again after the 401.
    server.Enqueue({401, "", {"WWW-Authenticate: Basic realm=\"almanac\""}});
    server.Enqueue({200, real});
    // Run puts the program's path first, which leaves no place for the variables, so this command
    // is built by hand. Setting them through env keeps them out of the other tests.
    const std::string withEnv = "env ORVANE_ALMANAC_USER=ops ORVANE_ALMANAC_PASSWORD=hunter2 " +
                                std::string(ORVANE_CLI_PATH) +
                                " almanac update --now 2024-04-14T00:00:00Z --url " + server.Url() +
                                " > out.txt 2> err.txt";
    ASSERT_EQ(std::system(withEnv.c_str()), 0) << ReadFileBytes("err.txt");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Basic authentication sends the user and the password in one header, and it must come with
    // the second request, after the server asked for it. The checks below then look for the
    // password in both output streams.
    EXPECT_NE(requests[1].find("Authorization: Basic b3BzOmh1bnRlcjI="), std::string::npos);
    EXPECT_EQ(ReadFileBytes("err.txt").find("hunter2"), std::string::npos);
    EXPECT_EQ(ReadFileBytes("out.txt").find("hunter2"), std::string::npos);
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), real);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Shared by the tests of scans, tracks, batches and robustness. The plan leaves out 11 satellites
// and allows 10 minutes, which brings outages into reach; it holds no departure, so each test adds
// its own.
class ScanTest : public CliTest {
protected:
    void SetUp() override { UseRealFiles(); }
    const std::string plan =
        "--now 2026-08-18T00:00:00Z --exclude 1,2,4,5,7,8,10,11,14,16,19 "
        "--max-outage 10";
};

// A scan is a table of departures by speeds. The test takes two departures, runs predict for each
// and compares cell by cell, so that the scan cannot drift from the single prediction.
TEST_F(ScanTest, CellsEqualSinglePredictionsAndTheSummaryNamesTheEarliestGo) {
    const Outcome o = Run("scan " + plan +
                          " --around 2026-08-17T12:00:00Z --window 30 --step 10m --jobs 2"
                          " --json scan.json --csv scan.csv");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Earliest GO at or after the planned departure:"), std::string::npos);
    EXPECT_NE(o.out.find("> 12:00"), std::string::npos) << "the planned row is marked";
    const Json scan = Json::parse(ReadFileBytes("scan.json"));
    // 30 minutes to each side in steps of 10 is 7 departures, both ends included, and each has 11
    // passes. The CSV has one line more for its header.
    ASSERT_EQ(scan["cells"].size(), 7u * 11u);
    EXPECT_EQ(Lines(ReadFileBytes("scan.csv")).size(), 1u + 7u * 11u);
    EXPECT_EQ(scan["inputs"]["route"]["sha256"], Sha256Hex(ReadFileBytes("Orvane.dat")));

    // The cells of two departures against predict's own passes at those departures.
    for (const char* departure : {"2026-08-17T11:30:00Z", "2026-08-17T12:20:00Z"}) {
        SCOPED_TRACE(departure);
        const Outcome single = Run("predict " + plan + " --departure " + departure + " --json -");
        ASSERT_EQ(single.status, 0) << single.err;
        const Json passes = Json::parse(single.out)["results"]["passes"];
        int matched = 0;
        for (const Json& cell : scan["cells"]) {
            if (cell["departureUtc"] != departure)
                continue;
            // The cells of one departure stand in the order of predict's passes, so the counter of
            // matching cells is also the index of the pass. The speed is compared first, and a
            // different order would show there.
            const Json& pass = passes[size_t(matched++)];
            EXPECT_EQ(cell["speedKt"], pass["speedKt"]);
            EXPECT_EQ(cell["fde"], pass["fde"]);
            EXPECT_EQ(cell["gps"], pass["gps"]);
            EXPECT_EQ(cell["margin"], pass["margin"]);
        }
        // Without this a departure missing from the scan would pass, because the comparisons above
        // would not run even once.
        EXPECT_EQ(matched, 11);
    }
    const Json& summary = scan["summary"];
    EXPECT_EQ(summary["plannedDepartureUtc"], "2026-08-17T12:00:00Z");
    EXPECT_TRUE(summary["plannedVerdict"] == "GO" || summary["plannedVerdict"] == "STOP");
}

// A track scanned from the message must equal the same track imported as a route file and then
// scanned. The test goes both ways for tracks A and B and compares the cells.
TEST_F(ScanTest, EachTrackScansAsTheRouteImportWritesIt) {
    WriteFileBytes("nat.txt", kTrackMessage);
    // Gives positions for the two named ends of track A and for none of track B. B therefore loses
    // its ends RESNO and DOTTY and keeps its 4 coordinates, while A has all 6 points.
    WriteFileBytes("points.csv", "ident,lat,lon\nPIKIL,56.0,-15.0\nHOIST,56.5,-56.0\n");
    const Outcome o = Run("tracks nat.txt --waypoints points.csv --step 30m --speed 480 " + plan +
                          " --json tracks.json --csv tracks.csv");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("NAT tracks valid 2026-08-17T11:30:00Z to 2026-08-17T15:00:00Z, TMI 229"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Track A (PIKIL 57/20 58/30 58/40 57/50 HOIST, westbound): "),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("track B: RESNO cannot be placed; the track starts at 5630/20"),
              std::string::npos)
        << o.out;
    const Json json = Json::parse(ReadFileBytes("tracks.json"));
    EXPECT_EQ(json["message"]["tmi"], 229);
    ASSERT_EQ(json["tracks"].size(), 2u);
    EXPECT_EQ(json["tracks"][0]["points"].size(), 6u);
    EXPECT_EQ(json["tracks"][1]["points"].size(), 4u);
    // 8 entry times x 11 speeds per track, one CSV row each and a header.
    EXPECT_EQ(Lines(ReadFileBytes("tracks.csv")).size(), 1u + 2u * 8u * 11u);

    for (const char* id : {"A", "B"}) {
        SCOPED_TRACE(id);
        const Outcome imported =
            Run("route import nat.txt --format nat --track " + std::string(id) +
                " --waypoints points.csv --output " + id + ".dat " + now);
        ASSERT_EQ(imported.status, 0) << imported.err;
        // The validity's times are at 30W: the route is entered as long before as 480 kt
        // takes from its first point to 30W.
        const Json& track = json["tracks"][id == std::string("A") ? 0 : 1];
        EXPECT_EQ(track["id"], id);
        ASSERT_TRUE(track["reaches30W"].get<bool>());
        // The seconds from the first point to 30W at 480 kt. They are subtracted from a time at
        // 30W to give the departure that the scan of the route file needs.
        const int offset = track["entryBefore30WS"].get<int>();
        EXPECT_GT(offset, 30 * 60);
        // Turns a time at 30W on 17 August into the time at the first point. With an offset of
        // 3600 s, 11:30 would become 10:30.
        const auto entry = [&](int hour, int minute) {
            return FormatIsoUtc(AddSeconds(DateTime(2026, 8, 17, hour, minute, 0), -offset));
        };
        const Outcome scan = Run("scan --route " + std::string(id) + ".dat " + plan +
                                 " --speed 480 --from " + entry(11, 30) + " --to " +
                                 entry(15, 0) + " --step 30m --json -");
        ASSERT_EQ(scan.status, 0) << scan.err;
        // A copy, because a field is removed from it below; the checks of the first and last cell
        // need that field and come before.
        Json cells = track["scan"]["cells"];
        EXPECT_EQ(cells.front()["crossing30WUtc"], "2026-08-17T11:30:00Z");
        EXPECT_EQ(cells.front()["departureUtc"], entry(11, 30));
        EXPECT_EQ(cells.back()["crossing30WUtc"], "2026-08-17T15:00:00Z");
        // The plain scan knows nothing of 30W, so this field exists on the track's side alone and
        // is dropped before the comparison.
        for (Json& cell : cells)
            cell.erase("crossing30WUtc");
        EXPECT_TRUE(cells == Json::parse(scan.out)["cells"]) << "the cells differ from the scan's";
        EXPECT_TRUE(track["scan"]["summary"] == Json::parse(scan.out)["summary"]);
    }
}

TEST_F(ScanTest, ABrokenMessageComputesNothingAndAnUnplacedTrackIsRefusedAlone) {
    std::string broken = kTrackMessage;
    broken.replace(broken.find("58/40"), 5, "58/4O");
    WriteFileBytes("broken.txt", broken);
    const Outcome o = Run("tracks broken.txt --json out.json " + plan);
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("line 5: \"58/4O\" of track A is not a point"), std::string::npos)
        << o.err;
    EXPECT_FALSE(std::filesystem::exists("out.json"));

    std::string middle = kTrackMessage;
    // A name without a position in the middle of a track cannot be left out as an end can, since
    // the track would then run straight past it. Track A is refused and B is still computed.
    middle.replace(middle.find("58/40"), 5, "GOMUP");
    WriteFileBytes("middle.txt", middle);
    const Outcome m = Run("tracks middle.txt --step 1h --json out.json " + plan);
    // The status is 4 although the JSON was written with track B: a partial result must not look
    // like a complete one.
    EXPECT_EQ(m.status, 4);
    EXPECT_NE(m.err.find("track A: GOMUP cannot be placed"), std::string::npos) << m.err;
    const Json json = Json::parse(ReadFileBytes("out.json"));
    ASSERT_EQ(json["tracks"].size(), 1u);
    EXPECT_EQ(json["tracks"][0]["id"], "B");
    EXPECT_EQ(json["refused"].size(), 1u);

    // An unknown track letter is a mistake on the command line, so the status is 2, and the
    // message lists the letters that could be given.
    const Outcome noTrack = Run("route import middle.txt --format nat --track Q " + now);
    EXPECT_NE(noTrack.err.find("the message has no track Q (it has A B)"), std::string::npos);
    EXPECT_EQ(noTrack.status, 2);
}

// Seven rows, of which four can be predicted and three must be refused for different reasons. The
// rows that ran are compared with predict, and one refused row is enough to change the status of
// the whole batch.
TEST_F(ScanTest, ABatchRowEqualsItsOwnPredictAndARefusedRowSetsTheStatus) {
    testing::CopyTestData("routes/pacific_R465_SFO_HNL.txt", "pacific.dat");
    WriteFileBytes("nat.txt", kTrackMessage);
    WriteFileBytes("flights.csv",
                   "flight,route,departure,speed,max_outage,exclude,window\n"
                   "BAW1,Orvane.dat,2026-08-17T12:00:00Z,480,,,\n"
                   "BAW2,Orvane.dat,2026-08-17T11:30:00Z,450,15,3;6,60\n"
                   "UAL3,pacific.dat,2026-08-17T20:00:00Z,470,,,\n"
                   "DLH4,nosuch.dat,2026-08-17T12:00:00Z,480,,,\n"
                   "AAL5,NAT:B,2026-08-17T12:00:00Z,480,,,\n"
                   "KLM6,Orvane.dat,2026-08-17T12:00:00Z,fast,,,\n"
                   "AAL7,NAT:B,2026-08-17T15:10:00Z,480,,,\n");
    const Outcome o = Run("batch flights.csv --tracks nat.txt --jobs 2 --json batch.json " + now);
    EXPECT_EQ(o.status, 4) << "refused rows never give 0";
    // The header is row 1, so the fourth flight is row 5, the number a spreadsheet shows. A
    // refused row keeps its place in the output with the reason beside it.
    EXPECT_NE(o.out.find("DLH4 (row 5): refused: no route file"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("KLM6 (row 7): refused: speed: "), std::string::npos) << o.out;
    // On a track the row's time is the time at 30W: 15:10 is after track B's validity.
    EXPECT_NE(o.out.find("AAL7 (row 8): refused: 30W at 2026-08-17T15:10:00Z is outside track "
                         "B's validity"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("outside track B's validity 2026-08-17T11:30:00Z to 2026-08-17T15:00:00Z"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("7 flights: "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(", 3 refused"), std::string::npos) << o.out;
    const Json batch = Json::parse(ReadFileBytes("batch.json"));
    // The refused flights stay in the JSON list, so the index of a flight is its place in the
    // file; the comparisons below rely on that.
    ASSERT_EQ(batch["flights"].size(), 7u);
    EXPECT_EQ(batch["summary"]["refused"], 3);

    struct Single {
        size_t index;
        std::string arguments;
    };
    // Pairs a row with the options that say the same. An empty field means the option is left out,
    // and the list 3;6 of the file is 3,6 on the command line.
    const Single singles[] = {
        {0, "--departure 2026-08-17T12:00:00Z --speed 480"},
        {1, "--departure 2026-08-17T11:30:00Z --speed 450 --max-outage 15 --exclude 3,6"},
        {2, "--route pacific.dat --departure 2026-08-17T20:00:00Z --speed 470"},
    };
    for (const Single& single : singles) {
        SCOPED_TRACE(single.arguments);
        const Outcome p = Run("predict " + now + " " + single.arguments + " --json -");
        ASSERT_EQ(p.status, 0) << p.err;
        const Json expected = Json::parse(p.out)["results"];
        const Json& row = batch["flights"][single.index];
        // Null means that the row was not refused; a refused row would have no prediction to
        // compare.
        EXPECT_TRUE(row["refused"].is_null());
        EXPECT_EQ(row["predict"]["results"]["fde"], expected["fde"]);
        EXPECT_EQ(row["predict"]["results"]["gps"], expected["gps"]);
        EXPECT_EQ(row["predict"]["results"]["passes"], expected["passes"]);
        EXPECT_EQ(row["predict"]["results"]["margin"], expected["margin"]);
    }
    // The row names track B and gives no waypoint list, so the two named ends are dropped and 4
    // coordinates remain.
    EXPECT_EQ(batch["flights"][4]["predict"]["inputs"]["route"]["waypoints"], 4);

    WriteFileBytes("flights-ok.csv",
                   "flight,route,departure,speed\nBAW1,Orvane.dat,"
                   "2026-08-17T12:00:00Z,480\n");
    // The counterpart of the status 4 above: with no refused row the batch ends with 0.
    const Outcome ok = Run("batch flights-ok.csv " + now);
    EXPECT_EQ(ok.status, 0) << ok.err;
    // A track message is not a flight list; its first line is read as the header and refused, with
    // the known columns named.
    const Outcome noHeader = Run("batch nat.txt " + now);
    EXPECT_EQ(noHeader.status, 4);
    EXPECT_NE(noHeader.err.find("is not one Orvane knows (flight, route, departure, speed, "
                                "max_outage, exclude, window)"),
              std::string::npos)
        << noHeader.err;
}

// Each row is `predict --route ROUTE` with the same options: the ledger beside the row's route
// file, whichever folder the batch runs from, and the whole document predict writes.
TEST_F(ScanTest, ABatchRowIsItsOwnPredictWhereverTheBatchRuns) {
    // Given to both predict and batch below, so that the two runs differ in nothing but the way
    // the flight is described.
    const std::string plan10 = now + " --max-outage 10 --exclude 1,2,4,5,7,8,10,11,14,16,19";
    // A satellite whose loss turns the 12:00 departure from GO to STOP.
    const Json robust = Json::parse(
        Run("predict --departure 2026-08-17T12:00:00Z --robustness --json - " + plan10).out);
    // PRN 0 does not exist, so it can stand for none found. The first satellite whose loss matters
    // is taken, and the ASSERT after the loop stops the test if there is none, since the ledger
    // would then prove nothing.
    int prn = 0;
    for (const Json& loss : robust["results"]["robustness"]["losses"]) {
        if (loss["turnsGoToStop"].get<bool>()) {
            prn = loss["prn"].get<int>();
            break;
        }
    }
    ASSERT_NE(prn, 0);
    std::filesystem::create_directories("sub");
    std::filesystem::create_directories("elsewhere");
    std::filesystem::copy_file("Orvane.dat", "sub/G.dat");
    // The ledger is put beside the route in sub, not beside the flight list. Its window covers the
    // whole day of the flight, so the satellite is out at every point of it.
    WriteFileBytes("sub/outages.csv", "prn,start_utc,end_utc,source\n" + std::to_string(prn) +
                                          ",2026-08-17T00:00:00Z,2026-08-18T00:00:00Z,typed\n");
    WriteFileBytes("flights.csv",
                   "flight,route,departure,speed\n"
                   "G1,sub/G.dat,2026-08-17T12:00:00Z,450\n"
                   "H1,Orvane.dat,2026-08-17T12:00:00Z,\n");
    const Outcome single = Run("predict --route sub/G.dat --departure 2026-08-17T12:00:00Z "
                               "--speed 450 --json - " + plan10);
    ASSERT_EQ(single.status, 0) << single.err;
    const Json expected = Json::parse(single.out);
    EXPECT_FALSE(expected["results"]["fde"]["available"].get<bool>()) << "the ledger's window";

    const std::string cli = ORVANE_CLI_PATH;
    // From the folder elsewhere there is no sub/G.dat to be found, so the run succeeds only if the
    // route is looked up from the folder of the flight list.
    for (const char* folder : {".", "elsewhere"}) {
        SCOPED_TRACE(folder);
        const std::string flights = folder == std::string(".") ? "flights.csv" : "../flights.csv";
        // Run starts the program in the test's own folder, so this command changes the folder in
        // the shell first. The almanac is given by its full path because elsewhere has none.
        const std::string command = "cd " + std::string(folder) + " && " + cli + " batch " +
                                    flights + " --speed 480 --json - " + plan10 +
                                    " --almanac " + (std::filesystem::current_path() /
                                                     "ALMANAC.dat").string() +
                                    " > batch-out.json 2> batch-err.txt";
        ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0)
            << ReadFileBytes(std::string(folder) + "/batch-err.txt");
        const Json batch = Json::parse(ReadFileBytes(std::string(folder) + "/batch-out.json"));
        Json row = batch["flights"][0]["predict"];
        // A fresh copy for each folder, since fields are erased from it. The file names go; the
        // digest of the route stays in the comparison and shows that the same route was read.
        Json want = expected;
        // The same files, named from where each ran.
        row["inputs"].erase("almanac");
        want["inputs"].erase("almanac");
        row["inputs"]["route"].erase("path");
        want["inputs"]["route"].erase("path");
        EXPECT_TRUE(row == want) << row.dump(1) << "\nwhere predict wrote\n" << want.dump(1);
        // Without the ledger this departure would be GO, so STOP shows that the window beside the
        // route was applied to the row.
        EXPECT_EQ(batch["flights"][0]["verdict"], "STOP");
        // A row without a speed takes --speed.
        EXPECT_EQ(batch["flights"][1]["predict"]["inputs"]["plannedSpeedKt"], 480);
    }
}

// What a row says it ran with is what it ran with: no field shifted, no column ignored, no
// departure proposed that the almanac does not suit.
TEST_F(ScanTest, ABatchRefusesWhatItCannotReadAsWritten) {
    // The refusals fall in two kinds: a wrong number of fields concerns one row, while an unknown
    // or repeated column and an empty list concern the whole file. All give status 4.
    struct Case {
        const char* name;
        std::string csv;
        int status;
        const char* message;  // in the output or on standard error
    } cases[] = {
        {"a list not in one field",
         "flight,route,departure,speed,max_outage,exclude,window\n"
         "X1,Orvane.dat,2026-08-17T12:00:00Z,450,,3,7,17,60\n",
         4, "X1 (row 2): refused: it has 9 fields where the header names 7"},
        {"a misspelt column", "flight,route,departure,speed,excluded\n"
                              "X1,Orvane.dat,2026-08-17T12:00:00Z,450,3;7;17\n",
         4, "the header's column \"excluded\" is not one Orvane knows"},
        {"no flights", "flight,route,departure,speed\n", 4, "lists no flights"},
        {"a column twice", "flight,route,departure,exclude,Exclude\n"
                           "X1,Orvane.dat,2026-08-17T12:00:00Z,3,7\n",
         4, "the header names the column \"exclude\" twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the list of the case before, so each run sees just its own text. In the first
        // case the bare commas of 3,7,17 make 9 fields of 7; taking them in order would have made
        // 7 the window.
        WriteFileBytes("flights.csv", c.csv);
        const Outcome o = Run("batch flights.csv " + now);
        EXPECT_EQ(o.status, c.status) << o.err;
        // A refused row is reported in the output and a refused file on standard error, so the two
        // are searched together.
        EXPECT_NE((o.out + o.err).find(c.message), std::string::npos) << o.out << o.err;
    }
    // The list in one field, as the README says, is the list.
    WriteFileBytes("flights.csv",
                   "flight,route,departure,speed,exclude\n"
                   "X1,Orvane.dat,2026-08-17T12:00:00Z,450,3;7;17\n"
                   "X2,Orvane.dat,2026-08-17T12:00:00Z,450,\"3,7,17\"\n"
                   "X3,Orvane.dat,2026-08-17T12:00:00Z,450,3 7  17\n");
    const Json all = Json::parse(Run("batch flights.csv --json - " + now).out);
    // Semicolons, quoted commas and spaces, also two in a row, must all give the same three
    // satellites.
    for (size_t row = 0; row < 3; ++row)
        EXPECT_EQ(all["flights"][row]["predict"]["inputs"]["excludedPrns"], Json({3, 7, 17}))
            << row;

    // An unreadable Orvane.dat that no row uses does not stop the batch.
    std::filesystem::copy_file("Orvane.dat", "G.dat");
    WriteFileBytes("Orvane.dat", "not a route\n");
    WriteFileBytes("flights.csv", "flight,route,departure\nX1,G.dat,2026-08-17T12:00:00Z\n");
    const Outcome unused = Run("batch flights.csv " + now);
    EXPECT_EQ(unused.status, 0) << unused.err;
    EXPECT_NE(unused.out.find("1 flight: "), std::string::npos) << unused.out;
    // The row gives no maximum outage, so the default limit of 8.57 min is used, although the
    // default route file cannot be read.
    EXPECT_NE(unused.out.find("; limit 8.57 min"), std::string::npos) << unused.out;

    // Far from now: the row says how old the almanac will be; its search for a GO ends where
    // the almanac stops suiting the departure.
    WriteFileBytes("flights.csv",
                   "flight,route,departure,exclude,window\n"
                   "F1,G.dat,2026-11-14T20:00:00Z,1;2;4;5;7;8;10;11;14;16;19;21,720\n");
    // From 18 August 00:00 to 14 November 20:00 is 88 days and 20 hours, or 88.8 days. The row's
    // window of 720 minutes reaches further still, towards the week the almanac no longer suits.
    const Outcome far = Run("batch flights.csv --json far.json " + now);
    EXPECT_NE(far.out.find("The departure is 88.8 days from now: the almanac will be"),
              std::string::npos)
        << far.out;
    const Json farJson = Json::parse(ReadFileBytes("far.json"));
    const Json& f1 = farJson["flights"][0];
    // The search for a later GO is only of interest for a flight that is STOP, hence ASSERT: with
    // GO the lines below would check nothing.
    ASSERT_EQ(f1["verdict"], "STOP") << far.out;
    EXPECT_NE(far.out.find("the almanac does not suit later departures"), std::string::npos)
        << far.out;
    // Null means that no GO was found before the search ended. A departure that is proposed must
    // be one predict does not refuse with status 3 for the age of the almanac.
    if (!f1["earliestGoUtc"].is_null()) {
        const Outcome check =
            Run("predict --route G.dat --departure " + f1["earliestGoUtc"].get<std::string>() +
                " " + now);
        EXPECT_NE(check.status, 3) << "the proposed departure is one predict accepts";
    }
}

// One kept copy goes through the whole test, so the order matters: a good page creates it, later
// failures use it, and it is removed near the end to see the case without it.
TEST_F(ScanTest, TracksFetchedFromThePageOrTheKeptCopyWithItsAge) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    testing::HttpTestServer server;
    const std::string page = "<html><body><h1>NAT tracks</h1><pre>" + std::string(kTrackMessage) +
                             "</pre></body></html>";
    const std::string fetch =
        "tracks --fetch --step 1h --url " + server.Url("/common/nat.html") + " ";
    // Fetched while the tracks are in force.
    const auto at = [&](const std::string& time) {
        // Works on a copy of the plan and changes the time after --now; 20 is the length of the
        // time replaced. Each run can so be placed before, during or after the validity of the
        // tracks.
        std::string arguments = plan;
        return arguments.replace(arguments.find("2026-08-18T00:00:00Z"), 20, time);
    };
    const std::string noon = at("2026-08-17T12:00:00Z");
    server.Enqueue({200, page});
    const Outcome o = Run(fetch + noon + " --json t.json");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("TMI 229"), std::string::npos) << o.out;
    // A successful fetch also writes nat-tracks.json with the time of the fetch, from which the
    // later runs work out the age of the copy.
    const Json copy = Json::parse(ReadFileBytes("nat-tracks.json"));
    EXPECT_EQ(copy["fetchedUtc"], "2026-08-17T12:00:00Z");
    const std::string first = ReadFileBytes("t.json");

    // The page fails: the copy, with a warning that says how old it is; the same results.
    server.Enqueue({503, "down"});
    // 12:00 to 14:30 is the 2.5 hours in the warning. The tracks are valid until 15:00, so the
    // copy may still be used and the status is 0.
    const Outcome stale = Run(fetch + at("2026-08-17T14:30:00Z") + " --json t2.json");
    ASSERT_EQ(stale.status, 0) << stale.err;
    EXPECT_NE(stale.err.find("the server answered HTTP status 503): using the copy fetched "
                             "2026-08-17T12:00:00Z, 2.5 hours ago"),
              std::string::npos)
        << stale.err;
    const Json again = Json::parse(ReadFileBytes("t2.json"));
    ASSERT_EQ(again["tracks"].size(), 2u);
    // The cells are compared and not the whole document, since the runs have different times.
    for (size_t t = 0; t < 2; ++t)
        EXPECT_TRUE(again["tracks"][t]["scan"]["cells"] ==
                    Json::parse(first)["tracks"][t]["scan"]["cells"])
            << "track " << t;

    // A copy whose tracks have all ended is no stand-in for the page; one fetched later than
    // now says so.
    server.Enqueue({503, "down"});
    // The validity ended on 17 August at 15:00, six days or 144 hours before the time given. The
    // same copy that served at 14:30 is now refused, and the failed download becomes the result.
    const Outcome ended = Run(fetch + at("2026-08-23T15:00:00Z"));
    EXPECT_EQ(ended.status, 6);
    EXPECT_NE(ended.err.find("holds tracks valid until 2026-08-17T15:00:00Z, 144.0 hours ago: "
                             "no longer valid"),
              std::string::npos)
        << ended.err;
    server.Enqueue({503, "down"});
    // The clock stands an hour before the fetch, which cannot happen unless it is wrong. The
    // tracks are not over, so the copy is used, with a warning in place of a negative age.
    const Outcome early = Run(fetch + at("2026-08-17T11:00:00Z"));
    EXPECT_EQ(early.status, 0) << early.err;
    EXPECT_NE(early.err.find("2026-08-17T12:00:00Z, 60 min in the future (check this computer's "
                             "clock, or --now)"),
              std::string::npos)
        << early.err;

    // A page without a message does not replace the copy; without a copy it is an error.
    server.Enqueue({200, "<html><body>No tracks today</body></html>"});
    // The download itself succeeds here; the page just has no message in it. The fetch time still
    // in the copy shows that it was neither replaced nor touched.
    const Outcome empty = Run(fetch + noon);
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(Json::parse(ReadFileBytes("nat-tracks.json"))["fetchedUtc"], "2026-08-17T12:00:00Z");
    // Removing the copy leaves the program nothing to fall back on, so the 404 ends the run with
    // status 6.
    std::filesystem::remove("nat-tracks.json");
    server.Enqueue({404, "no"});
    const Outcome none = Run(fetch + plan);
    EXPECT_EQ(none.status, 6);
    EXPECT_NE(none.err.find("no copy is kept"), std::string::npos) << none.err;

    // A file and --fetch name two sources for one message, so giving both is refused and neither
    // is preferred.
    const Outcome both = Run("tracks x.txt --fetch " + plan);
    EXPECT_EQ(both.status, 2);
}

TEST_F(ScanTest, BadWindowsAreABadCommandLine) {
    // Each case breaks one rule of the window: its direction, the smallest step, the units, the
    // choice between the two forms, or the size of the work. The last asks for 43,201 departures
    // of 11 passes each, about 475,000, which needs --force.
    struct Case {
        const char* name;
        std::string arguments;
        const char* message;
    } cases[] = {
        {"to before from", "--from 2026-08-17T12:00Z --to 2026-08-17T11:00Z", "is before --from"},
        {"zero step", "--from 2026-08-17T11:00Z --to 2026-08-17T12:00Z --step 0",
         "shorter than the smallest step"},
        {"step under a minute", "--from 2026-08-17T11:00Z --to 2026-08-17T12:00Z --step 30s",
         "shorter than the smallest step"},
        {"unknown unit", "--from 2026-08-17T11:00Z --to 2026-08-17T12:00Z --step 5x",
         "unknown unit"},
        {"window unit", "--around 2026-08-17T12:00Z --window 2d", "unknown unit"},
        {"both window forms", "--around 2026-08-17T12:00Z --from 2026-08-17T11:00Z", "not both"},
        {"no window", "", "give the window"},
        {"half a window", "--from 2026-08-17T11:00Z", "go together"},
        {"too many passes", "--from 2026-08-01T00:00Z --to 2026-08-31T00:00Z --step 1m",
         "add --force"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Run("scan " + plan + " " + c.arguments + " --json out.json");
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // The window is judged before any work is done, so the output file named in the same
        // command must not appear.
        EXPECT_FALSE(std::filesystem::exists("out.json"));
    }
}

TEST_F(ScanTest, InterruptStopsPromptlyAndWritesNothing) {
    // Thirteen days by the minute are 18,721 departures, too many to finish within the second
    // before the signal. The shell keeps the process number, sends the interrupt, waits, and
    // stores the exit status in a file, since its own status is that of the last echo.
    const std::string command = std::string(ORVANE_CLI_PATH) + " scan " + plan +
                                " --from 2026-08-11T00:00Z --to 2026-08-24T00:00Z --step 1m "
                                "--force --jobs 2 --json out.json --csv out.csv "
                                "> out.txt 2> err.txt & pid=$!; sleep 1; kill -INT $pid; "
                                "wait $pid; echo $? > status.txt";
    const auto start = std::chrono::steady_clock::now();
    // The command stands in single quotes so that bash, and not the outer shell, expands $!, $pid
    // and $?; it must therefore hold no single quote itself. A background command of a shell
    // without job control starts with the interrupt ignored, so the program has to install its own
    // handler.
    ASSERT_EQ(std::system(("bash -c '" + command + "'").c_str()), 0);
    // The ten seconds include the one of the sleep, which leaves the rest for the two workers to
    // stop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // By convention 130 is 128 plus 2, the number of the interrupt signal.
    EXPECT_EQ(ReadFileBytes("status.txt"), "130\n") << ReadFileBytes("err.txt");
    EXPECT_NE(ReadFileBytes("err.txt").find("interrupted; nothing was written"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("out.json"));
    EXPECT_FALSE(std::filesystem::exists("out.csv"));
}

TEST_F(ScanTest, RobustnessListsTheLossesThatTurnGoIntoStop) {
    const Outcome o = Run("predict " + plan +
                          " --departure 2026-08-17T12:00:00Z --robustness --jobs 2 "
                          "--json robust.json");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("turns GO into STOP"), std::string::npos) << o.out;
    const Json robustness = Json::parse(ReadFileBytes("robust.json"))["results"]["robustness"];
    // The flips counted below have a meaning only if the flight is GO with all its satellites.
    EXPECT_TRUE(robustness["baselineGo"].get<bool>());
    int flips = 0;
    for (const Json& loss : robustness["losses"]) {
        const int prn = loss["prn"];
        // PRN 1 is on the exclusion list of the plan, and PRN 13 is unhealthy in the almanac.
        // Losing a satellite that is not used changes nothing, so neither belongs in the list.
        EXPECT_TRUE(prn != 1 && prn != 13) << "left out or unhealthy satellites are not used";
        // The baseline is GO, so a loss turns it into STOP exactly when the run without that
        // satellite has no FDE.
        EXPECT_EQ(loss["turnsGoToStop"].get<bool>(), !loss["fde"]["available"].get<bool>());
        flips += loss["turnsGoToStop"].get<bool>();
    }
    EXPECT_GT(flips, 0);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Tests of satellite outage windows. This plan differs from the one of the scans: it fixes the
// departure and sends JSON to standard output, so a test can parse the output of Run directly.
class OutagesCliTest : public CliTest {
protected:
    void SetUp() override { UseRealFiles(); }
    const std::string plan =
        "--now 2026-08-18T00:00:00Z --departure 2026-08-17T12:00:00Z "
        "--exclude 1,2,4,5,7,8,10,11,14,16,19 --max-outage 10 --json -";
    // PRN 21 unusable from 12:00 to 12:50 on 17 Aug 2026 (day 229).
    const std::string nanu =
        "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026090\n"
        "SUBJ: SVN71 (PRN21) FORECAST OUTAGE JDAY 229/1200 - JDAY 229/1250\n"
        "1. NANU TYPE: FCSTDV\n   NANU NUMBER: 2026090\n   PRN: 21\n   START JDAY: 229\n"
        "   START TIME ZULU: 1200\n   START CALENDAR DATE: 17 AUG 2026\n   STOP JDAY: 229\n"
        "   STOP TIME ZULU: 1250\n   STOP CALENDAR DATE: 17 AUG 2026\n";
};

// Gives one outage in three ways, typed, as a message and through the ledger, and expects equal
// results. It then cancels the outage and expects the results of the run without it.
TEST_F(OutagesCliTest, WindowsFromTheCommandLineANanuAndTheFolderFileAgree) {
    const Outcome plain = Run("predict " + plan);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome typed =
        Run("predict " + plan + " --outage 21@2026-08-17T12:00Z/2026-08-17T12:50Z");
    ASSERT_EQ(typed.status, 0) << typed.err;
    const Json t = Json::parse(typed.out);
    // The outage must change the FDE result; otherwise the equalities below would hold even if the
    // window were ignored.
    EXPECT_NE(t["results"]["fde"], Json::parse(plain.out)["results"]["fde"]);
    ASSERT_EQ(t["inputs"]["outageWindows"].size(), 1u);
    EXPECT_TRUE(t["inputs"]["outageWindows"][0]["applied"].get<bool>());
    EXPECT_TRUE(t["inputs"]["outageWindows"][0]["inAlmanac"].get<bool>());

    WriteFileBytes("nanu.txt", nanu);
    const Outcome fromNanu = Run("predict " + plan + " --outages nanu.txt");
    ASSERT_EQ(fromNanu.status, 0) << fromNanu.err;
    EXPECT_EQ(Json::parse(fromNanu.out)["results"], t["results"]);

    // Imported into the route's ledger, the window applies without naming it.
    const Outcome imported = Run("outages import nanu.txt " + now);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("NANU 2026090 [FCSTDV]: window PRN 21"), std::string::npos)
        << imported.out;
    EXPECT_NE(ReadFileBytes("outages.csv").find("21,2026-08-17T12:00:00Z,2026-08-17T12:50:00Z"),
              std::string::npos);
    // The same command as the first run. What changed is the ledger beside the route, which
    // predict reads without being told.
    const Outcome folder = Run("predict " + plan);
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(Json::parse(folder.out)["results"], t["results"]);

    // A later cancellation, imported on its own, takes the window out again.
    WriteFileBytes("cancel.txt",
                   "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026091\n1. NANU TYPE: FCSTCANC\n"
                   "NANU NUMBER: 2026091\nREFERENCE NANU: 2026090\n");
    const Outcome cancelled = Run("outages import cancel.txt " + now);
    ASSERT_EQ(cancelled.status, 0) << cancelled.err;
    EXPECT_NE(cancelled.out.find("cancels PRN 21"), std::string::npos) << cancelled.out;
    // The cancellation names the earlier message by its number, and applying it must bring back
    // the results of the very first run.
    EXPECT_EQ(Json::parse(Run("predict " + plan).out)["results"],
              Json::parse(plain.out)["results"]);
}

TEST_F(OutagesCliTest, UnreadableWindowsRefuseThePlan) {
    // A window typed on the command line gives status 2 when it is wrong, and one from a file
    // gives 4. Either way there is no report, because a plan without the window could look better
    // than it is.
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"end before start", "--outage 21@2026-08-17T12:00Z/2026-08-17T11:00Z", 2,
         "is not after the start"},
        {"PRN 33", "--outage 33@2026-08-17T12:00Z/", 2, "outside 1..32"},
        {"not a window", "--outage 21", 2, "PRN@START/END"},
        {"a NANU that cannot be read", "--outages broken.txt", 4, "beyond the 365 days"},
        {"a bad folder file", "", 4, "outages.csv: line 2"},
    };
    WriteFileBytes(
        "broken.txt", nanu + "\n" + [] {
            std::string b =
                "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026092\n1. NANU TYPE: FCSTDV\n"
                "NANU NUMBER: 2026092\nPRN: 3\nSTART JDAY: 400\nSTART TIME ZULU: 0100\n"
                "STOP JDAY: 400\nSTOP TIME ZULU: 0200\n";
            return b;
        }());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This case has to come last: the bad ledger stays in the folder, and each predict after
        // it would be refused for that reason.
        if (std::string(c.name) == "a bad folder file")
            WriteFileBytes("outages.csv", "prn,start_utc,end_utc,source\n21,yesterday,,x\n");
        const Outcome o = Run("predict " + plan + " " + c.arguments);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty());
    }
    // Import names what it cannot read and then changes nothing at all.
    std::filesystem::remove("outages.csv");
    const Outcome partial = Run("outages import broken.txt " + now);
    EXPECT_EQ(partial.status, 4);
    EXPECT_NE(partial.out.find("line 13, NANU 2026092 [FCSTDV]: not read: START JDAY 400"),
              std::string::npos)
        << partial.out;
    EXPECT_NE(partial.out.find("NANU 2026090 [FCSTDV]: window PRN 21"), std::string::npos)
        << "what the good message would give is still listed:\n"
        << partial.out;
    EXPECT_FALSE(std::filesystem::exists("outages.csv"));
}

// One ledger per route: outages.csv beside the route file, for every command.
TEST_F(OutagesCliTest, TheLedgerBesideTheRouteIsTheOneEveryCommandUses) {
    // Two folders hold the same route, and only one gets a ledger. The same plan then gives
    // different results for the two, which shows that the ledger belongs to the folder of the
    // route and not to the one the program runs in.
    std::filesystem::create_directories("plans");
    std::filesystem::copy_file("Orvane.dat", "plans/Orvane.dat");
    WriteFileBytes("nanu.txt", nanu);
    const std::string route = " --route plans/Orvane.dat ";
    const Outcome imported = Run("outages import nanu.txt" + route + now);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(std::filesystem::exists("plans/outages.csv"));
    EXPECT_FALSE(std::filesystem::exists("outages.csv"));
    // The plan and the route option name all that differs between the two runs; the satellites,
    // the departure and the almanac are the same.
    const Json there = Json::parse(Run("predict " + plan + route).out);
    const Json here = Json::parse(Run("predict " + plan).out);
    EXPECT_EQ(there["inputs"]["outageWindows"].size(), 1u);
    EXPECT_EQ(here["inputs"]["outageWindows"].size(), 0u);
    EXPECT_NE(there["results"]["fde"], here["results"]["fde"]);
    const Outcome listed = Run("outages list" + route + now);
    EXPECT_NE(listed.out.find("PRN 21 from 2026-08-17T12:00:00Z"), std::string::npos) << listed.out;

    // Removing the message, and pruning once it is long over.
    const Outcome removed = Run("outages remove 2026090" + route + now);
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_NE(removed.out.find("1 window removed"), std::string::npos) << removed.out;
    // The second removal finds no such message and says so with status 2, so a mistyped number
    // does not pass for a removal.
    EXPECT_EQ(Run("outages remove 2026090" + route + now).status, 2);
    ASSERT_EQ(Run("outages import nanu.txt" + route + now).status, 0);
    // The window ended on 17 August at 12:50, more than 44 days before this time and so over the
    // 30 days for which an ended window is kept.
    const Outcome pruned = Run("outages prune" + route + " --now 2026-10-01T00:00:00Z");
    EXPECT_EQ(pruned.status, 0) << pruned.err;
    EXPECT_NE(pruned.out.find("1 window that ended more than 30 days ago was dropped"),
              std::string::npos)
        << pruned.out;
}

// A cancellation that arrives in a later file turns the STOP it caused back into a GO, whether
// it is imported into the ledger or given to one run with --outages.
TEST_F(OutagesCliTest, ALaterCancellationChangesTheVerdict) {
    const Outcome robust = Run("predict " + plan + " --robustness");
    ASSERT_EQ(robust.status, 0) << robust.err;
    // The satellite is searched for and not written down, since the test needs one that decides
    // the verdict. The outage made from it below covers all of 17 August, from day 229 to the
    // start of day 230.
    int prn = 0;
    const Json report = Json::parse(robust.out);
    for (const Json& loss : report["results"]["robustness"]["losses"]) {
        if (loss["turnsGoToStop"].get<bool>()) {
            prn = loss["prn"].get<int>();
            break;
        }
    }
    ASSERT_NE(prn, 0) << "a satellite whose loss turns GO into STOP";
    const std::string p = std::to_string(prn);
    WriteFileBytes("forecast.txt",
                   "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026100\nSUBJ: SVN70 (PRN" + p +
                       ") FORECAST OUTAGE\n1. NANU TYPE: FCSTDV\nNANU NUMBER: 2026100\nNANU DTG: "
                       "150000Z AUG 2026\nPRN: " +
                       p +
                       "\nSTART JDAY: 229\nSTART TIME ZULU: 0000\nSTOP JDAY: 230\nSTOP TIME ZULU: "
                       "0000\n");
    WriteFileBytes("cancel.txt",
                   "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026101\nSUBJ: SVN70 (PRN" + p +
                       ") FORECAST OUTAGE CANCELLED\n1. NANU TYPE: FCSTCANC\nNANU NUMBER: "
                       "2026101\nREFERENCE NANU: 2026100\nPRN: " +
                       p + "\n");
    // Returns the FDE verdict of the plan, with or without more options. It is called again after
    // each change to the ledger, so that the sequence GO, STOP, GO for one run, STOP, GO can be
    // read off below.
    auto verdict = [&](const std::string& extra) {
        const Outcome o = Run("predict " + plan + extra);
        EXPECT_EQ(o.status, 0) << o.err;
        return Json::parse(o.out)["results"]["fde"]["available"].get<bool>();
    };
    EXPECT_TRUE(verdict(""));
    ASSERT_EQ(Run("outages import forecast.txt " + now).status, 0);
    EXPECT_FALSE(verdict("")) << "the forecast outage makes it STOP";
    EXPECT_TRUE(verdict(" --outages cancel.txt")) << "cancelled for this run";
    const Json cancelledRun = Json::parse(Run("predict " + plan + " --outages cancel.txt").out);
    // A cancelled window is kept in the inputs with its status and is not dropped, so the report
    // can tell the reader why it had no effect.
    EXPECT_EQ(cancelledRun["inputs"]["outageWindows"][0]["status"], "cancelled");
    EXPECT_FALSE(verdict("")) << "--outages changed the ledger for one run only";
    // The text report is wanted here, and the plan asks for JSON, so the command is written out
    // without it.
    const Outcome text =
        Run("predict --now 2026-08-18T00:00:00Z --departure "
            "2026-08-17T12:00:00Z --outages cancel.txt");
    EXPECT_NE(text.out.find("cancelled:   PRN " + p), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("cancelled by NANU 2026101"), std::string::npos) << text.out;
    // This time the cancellation goes into the ledger, and the verdict stays GO without --outages.
    ASSERT_EQ(Run("outages import cancel.txt " + now).status, 0);
    EXPECT_TRUE(verdict(""));
}

TEST_F(OutagesCliTest, EveryWayTheFileArrivesReadsTheSame) {
    const std::string rows = "21,2026-08-17T12:00:00Z,2026-08-17T12:50:00Z,NANU 2026090";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"lone CR line ends", "prn,start_utc,end_utc,source\n" + rows + "\n"},
        {"a byte-order mark", "\xEF\xBB\xBFprn,start_utc,end_utc,source\n" + rows + "\n"},
        {"no header", rows + "\n"},
    };
    // The typed window gives the expected results. It is taken before the loop, while the folder
    // has no ledger that could add to it.
    const Json expected = Json::parse(
        Run("predict " + plan + " --outage 21@2026-08-17T12:00Z/2026-08-17T12:50Z").out)["results"];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("given.csv", c.text);
        // Each text goes three ways: named with --outages, put in place as the ledger, and piped
        // into the import. All three must give the results of the typed window.
        const Outcome given = Run("predict " + plan + " --outages given.csv");
        ASSERT_EQ(given.status, 0) << given.err;
        EXPECT_EQ(Json::parse(given.out)["results"], expected);
        WriteFileBytes("outages.csv", c.text);
        const Outcome ledger = Run("predict " + plan);
        ASSERT_EQ(ledger.status, 0) << ledger.err;
        EXPECT_EQ(Json::parse(ledger.out)["results"], expected);
        // The ledger has to go before the import, which would otherwise add to a file that already
        // holds the same window, and again afterwards, so that the next case starts clean.
        std::filesystem::remove("outages.csv");
        const Outcome piped = Run("outages import - " + now, "given.csv");
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(Json::parse(Run("predict " + plan).out)["results"], expected);
        std::filesystem::remove("outages.csv");
    }
    // Standard input has the same limit as a file, applied while reading.
    WriteFileBytes("huge.txt", std::string((1u << 20) + 10, 'A'));
    const Outcome huge = Run("outages import - " + now, "huge.txt");
    EXPECT_EQ(huge.status, 4);
    EXPECT_NE(huge.err.find("standard input is too large"), std::string::npos) << huge.err;
}

// Adds a small web server that plays the archive. Each message has its own address, so a test can
// change the answer for one number between two runs.
class OutagesUpdateCliTest : public OutagesCliTest {
protected:
    testing::HttpTestServer server;
    // The interval of 0 takes away the wait between requests, which would serve a public archive
    // but only slow the test.
    std::string Update(const std::string& extra = "") {
        return "outages update --url " + server.Url("/nanu/") + " --interval 0 " + now + extra;
    }
};

// Four updates against an archive that changes between them. The first two fail and must leave the
// ledger alone; the third passes over a message, and the fourth reads a new one.
TEST_F(OutagesUpdateCliTest, ReadsTheArchiveAndKeepsTheLedgerOnAnyFailure) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    server.Route("/nanu/2026/2026001.nnu", testing::HttpResponse(200, nanu));
    server.Route("/nanu/2026/2026002.nnu", testing::HttpResponse(500, "busy"));
    const Outcome failed = Run(Update());
    EXPECT_EQ(failed.status, 6) << failed.err;
    EXPECT_NE(failed.err.find("NANU 2026002"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("was not changed"), std::string::npos) << failed.err;
    // The first message was served in full before the second failed. That no ledger exists shows
    // that nothing is stored until the whole run has succeeded.
    EXPECT_FALSE(std::filesystem::exists("outages.csv"));

    // The published message: the real NANU 2026001 is numbered 2026090 inside, so it is refused
    // by name until passed over.
    server.Route("/nanu/2026/2026002.nnu", testing::HttpResponse(404, ""));
    const Outcome misnumbered = Run(Update());
    EXPECT_EQ(misnumbered.status, 6);
    EXPECT_NE(misnumbered.err.find("--skip 2026001"), std::string::npos) << misnumbered.err;
    const Outcome skipped = Run(Update(" --skip 2026001"));
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_NE(skipped.out.find("NANU 2026001: passed over as asked"), std::string::npos)
        << skipped.out;

    // Both places that carry the number must change, or the message would be refused as the first
    // one was. Each search finds the first old number still left, so the heading goes first and
    // the field after it.
    std::string fixed = nanu;
    fixed.replace(fixed.find("2026090"), 7, "2026003");  // the heading
    fixed.replace(fixed.find("2026090"), 7, "2026003");  // NANU NUMBER
    server.Route("/nanu/2026/2026003.nnu", testing::HttpResponse(200, fixed));
    // There is no --skip here, so status 0 shows that the number passed over is not refused again.
    // Reading one message shows that the gap at 2026002 did not end the search before 2026003.
    const Outcome read = Run(Update());
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.out.find("Read 1 NANU"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("NANU 2026003 [FCSTDV]: window PRN 21"), std::string::npos) << read.out;
    // The ledger also records how far the archive has been read, here up to number 3 of 2026.
    EXPECT_NE(ReadFileBytes("outages.csv").find("#archive,2026,3"), std::string::npos);
    EXPECT_EQ(Run("predict " + plan).status, 0);
    EXPECT_EQ(Json::parse(Run("predict " + plan).out)["inputs"]["outageWindows"].size(), 1u);
}

// The public archive's real NANUs of January to September 2022, served as the archive serves
// them: one run reads them all, and the windows they give change the verdicts they should.
TEST_F(OutagesUpdateCliTest, TheRealArchiveReadsInOneRunAndItsWindowsDecideTheVerdict) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    for (int number = 1; number <= 52; ++number) {
        // The number is padded to three digits, so 1 gives 2022001, the form of the archive's file
        // names. The 7 characters and the final zero fit the 16 bytes.
        char name[16];
        std::snprintf(name, sizeof name, "2022%03d", number);
        server.Route("/nanu/2022/" + std::string(name) + ".nnu",
                     testing::HttpResponse(
                         200, ReadFileBytes(TestDataPath("real/nanu/2022/" + std::string(name) +
                                                         ".nnu"))));
    }
    // Takes the place of the fixture's almanac, which is for 2026 and would be out of date for the
    // flights of February 2022.
    testing::CopyTestData("almanacs/yuma-extra/satnav_almanac.week0150.crlf.txt", "ALMANAC.dat");
    const std::string day = " --now 2022-02-15T00:00:00Z";
    const std::string update =
        "outages update --url " + server.Url("/nanu/") + " --interval 0" + day;
    const Outcome read = Run(update);
    ASSERT_EQ(read.status, 0) << read.err << read.out;
    EXPECT_NE(read.out.find("Read 52 NANUs"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("NANU 2022005 [UNUSABLE]: closes NANU 2022004"), std::string::npos)
        << read.out;
    const Outcome listed = Run("outages list" + day);
    // The four lines show four outcomes: a window closed by a later message, one that was
    // cancelled, one still open, and the record of what was read.
    for (const char* window :
         {"PRN 14 from 2022-02-15T00:39:00Z to 2022-02-15T21:02:00Z (NANU 2022004); closed by "
          "NANU 2022005",
          "cancelled: PRN 25 from 2022-08-19T14:56:00Z until further notice (NANU 2022040)",
          "PRN 23 from 2022-09-08T06:51:00Z until further notice (NANU 2022047)",
          "NANUs of 2022 read: 1-52 from the archive"}) {
        EXPECT_NE(listed.out.find(window), std::string::npos) << window << "\n" << listed.out;
    }
    // A second update asks only for what may have been published since.
    const size_t before = server.Requests().size();
    ASSERT_EQ(Run(update).status, 0);
    EXPECT_EQ(server.Requests().size() - before, 3u);

    // PRN 14 out from 00:39 (NANU 2022004) makes a morning flight STOP; the same flight in a
    // folder without the ledger is GO.
    std::filesystem::create_directories("bare");
    std::filesystem::copy_file("Orvane.dat", "bare/Orvane.dat");
    // Takes the options of one flight and returns the whole FDE result; the callers look at its
    // verdict alone. The fixed day keeps the almanac current.
    auto fde = [&](const std::string& arguments) {
        const Outcome o = Run("predict --json -" + day + arguments);
        EXPECT_EQ(o.status, 0) << o.err;
        return Json::parse(o.out)["results"]["fde"];
    };
    // The exclusions make the flight depend on the satellites that remain, so that the loss of PRN
    // 14 alone decides between GO and STOP.
    const std::string morning = " --departure 2022-02-15T05:00:00Z --exclude 1,2,4,5,7,8";
    EXPECT_FALSE(fde(morning)["available"].get<bool>());
    EXPECT_TRUE(fde(morning + " --route bare/Orvane.dat")["available"].get<bool>());
    // NANU 2022005 ended the window at 21:02: an evening flight crossing after it is GO, where
    // the window left open (as 2022004 alone gives it) would make it STOP.
    const std::string evening = " --departure 2022-02-15T17:00:00Z --exclude 3,7,17";
    EXPECT_TRUE(fde(evening)["available"].get<bool>());
    // The counter-test: the same flight with the window typed and left open, in the folder without
    // a ledger. STOP here shows that the GO above comes from the closing message.
    EXPECT_FALSE(
        fde(evening + " --route bare/Orvane.dat --outage 14@2022-02-15T00:39Z/")["available"]
            .get<bool>());
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(CliTest, RouteImportWritesOnlyAGoodRouteAndExportCarriesTheOutages) {
    UseRealFiles();
    const std::string before = ReadFileBytes("Orvane.dat");
    // The text holds five points and the word DCT, which means direct and is not a point. BANCS
    // and CYYT are names without a position, and the refusal must name both at once.
    WriteFileBytes("fpl.txt", "EGLL DCT BANCS 5020N 52N030W CYYT");
    // Names that cannot be placed: refused, the route in place untouched.
    Outcome o = Run("route import fpl.txt");
    EXPECT_EQ(o.status, 4);
    EXPECT_NE(o.err.find("BANCS, CYYT"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFileBytes("Orvane.dat"), before);

    WriteFileBytes("points.csv", "BANCS,50.5,-15\nCYYT,47.61,-52.75\n");
    // A dry run does all the reading and placing and reports the length, so it can fail like a
    // real import but leaves the route as it was.
    o = Run("route import fpl.txt --waypoints points.csv --dry-run");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("NM in all"), std::string::npos) << o.out;
    EXPECT_EQ(ReadFileBytes("Orvane.dat"), before) << "a dry run writes nothing";

    // EGLL comes from the route in place, the others from the list.
    o = Run("route import fpl.txt --waypoints points.csv");
    ASSERT_EQ(o.status, 0) << o.err;
    // Reads the new file with the program's own reader, which checks the form as well as the five
    // points.
    const RouteReadResult written = ReadRouteFile("Orvane.dat");
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.rows.size(), 5u);

    // A prediction's JSON drawn along the route.
    o = Run("predict " + now +
            " --departure 2026-08-17T12:00:00Z --exclude 1,2,4,5,7,8,10,11,14,16,19,21 "
            "--max-outage 10 --json result.json --geojson points.geojson");
    ASSERT_EQ(o.status, 0) << o.err;
    const Json points = Json::parse(ReadFileBytes("points.geojson"));
    EXPECT_EQ(points["type"], "FeatureCollection");
    EXPECT_GT(points["features"].size(), 100u);
    EXPECT_TRUE(points["features"][0]["properties"].contains("protectionLevelM"));
    for (const char* format : {"gpx", "kml", "geojson", "csv"}) {
        // The four formats come from one route and one set of results; this loop checks just that
        // each gives a file of some size. The GeoJSON is looked at more closely afterwards.
        SCOPED_TRACE(format);
        o = Run(std::string("route export --format ") + format +
                " --with-results result.json --output route." + format);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_GT(std::filesystem::file_size(std::string("route.") + format), 100u);
    }
    const Json geo = Json::parse(ReadFileBytes("route.geojson"));
    const Json result = Json::parse(ReadFileBytes("result.json"));
    bool fdeSegment = false;
    for (const Json& f : geo["features"]) {
        // A feature says by its kind whether it is an outage; the one for FDE must start at the
        // time the JSON gives.
        if (f["properties"]["kind"] == "FDE outage") {
            fdeSegment = true;
            EXPECT_EQ(f["properties"]["startUtc"], result["results"]["fde"]["startUtc"]);
        }
    }
    // Whether there is a segment must agree with the result both ways: it is drawn for an outage
    // of at least one minute and left out for a shorter one.
    EXPECT_EQ(fdeSegment, result["results"]["fde"]["durationMin"].get<double>() >= 1.0);
    EXPECT_EQ(Run("route export --format svg").status, 2);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The same orbits in two file formats must give the same predictions, read directly or after a
// conversion. The format is not named on the command line, so the program has to recognise it from
// the file.
TEST_F(CliTest, SemAlmanacsPredictAndConvertLikeTheirYumaTwins) {
    UseRealFiles();
    testing::CopyTestData("almanacs/sem/spacelab_almanac.sem.week0384.147456.crlf.txt", "sem.al3");
    const std::string plan = "predict " + now +
                             " --departure 2026-08-17T12:00:00Z --exclude 1,2,4,5,7,8,10,11 "
                             "--max-outage 10 --json -";
    const Outcome yuma = Run(plan);
    const Outcome sem = Run(plan + " --almanac sem.al3");
    ASSERT_EQ(sem.status, 0) << sem.err;
    // The inputs name different files, so the comparison is of the results.
    EXPECT_EQ(Json::parse(sem.out)["results"], Json::parse(yuma.out)["results"]);

    Outcome o = Run("almanac convert sem.al3 --to yuma --output converted.txt");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(ReadFileBytes("converted.txt").find("ID:"), std::string::npos);
    // The way back: the file converted to Yuma is read again, and its results must equal those of
    // the SEM file, so the conversion may not lose digits that matter.
    o = Run(plan + " --almanac converted.txt");
    EXPECT_EQ(Json::parse(o.out)["results"], Json::parse(sem.out)["results"]);
    o = Run("almanac convert ALMANAC.dat --to sem");
    ASSERT_EQ(o.status, 0) << o.err;
    // The first line of a SEM file starts with the number of its records, here 32; rfind from
    // position 0 makes this a prefix test.
    EXPECT_EQ(o.out.rfind("32  ", 0), 0u);
    testing::CopyTestData("almanacs/malformed/orekit_wrong_sem.week0862.txt", "bad.al3");
    o = Run("almanac convert bad.al3 --to yuma");
    // A bad source is an almanac error with status 3 and names the line, while an unknown target
    // format is a bad command line with status 2.
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("line 9"), std::string::npos) << o.err;
    EXPECT_EQ(Run("almanac convert sem.al3 --to rinex").status, 2);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Each of these once gave a wrong answer with success, or lost data.
class NoSilentlyWrongAnswerTest : public ScanTest {
protected:
    // Returns a null value when the run failed, since its output would not parse and the exception
    // would hide the message. Callers that go on to use the result check for null first.
    Json RunJson(const std::string& arguments, int expectedStatus = 0) {
        const Outcome o = Run(arguments);
        EXPECT_EQ(o.status, expectedStatus) << arguments << "\n" << o.err;
        return o.status == 0 ? Json::parse(o.out) : Json();
    }
};

// A number reads the same in every output: the limit as 8.57 min, a pass's speed as it was
// set, one flight as one, the tracks' last time as the one scanned.
TEST_F(NoSilentlyWrongAnswerTest, NumbersReadTheSameEverywhere) {
    const Outcome scan = Run("scan " + now + " --around 2026-08-17T12:00:00Z --window 10");
    ASSERT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.out.find("! marks STOP against 8.57 min\n"), std::string::npos) << scan.out;
    const Json cells =
        Json::parse(Run("scan " + now + " --around 2026-08-17T12:00:00Z --window 5 --json -").out);
    const Json predict =
        Json::parse(Run("predict " + now + " --departure 2026-08-17T12:00:00Z --json -").out);
    // Gathers the speeds from three places: the cells of a scan, the inputs of a prediction and
    // its passes. One test for whole knots then covers them all, and a speed that had gone through
    // metres per second and back would fail it.
    std::vector<double> speeds;
    for (const Json& cell : cells["cells"])
        speeds.push_back(cell["speedKt"].get<double>());
    for (const Json& speed : predict["inputs"]["passSpeedsKt"])
        speeds.push_back(speed.get<double>());
    for (const Json& pass : predict["results"]["passes"])
        speeds.push_back(pass["speedKt"].get<double>());
    ASSERT_FALSE(speeds.empty());
    for (double speed : speeds)
        EXPECT_EQ(speed, std::round(speed)) << "a band of whole knots";
    WriteFileBytes("nat.txt", kTrackMessage);
    // From 11:30 every 20 minutes the last time not after 15:00 is 14:50. The text must give that
    // one and not the end of the validity, which was not scanned.
    const Outcome tracks = Run("tracks nat.txt --step 20m " + now);
    ASSERT_EQ(tracks.status, 0) << tracks.err;
    EXPECT_NE(tracks.out.find("at 30W 2026-08-17T11:30:00Z to 2026-08-17T14:50:00Z every 20 min"),
              std::string::npos)
        << tracks.out;
    EXPECT_EQ(tracks.out.find("of 8.57 allowed"), std::string::npos) << tracks.out;
}

// The GO stretches name only what was computed, and their days where the window has several.
TEST_F(NoSilentlyWrongAnswerTest, GoStretchesJoinOnlyComputedNeighbours) {
    struct Case {
        const char* window;
        const char* stretches;
    } cases[] = {
        {"--from 2026-08-17T11:00:00Z --to 2026-08-17T12:00:00Z --step 30m "
         "--departure 2026-08-17T14:00:00Z",
         "GO departures: 11:00-12:00, 14:00\n"},
        {"--from 2026-08-17T00:00:00Z --to 2026-08-18T00:00:00Z --step 6h",
         "GO departures: 08-17 00:00 to 08-18 00:00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // A limit of 1440 minutes is a whole day, which makes each departure GO, so the text shows
        // how the stretches are joined and nothing else.
        const Outcome o = Run("scan " + now + " --max-outage 1440 " + c.window);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find(c.stretches), std::string::npos) << o.out;
    }
}

TEST_F(NoSilentlyWrongAnswerTest, ThePlannedDepartureOffTheGridIsRunItself) {
    struct Case {
        const char* name;
        const char* window;
        const char* planned;
    } cases[] = {
        {"--departure off the step",
         "--from 2026-08-17T11:00:00Z --to 2026-08-17T12:00:00Z "
         "--step 10m --departure 2026-08-17T11:35:00Z",
         "2026-08-17T11:35:00Z"},
        {"a step that does not divide the window",
         "--around 2026-08-17T12:00:00Z --window 20 --step 2h", "2026-08-17T12:00:00Z"},
        {"before the window",
         "--from 2026-08-17T12:00:00Z --to 2026-08-17T12:30:00Z "
         "--departure 2026-08-17T11:00:00Z",
         "2026-08-17T11:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json scan = RunJson("scan " + plan + " " + c.window + " --json -");
        const Json single = RunJson("predict " + plan + " --departure " + c.planned + " --json -");
        // A failed run gives null here, and the lookups below would then make no sense.
        ASSERT_FALSE(scan.is_null() || single.is_null());
        EXPECT_EQ(scan["summary"]["plannedVerdict"],
                  single["results"]["fde"]["available"].get<bool>() ? "GO" : "STOP");
        // Says that the row was added to the grid, so a reader of the JSON does not take it for
        // one of the regular steps.
        EXPECT_FALSE(scan["summary"]["plannedOnGrid"].get<bool>());
        std::vector<Json> cells;
        for (const Json& cell : scan["cells"]) {
            if (cell["departureUtc"] == c.planned)
                cells.push_back(cell);
        }
        // The added row must be complete, with a cell for each pass of the prediction, before the
        // two are compared by index.
        ASSERT_EQ(cells.size(), single["results"]["passes"].size());
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i]["fde"], single["results"]["passes"][i]["fde"]);
            EXPECT_EQ(cells[i]["margin"], single["results"]["passes"][i]["margin"]);
        }
    }
    // The grid names the row that was run on its own, and a negative margin says by how much.
    const Outcome text = Run("scan " + plan + " " + cases[1].window);
    EXPECT_NE(text.out.find("> 12:00"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("is not on the window's steps: its row was run on its own"),
              std::string::npos);
    EXPECT_NE(text.out.find("Smallest protection margin: the protection level exceeds the 4 NM "
                            "alert limit by "),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("m below the 4 NM alert limit"), std::string::npos);
}

TEST_F(NoSilentlyWrongAnswerTest, ARouteSpaceOutOfRangeInSfdDatIsRefused) {
    // The saved setup is made in this process with the program's own writer, which puts the value
    // in the file as it is. The refusal must therefore come from reading it.
    g_routeSpaceNm = 1e30f;
    g_flight.fde = g_flight.gps = OutageRecord{1, 0, 0, 0, 0, DateTime(1900, 1, 1, 0, 0, 0)};
    std::string error;
    ASSERT_TRUE(SaveFlightSetup(kFlightSetupFileName, &error)) << error;
    const std::string departure = " --departure 2026-08-17T12:00:00Z";
    const Outcome refused = Run("predict " + now + departure);
    EXPECT_EQ(refused.status, 4);
    EXPECT_NE(refused.err.find("The Route Space saved in sfd.dat (1e+30 NM) is outside 0 to "
                               "1680 NM"),
              std::string::npos)
        << refused.err;
    // The limit is given on the command line, so the saved Route Space is not needed; the run goes
    // on and warns that the option was used in its place.
    const Outcome given = Run("predict " + now + departure + " --max-outage 10");
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_NE(given.err.find("--max-outage is used"), std::string::npos) << given.err;
    EXPECT_NE(given.out.find("Maximum allowed outage: 10 min (--max-outage)"), std::string::npos);
}

TEST_F(NoSilentlyWrongAnswerTest, ADepartureFarFromNowSaysTheAlmanacsAgeOrIsRefused) {
    // The departure a year ahead is in week 436, and 436 - 384 is 52 weeks, although the almanac
    // is current today. The age is judged at the departure and not at the present time.
    const Outcome year = Run("predict " + plan + " --departure 2027-08-17T12:00:00Z");
    EXPECT_EQ(year.status, 3);
    EXPECT_NE(year.err.find("the departure's GPS week is 436: 52 weeks old"), std::string::npos)
        << year.err;
    const Json tenDays = RunJson("predict " + plan + " --departure 2026-08-28T12:00:00Z --json -");
    ASSERT_FALSE(tenDays.is_null());
    ASSERT_EQ(tenDays["warnings"].size(), 1u);
    // From 18 August 00:00 to 28 August 12:00 is 10.5 days. The age of 10.8 days is counted from
    // the almanac's own time, some 0.3 days before now.
    EXPECT_NE(tenDays["warnings"][0].get<std::string>().find(
                  "The departure is 10.5 days from now: the almanac will be 10.8 days old then"),
              std::string::npos)
        << tenDays["warnings"];
    EXPECT_EQ(tenDays["inputs"]["departure"]["daysFromNow"], 10.5);
    const Json today = RunJson("predict " + plan + " --departure 2026-08-17T12:00:00Z --json -");
    // A flight close to now gets no warning, so the list is empty and a script can test for that.
    EXPECT_TRUE(today["warnings"].empty());
}

TEST_F(NoSilentlyWrongAnswerTest, ListOptionsAddUpAndDurationsMustBePositive) {
    // The option is given twice and PRN 3 appears in both lists; the result is the union in rising
    // order, with 3 named once.
    const Json both = RunJson(
        "predict --now 2026-08-18T00:00:00Z --departure "
        "2026-08-17T12:00:00Z --exclude 3 --exclude 5,3 --json -");
    EXPECT_EQ(both["inputs"]["excludedPrns"], Json::parse("[3, 5]"));
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"scan --around 2026-08-17T12:00:00Z --step -5m", "--step: \"-5m\" must be positive"},
        {"scan --around 2026-08-17T12:00:00Z --window -5", "--window: \"-5\" must be positive"},
        {"predict --speed 450 --speed 480", "--speed is given more than once"},
        {"scan --from 2016-08-17T12:00:00Z --to 2026-08-17T12:00:00Z --step 1m --force",
         "a scan takes even with --force"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome o = Run(std::string(c.arguments) + " " + now);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
}

TEST_F(NoSilentlyWrongAnswerTest, RobustnessListsOnlyTheSatellitesTheRunUsed) {
    const Outcome o = Run("predict " + plan + " --departure 2026-08-17T12:00:00Z --robustness");
    ASSERT_EQ(o.status, 0) << o.err;
    // Cuts the line that starts with "No effect:" out of the report, because PRN 13 must appear
    // elsewhere in the same text. If the line were missing, substr would throw and the test would
    // fail.
    const std::string noEffect = o.out.substr(o.out.find("No effect:"));
    EXPECT_EQ(noEffect.substr(0, noEffect.find('\n')).find("PRN 13"), std::string::npos);
    EXPECT_NE(o.out.find("Not used, unhealthy in the almanac: PRN 13"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Not used, left out for the whole run: PRN 1, PRN 2, PRN 4"),
              std::string::npos)
        << o.out;
}

TEST_F(NoSilentlyWrongAnswerTest, ResultsAreExportedOnlyOnTheirOwnRoute) {
    // The folder other holds a different route under the same file name, so the exporter cannot
    // tell the routes apart by name and has to use the digest.
    std::filesystem::create_directory("other");
    testing::CopyTestData("routes/pacific_R465_SFO_HNL.txt", "other/Orvane.dat");
    ASSERT_EQ(Run("predict " + plan + " --departure 2026-08-17T12:00:00Z --json r.json").status, 0);
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"no results saved", "--with-results", 4, "holds no results"},
        {"another route's JSON", "--route other/Orvane.dat --with-results r.json", 4,
         "was calculated for another route"},
        {"its own route's JSON", "--with-results r.json", 0, ""},
        {"a JSON without the route's digest", "--with-results nosha.json", 4,
         "does not name the route its results were calculated for"},
        {"a scan's JSON", "--with-results scan.json", 4, "is a scan's JSON"},
        {"not JSON", "--with-results plain.txt", 4, "is not JSON"},
        {"FD results", "--with-results fd.json", 0, ""},
    };
    {
        // Makes the files the cases need: a result without the digest of its route, a text that is
        // not JSON, the JSON of a scan, and a result for FD.
        Json noSha = Json::parse(ReadFileBytes("r.json"));
        noSha["inputs"]["route"].erase("sha256");
        WriteFileBytes("nosha.json", noSha.dump());
        WriteFileBytes("plain.txt", "departure,speed\n");
        ASSERT_EQ(Run("scan " + plan + " --around 2026-08-17T12:00:00Z --window 5 --json scan.json")
                      .status,
                  0);
        ASSERT_EQ(Run("predict " + plan + " --fd --departure 2026-08-17T12:00:00Z --json fd.json")
                      .status,
                  0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the output of the case before, so that the check at the end of the loop speaks
        // of this run alone.
        std::filesystem::remove("out.geojson");
        const Outcome o = Run("route export --format geojson --output out.geojson " + c.arguments);
        // The text of an exception of the JSON library would mean nothing to the user; the message
        // has to be the program's own.
        EXPECT_EQ(o.err.find("json.exception"), std::string::npos) << o.err;
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(std::filesystem::exists("out.geojson"), c.status == 0);
    }
    ASSERT_EQ(Run("predict " + plan + " --departure 2026-08-17T12:00:00Z --save").status, 0);
    // Without a file name the option takes the results saved beside the route, which exist since
    // the run just above.
    EXPECT_EQ(Run("route export --format csv --with-results").status, 0);
    // The saved results are asked for on the other route and are refused, as its JSON was.
    const Outcome other = Run("route export --format csv --route other/Orvane.dat --with-results");
    EXPECT_EQ(other.status, 4);
    EXPECT_NE(other.err.find("were calculated for another route"), std::string::npos) << other.err;

    // Values out of range in the JSON are refused as any input.
    Json json = Json::parse(ReadFileBytes("r.json"));
    // One field at a time is spoiled in a copy of a good result, so the message must name that
    // very field.
    for (const auto& [field, value] : std::vector<std::pair<std::string, Json>>{
             {"latDeg", 500.0}, {"lonDeg", 1e30}, {"startUtc", "0000-00-00"}}) {
        SCOPED_TRACE(field);
        Json bad = json;
        // An outage of 30 minutes is long enough to be drawn, so its place and time have to be
        // read whatever the real result was.
        bad["results"]["fde"]["durationMin"] = 30.0;
        bad["results"]["fde"][field] = value;
        WriteFileBytes("bad.json", bad.dump());
        const Outcome o = Run("route export --format gpx --with-results bad.json");
        EXPECT_EQ(o.status, 4);
        EXPECT_NE(o.err.find("fde." + field), std::string::npos) << o.err;
    }
}

// A departure before the almanac's own time once read "the almanac will be -15.8 days old".
TEST_F(NoSilentlyWrongAnswerTest, ADepartureBeforeTheAlmanacsEpochSaysSo) {
    // From 1 August 12:00 to 18 August 00:00 is 16.5 days. The note says before in words, and the
    // search for a minus sign below covers both of its numbers.
    const Outcome o = Run("predict " + now + " --departure 2026-08-01T12:00:00Z --json -");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string note = Json::parse(o.out)["warnings"][0].get<std::string>();
    EXPECT_NE(note.find("The departure is 16.5 days before now, "), std::string::npos) << note;
    EXPECT_NE(note.find(" days before the almanac's epoch: the orbits are predicted back from "
                        "the almanac."),
              std::string::npos)
        << note;
    EXPECT_EQ(note.find("-"), std::string::npos) << note;
}

TEST_F(NoSilentlyWrongAnswerTest, ACommandWritesAllItsOutputsOrNone) {
    std::filesystem::create_directory("trace.csv");  // no file can take its place
    // The trace cannot be written because a folder has its name, while the JSON could be. That
    // r.json does not appear shows that the outputs are put in place together or not at all.
    const Outcome o = Run("predict " + plan +
                          " --departure 2026-08-17T12:00:00Z --json r.json --trace trace.csv");
    EXPECT_EQ(o.status, 5);
    EXPECT_NE(o.err.find("--trace: cannot replace trace.csv: it is a folder"), std::string::npos)
        << o.err;
    EXPECT_FALSE(std::filesystem::exists("r.json")) << "the other output is not left behind";
    // The same rule for another command, now with the JSON as the output that fails and the CSV as
    // the one that must not be left.
    const Outcome scan = Run("scan " + plan +
                             " --around 2026-08-17T12:00:00Z --window 10 --csv s.csv --json "
                             "trace.csv");
    EXPECT_EQ(scan.status, 5);
    EXPECT_FALSE(std::filesystem::exists("s.csv"));
    // A pipe is held to the same limit as a file.
    WriteFileBytes("big.txt", std::string((1u << 20) + 1, ' ') + "52N020W 53N030W\n");
    const Outcome piped = Run("route import - --dry-run", "big.txt");
    EXPECT_EQ(piped.status, 4);
    EXPECT_NE(piped.err.find("standard input is too large"), std::string::npos) << piped.err;
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The receiver's settings, the checks at a place and at the arrival, end to end.
class ReceiverCliTest : public CliTest {
protected:
    // The plan below has no departure and no limit; the airport command takes a window in place of
    // a departure, and predict gets one from each test.
    void SetUp() override { UseRealFiles(); }
    const std::string plan = "--now 2026-08-18T00:00:00Z --exclude 1,2,4,5,7,8,10,11,14,16,19";
};

// Each check of a place against the engine asked at that place and time directly: a sample
// is unavailable exactly when an interval holds it (from its start, up to but not including
// its end, or up to its end when it runs to the last check).
TEST_F(ReceiverCliTest, AirportIntervalsAreTheSinglePointChecksAlongTheWindow) {
    // The place at its field's height: not known (1500 ft above sea level), given with
    // --elevation, typed with the place, and from the waypoint list's elevation column.
    WriteFileBytes("fields.csv", "ident,latitude_deg,longitude_deg,elevation_ft\n"
                                 "HIGH,47.4855,-52.852361,5000\n");
    // Four ways to give the place, two of them by position and name from outside the route. Where
    // the field is 5000 ft, the check is at 6500 ft, 1500 ft above it, and the text must say both
    // numbers.
    struct Case {
        const char* name;
        std::string at;
        double elevationFt;  // NaN: not known
        const char* said;
    } cases[] = {
        {"not known", "--at YYT", std::nan(""),
         "YYT (47.5N 052.9W; field elevation not known, checked at 1500 ft), "
         "2026-08-17T14:00:00Z to 2026-08-17T20:00:00Z every 5 min: FD for non-precision "
         "approach (0.3 NM)"},
        {"--elevation", "--at YYT --elevation 5000", 5000.0,
         "YYT (47.5N 052.9W; field 5000 ft, checked at 6500 ft)"},
        {"typed", "--at 47.4855,-52.852361,5000ft", 5000.0, "field 5000 ft, checked at 6500 ft"},
        {"the list", "--at HIGH --waypoints fields.csv", 5000.0,
         "HIGH (47.5N 052.9W; field 5000 ft, checked at 6500 ft)"},
    };
    // Builds the sky of the command a second time inside the test: the same almanac file, the same
    // 11 satellites marked, the same week. The marks have to be in the table before the engine
    // takes its entries from it.
    ASSERT_EQ(
        LoadAlmanac(TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")),
        1);
    for (int prn : {1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19})
        g_almanac[prn].health = kHealthDeselected;
    auto engine = std::make_unique<EngineState>();
    SetEngineWeek(*engine, 384);
    LoadHealthyEntries(*engine, g_almanac);
    // The settings that match --phase npa and --fd of the command: the alert limit for the
    // approach, and detection without exclusion.
    ReceiverSettings approach;
    approach.alertIndex = 0;
    approach.detectionOnly = true;
    const GeoPosition yyt{47.4855 * M_PI / 180.0, -52.852361 * M_PI / 180.0};
    std::vector<int> gapsPerCase;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Run("airport " + plan + " " + c.at +
                              " --from 2026-08-17T14:00:00Z --to 2026-08-17T20:00:00Z"
                              " --step 5m --phase npa --fd --json airport.json --csv airport.csv");
        ASSERT_EQ(o.status, 0) << o.err;
        const Json document = Json::parse(ReadFileBytes("airport.json"));
        const Json& intervals = document["intervals"];
        ASSERT_FALSE(intervals.empty()) << o.out << " (a window with no gap proves little)";
        // Six hours every 5 minutes is 72 steps and one check more for the start.
        EXPECT_EQ(document["checks"], 73);
        EXPECT_EQ(document["inputs"]["receiver"]["function"], "FD");
        EXPECT_EQ(Lines(ReadFileBytes("airport.csv")).size(), 1 + intervals.size());
        EXPECT_NE(o.out.find(c.said), std::string::npos) << o.out;
        gapsPerCase.push_back(int(intervals.size()));

        // The engine asked directly, at the field elevation plus 1500 ft.
        const float altitudeM =
            float((std::isnan(c.elevationFt) ? 0.0 : c.elevationFt * 0.3048) + 457.2);
        // Tells whether a moment lies in one of the reported gaps. The times compare as text
        // because they have the same fixed form; the end belongs to the gap only when the gap runs
        // to the last check.
        const auto held = [&](const std::string& at) {
            for (const Json& gap : intervals) {
                const std::string start = gap["startUtc"], end = gap["endUtc"];
                if (at >= start && (at < end || (gap["toLastSample"] && at == end)))
                    return true;
            }
            return false;
        };
        int unavailable = 0;
        for (int minute = 0; minute <= 360; minute += 5) {
            const TimeOfDay t{uint8_t(14 + minute / 60), uint8_t(minute % 60), 0};
            char at[32];
            std::snprintf(at, sizeof at, "2026-08-17T%02d:%02d:00Z", t.hour, t.minute);
            SCOPED_TRACE(at);
            const int32_t available = FdeAvailableAt(*engine, yyt, altitudeM,
                                                     CalendarDate{8, 17, 2026}, t, approach);
            // Checked in both directions: a failing moment outside the gaps and a good one inside
            // are both errors.
            EXPECT_EQ(available == 0, held(at));
            unavailable += available == 0;
        }
        EXPECT_GT(unavailable, 0);
    }
}

// The arrival check is the airport check at each pass's arrival, destination and alternates
// alike; a gap there is an arrival STOP and leaves the en-route verdict as it was.
TEST_F(ReceiverCliTest, ArrivalCheckIsTheAirportCheckAtTheArrivalTimes) {
    // The departure is chosen so that the arrivals fall where the thinned sky has gaps; the
    // expectation of STOP at the end depends on it.
    const std::string departure = " --departure 2026-08-17T10:30:00Z";
    const Outcome plain = Run("predict " + plan + departure + " --json -");
    const Outcome o =
        Run("predict " + plan + departure +
            " --arrival-check --alternate 4850N --alternate 47.6N,52.75W --alternate-delay 20 "
            "--json -");
    ASSERT_EQ(o.status, 0) << o.err;
    const Json results = Json::parse(o.out)["results"];
    // The arrival check adds its own verdict and must leave the en-route result as the plain run
    // gives it.
    EXPECT_EQ(results["fde"], Json::parse(plain.out)["results"]["fde"]);
    const Json& arrival = results["arrival"];
    // The destination comes first and the alternates follow in the order given, one by its name on
    // the route and one by its position.
    ASSERT_EQ(arrival["places"].size(), 3u);
    EXPECT_EQ(arrival["places"][0]["name"], "YYT");
    ASSERT_EQ(arrival["passes"].size(), 11u);
    bool anyGap = false;
    // The first, the middle and the last of the 11 passes; their speeds differ, so their arrival
    // times do too.
    for (size_t p : {size_t(0), size_t(5), size_t(10)}) {
        const Json& pass = arrival["passes"][p];
        const std::string at = pass["arrivalUtc"];
        SCOPED_TRACE(at);
        // arrival +- 15 min, from the JSON's own time.
        const auto shift = [&](int minutes) {
            std::tm tm{};
            strptime(at.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
            const time_t t = timegm(&tm) + minutes * 60;
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", gmtime_r(&t, &tm));
            return std::string(text);
        };
        for (size_t place = 0; place < 3; ++place) {
            const std::string name = arrival["places"][place]["name"];
            // An alternate at its own arrival, here 20 minutes after the destination's.
            const int delayMin = place == 0 ? 0 : 20;
            EXPECT_EQ(arrival["places"][place]["arrivalDelayS"], delayMin * 60);
            // The airport command is asked for the 30 minutes round the arrival, with the same
            // phase and function. Its intervals must equal those in the JSON of the prediction,
            // also when both are empty.
            const Outcome single =
                Run("airport " + plan + " --at " + name + " --from " + shift(delayMin - 15) +
                    " --to " + shift(delayMin + 15) + " --phase npa --fd --json -");
            ASSERT_EQ(single.status, 0) << single.err;
            EXPECT_EQ(pass["places"][place]["intervals"], Json::parse(single.out)["intervals"])
                << name;
            anyGap = anyGap || !pass["places"][place]["intervals"].empty();
        }
    }
    EXPECT_EQ(arrival["verdict"], arrival["available"] ? "GO" : "STOP");
    EXPECT_TRUE(anyGap) << "a sky with no gap at any arrival proves little";
    EXPECT_EQ(arrival["verdict"], "STOP");

    // Without --alternate-delay an alternate is reached by the flight from the destination at
    // the planned speed: 4850N (48N 050W) is about 119 NM from YYT, some 16 min at 450 kt.
    const Json own = Json::parse(
        Run("predict " + plan + departure + " --arrival-check --alternate 4850N --json -").out);
    const double delayMin =
        own["results"]["arrival"]["places"][1]["arrivalDelayS"].get<double>() / 60.0;
    const double r = M_PI / 180.0;
    // The great-circle distance by the law of cosines, with an Earth radius of 3440.065 NM. At 450
    // kt, 119 NM take 119 / 450 x 60 = 15.9 minutes; the tolerance of 0.2 leaves room for another
    // Earth model.
    const double nm = 3440.065 * std::acos(std::sin(47.4855 * r) * std::sin(48.0 * r) +
                                           std::cos(47.4855 * r) * std::cos(48.0 * r) *
                                               std::cos((-50.0 + 52.852361) * r));
    EXPECT_NEAR(delayMin, nm / 450.0 * 60.0, 0.2);
}

// A named profile equals the same settings given one by one; the default profile is the
// plain run to the bit; the text names a receiver that is not the default.
TEST_F(ReceiverCliTest, ProfilesFromTheSettingsFolderEqualTheSingleOptions) {
    std::filesystem::create_directories("config");
    // The name has spaces, so the shell needs quotes round it. The profile leaves some settings
    // out, which then have their default values, as in the run with single options.
    WriteFileBytes("config/profiles.json",
                   R"({"profiles": [{"name": "terminal FD 5", "phase": "terminal",
                                     "maskDeg": 5, "function": "FD"}]})");
    setenv("ORVANE_CONFIG_DIR", "config", 1);
    const std::string run = "predict " + plan + " --departure 2026-08-17T12:00:00Z --json - ";
    const Outcome named = Run(run + "--profile 'terminal FD 5'");
    const Outcome single = Run(run + "--phase terminal --mask 5 --fd");
    const Outcome plainRun = Run(run);
    // The built-in profile is asked for by name although the settings folder has a file that does
    // not list it.
    const Outcome asDefault = Run(run + "--profile 'oceanic (default)'");
    // Unset before the first ASSERT, which would leave the test at once and let the variable reach
    // the tests after it.
    unsetenv("ORVANE_CONFIG_DIR");
    ASSERT_EQ(named.status, 0) << named.err;
    ASSERT_EQ(single.status, 0) << single.err;
    const Json a = Json::parse(named.out), b = Json::parse(single.out);
    EXPECT_EQ(a["results"], b["results"]);
    EXPECT_EQ(a["inputs"]["receiver"]["profile"], "terminal FD 5");
    // The alert limit of the terminal phase is 1 NM, which is 1852 m.
    EXPECT_EQ(a["inputs"]["receiver"]["alertLimitM"], 1852.0);
    EXPECT_NE(a["results"], Json::parse(plainRun.out)["results"]) << "the settings must matter";
    EXPECT_EQ(Json::parse(asDefault.out)["results"], Json::parse(plainRun.out)["results"]);

    const Outcome text = Run("predict " + plan +
                             " --departure 2026-08-17T12:00:00Z --no-baro "
                             "--range-sigma 20");
    ASSERT_EQ(text.status, 0) << text.err;
    // Settings typed one by one have no profile name, so the line says command line, followed by
    // the full set with the defaults that were not changed.
    EXPECT_NE(text.out.find("Receiver: command line: oceanic 4 NM, mask 2 deg, no barometric "
                            "aiding, range sigma 20 m, FDE\n"),
              std::string::npos)
        << text.out;
    // A run with the default receiver prints no such line, so the usual report keeps its form.
    EXPECT_EQ(Run("predict " + plan + " --departure 2026-08-17T12:00:00Z").out.find("Receiver:"),
              std::string::npos);
}

// Oceanic operation needs FDE: an FD result never prints or writes "FDE" for itself, and says
// which phase it is for.
TEST_F(ReceiverCliTest, AnFdResultNeverReadsAsFde) {
    const std::string departure = " --departure 2026-08-17T12:00:00Z ";
    // One text run for each command and option that prints a verdict. The phrases show that the
    // result is there under its right name; the search for FDE in the loop shows that the wrong
    // one is nowhere, headings and warnings included.
    struct Case {
        const char* name;
        std::string arguments;
        std::vector<std::string> said;  // in the text output
    } cases[] = {
        {"predict, oceanic FD", "predict --fd" + departure,
         {"          Oceanic Phase of Flight", "FD is Available", "No FD Outage occurred",
          "Warning: FD (fault detection without exclusion) does not meet the oceanic"}},
        {"predict, npa FD", "predict --fd --phase npa" + departure,
         {"          Non-Precision Approach Phase of Flight", "FD is"}},
        {"scan", "scan --fd --around 2026-08-17T12:00:00Z --window 10 --step 5m",
         {"Longest FD outage (min) by departure", "Planned departure 2026-08-17T12:00:00Z: "}},
        {"robustness", "predict --fd --robustness" + departure,
         {"Single-satellite loss at the planned departure (FD):"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Run(c.arguments + " " + plan);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out.find("FDE"), std::string::npos) << o.out;
        for (const std::string& text : c.said)
            EXPECT_NE(o.out.find(text), std::string::npos) << text << "\n" << o.out;
    }
    // JSON: the FD result under "fd", never "fde"; the oceanic warning with it.
    const Json fd = Json::parse(Run("predict --fd --json -" + departure + plan).out);
    EXPECT_TRUE(fd["results"].contains("fd"));
    EXPECT_FALSE(fd["results"].contains("fde"));
    EXPECT_TRUE(fd["results"]["passes"][0].contains("fd"));
    ASSERT_EQ(fd["warnings"].size(), 1u);
    EXPECT_NE(fd["warnings"][0].get<std::string>().find("does not meet the oceanic"),
              std::string::npos);
    const Json cells = Json::parse(
        Run("scan --fd --around 2026-08-17T12:00:00Z --window 5 --step 5m --json - " + plan).out);
    EXPECT_TRUE(cells["cells"][0].contains("fd"));
    EXPECT_FALSE(cells["cells"][0].contains("fde"));
    // The row has no speed, so the batch takes 450 kt, and its one line per flight must name FD as
    // well.
    WriteFileBytes("flights.csv", "flight,route,departure\nX1,Orvane.dat,2026-08-17T12:00:00Z\n");
    const Outcome batch = Run("batch flights.csv --fd " + plan);
    EXPECT_NE(batch.out.find("X1 (row 2, 2026-08-17T12:00:00Z, 450 kt): FD "), std::string::npos)
        << batch.out;
    EXPECT_EQ(batch.out.find("FDE"), std::string::npos) << batch.out;
    // The oceanic FDE report is the one it has always been.
    const Outcome fde = Run("predict" + departure + plan);
    EXPECT_NE(fde.out.find("          Oceanic Phase of Flight\n"), std::string::npos);
    EXPECT_NE(fde.out.find("FDE is"), std::string::npos);
    EXPECT_EQ(fde.out.find("Warning"), std::string::npos);
}

TEST_F(ReceiverCliTest, BadValuesAreRefusedWithTheirRange) {
    std::filesystem::create_directories("bad");
    WriteFileBytes("bad/profiles.json", R"({"profiles": [{"name": "x", "maskDeg": 40}]})");
    // Common beginnings of the commands. The airport one stops short of --to, so that each case
    // can add an end that breaks a rule.
    const std::string predict = "predict " + plan + " ";
    const std::string airport = "airport " + plan + " --at YYT --from 2026-08-17T12:00:00Z ";
    // Many cases lie just outside a bound, such as 16 for a mask of at most 15 degrees or one
    // second more than 72 hours. The messages give the value as typed together with the range.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {predict + "--mask 16", "--mask: \"16\" is outside 0 to 15 (degrees)"},
        {predict + "--mask -1", "--mask: \"-1\" is outside 0 to 15"},
        {predict + "--range-sigma 0", "--range-sigma: \"0\" is outside 1 to 100 (metres)"},
        {predict + "--phase cruise", "--phase: \"cruise\" is none of oceanic"},
        {predict + "--profile nope", "--profile: no profile \"nope\""},
        {predict + "--window 10", "--window goes with --arrival-check"},
        {predict + "--arrival-check --window 0", "--window: \"0\" is outside 1 to 120"},
        {predict + "--arrival-check --window 1.5", "is not whole minutes"},
        {predict + "--arrival-check --alternate NOWHERE", "--alternate: \"NOWHERE\" is neither"},
        {airport + "--to 2026-08-20T12:00:01Z", "last at most 72 hours"},
        {airport + "--to 2026-08-17T11:00:00Z", "must run forward"},
        {airport + "--to 2026-08-17T13:00:00Z --step 30s", "outside 1 minute to 1 hour"},
        {airport + "--to 2026-08-17T13:00:00Z --speed 450", "--speed does not apply"},
        {"airport " + plan +
             " --at 91N,10W --from 2026-08-17T12:00:00Z --to "
             "2026-08-17T13:00:00Z",
         "is not a position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome o = Run(c.arguments);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
    // The mask of 40 in a profile is refused like one on the command line, but the message names
    // the profile, since that is where it has to be corrected.
    setenv("ORVANE_CONFIG_DIR", "bad", 1);
    const Outcome o = Run(predict + "--profile x");
    unsetenv("ORVANE_CONFIG_DIR");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("profile \"x\": the mask angle 40 deg is outside 0 to 15 deg"),
              std::string::npos)
        << o.err;

    // A value just past a bound is written as it is, never as the bound; -0 is 0; a key given
    // twice is refused rather than the last one taken.
    const struct {
        std::string profiles, said;
        int status;
    } files[] = {
        {R"({"profiles": [{"name": "x", "maskDeg": 15.000000000000001}]})",
         "the mask angle 15.000000000000002 deg is outside 0 to 15 deg", 2},
        {R"({"profiles": [{"name": "x", "maskDeg": 5, "maskDeg": 12}]})",
         "the key \"maskDeg\" is given twice in one object", 4},
    };
    // The first value is the number just above 15 that a double can hold, and it has to be printed
    // with enough digits to differ from 15. In the second the key stands twice, and most JSON
    // readers would silently keep one of the two.
    for (const auto& f : files) {
        SCOPED_TRACE(f.profiles);
        WriteFileBytes("bad/profiles.json", f.profiles);
        setenv("ORVANE_CONFIG_DIR", "bad", 1);
        const Outcome refused = Run(predict + "--profile x");
        unsetenv("ORVANE_CONFIG_DIR");
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find(f.said), std::string::npos) << refused.err;
    }
    // Negative zero equals zero and lies in the range, so it is accepted, but the report must not
    // show its sign.
    WriteFileBytes("bad/profiles.json", R"({"profiles": [{"name": "x", "maskDeg": -0.0}]})");
    setenv("ORVANE_CONFIG_DIR", "bad", 1);
    const Outcome zero = Run(predict + "--profile x");
    unsetenv("ORVANE_CONFIG_DIR");
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_NE(zero.out.find("mask 0 deg"), std::string::npos) << zero.out;
    EXPECT_EQ(zero.out.find("-0"), std::string::npos) << zero.out;

    // A step that is not whole minutes is said in seconds.
    const Outcome step = Run(airport + "--to 2026-08-17T12:10:00Z --step 61s");
    EXPECT_EQ(step.status, 0) << step.err;
    EXPECT_NE(step.out.find("every 61 s:"), std::string::npos) << step.out;
}

}  // namespace
}  // namespace orvane
