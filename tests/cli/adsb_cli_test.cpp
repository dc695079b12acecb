// orvane adsb on the real route and almanac: the verdict, the part of the route that needs
// ADS-B, the allowed outage, and the three outputs saying the same.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <memory>

#include "cli_fixture.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "files/almanac_file.h"
#include "geometry/almanac_engine.h"
#include "integrity/adsb.h"
#include "integrity/availability.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// Runs the adsb command in a temporary folder that holds the route and almanac under the names the
// program looks for by default.
class AdsbCliTest : public CliTest {
protected:
    void SetUp() override { UseRealFiles(); }
    // The extra options are appended last and pass through the shell, so a value with a space can
    // be given in single quotes. PRN 3 and 7 are left out of each run made here, which is what
    // produces the outage the tests look for.
    Outcome Adsb(const std::string& more) {
        return Run("adsb " + now + " --departure 2026-08-17T12:00:00Z --exclude 3,7 " + more);
    }
};

// With PRN 3 and 7 left out, NIC falls below 7 for 20 min 48 s after 4815N at 490 kt, and
// nowhere after 4820N.
TEST_F(AdsbCliTest, TheVerdictIsOfThePartThatNeedsAdsbAndTheOutageAllowed) {
    // The NIC outage of 20 min 48 s is 20.8 min: over an allowance of 20 and within one of 25. In
    // the last case it still counts, so nicCounted stays true although the verdict is GO. The two
    // cases that start after 4815N leave it out of the part judged.
    struct Case {
        const char* options;
        const char* verdict;
        bool nicCounted;
    } cases[] = {
        {"", "ADS-B: STOP", true},
        {"--to-waypoint 4815N", "ADS-B: STOP", true},
        {"--from-waypoint 4820N", "ADS-B: GO", false},
        {"--from-waypoint 4830N --to-waypoint YYT", "ADS-B: GO", false},
        {"--allowed-outage 20", "ADS-B: STOP", true},
        {"--allowed-outage 25", "ADS-B: GO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome o = Adsb(c.options);
        ASSERT_EQ(o.status, 0) << o.err;
        // The line ends on both sides make this match a whole line, so a verdict with more text
        // after it fails.
        EXPECT_NE(o.out.find(std::string("\n") + c.verdict + "\n"), std::string::npos) << o.out;
        // This summary wording belongs to the part judged; the listing checked below uses a
        // shorter wording and is there in all the cases.
        EXPECT_EQ(o.out.find("NIC below 7: longest 20 min 48 s from 2026-08-17T13:17:47Z") !=
                      std::string::npos,
                  c.nicCounted)
            << o.out;
        // Every outage is listed whichever part counts.
        EXPECT_NE(o.out.find("NIC 20 min 48 s from 2026-08-17T13:17:47Z"), std::string::npos);
    }
    EXPECT_NE(Adsb("").out.find("Allowed outage: none (any outage is STOP)"), std::string::npos);
    EXPECT_NE(Adsb("--allowed-outage 2.5").out.find("Allowed outage: 2.5 min"), std::string::npos);
    // The whole sky: nothing below the bounds on this flight.
    const Outcome all = Run("adsb " + now + " --departure 2026-08-17T12:00:00Z");
    // Run is called without the exclusions here, so the GO comes from the full constellation and
    // not from a narrower part of the route.
    EXPECT_NE(all.out.find("\nADS-B: GO\n  NIC below 7: none\n  NACp below 8: none\n"),
              std::string::npos)
        << all.out;
}

// The deviations are said and their worst case reported; it is never better than the plan's.
TEST_F(AdsbCliTest, TheDeviationsCoveredAreSaidWithTheWorstCase) {
    const Outcome plain = Adsb("--json plain.json");
    // Five minutes each way in whole minutes is 11 departures; the planned track and 7 on each
    // side are 15 tracks, 7.5 / 7 = 1.07 NM apart; 11 x 15 = 165 cases.
    const Outcome wide = Adsb("--cross-track 7.5 --time-spread 5 --json wide.json");
    ASSERT_EQ(wide.status, 0) << wide.err;
    EXPECT_NE(wide.out.find("Covered: 11 departures, every minute within +-5 min of the planned "
                            "one x 15 tracks: the planned one and 7 each side up to 7.5 NM "
                            "(every 1.07 NM); 165 cases over the band, STOP in "),
              std::string::npos)
        << wide.out;
    EXPECT_NE(wide.out.find("Worst case: departure 2026-08-17T1"), std::string::npos);
    EXPECT_NE(plain.out.find("Covered: the planned departure on the planned track; 1 case over "
                             "the band"),
              std::string::npos)
        << plain.out;
    const Json p = Json::parse(ReadFileBytes("plain.json"));
    const Json w = Json::parse(ReadFileBytes("wide.json"));
    EXPECT_EQ(w["adsb"]["cases"].size(), 165u);
    EXPECT_EQ(w["inputs"]["adsb"]["crossTrackNm"], 7.5);
    EXPECT_EQ(w["inputs"]["adsb"]["timeSpreadMin"], 5);
    // The planned case is one of the 165, so the longest outage over all of them cannot be shorter
    // than that of the plain run.
    EXPECT_GE(w["adsb"]["nic"]["longest"]["durationS"].get<int>(),
              p["adsb"]["nic"]["longest"]["durationS"].get<int>());
    // The planned case of the wide run is the plain run.
    EXPECT_EQ(w["adsb"]["cases"][0]["nicLongestS"], p["adsb"]["nic"]["longest"]["durationS"]);
    // Both options have a range, and the spread must be whole minutes; a value outside is a bad
    // command line, status 2.
    for (const char* bad : {"--cross-track 60", "--cross-track -1", "--time-spread 2.5",
                            "--time-spread 61"})
        EXPECT_EQ(Adsb(bad).status, 2) << bad;
}

TEST_F(AdsbCliTest, JsonAndCsvHoldTheOutagesTheReportLists) {
    const Outcome o = Adsb("--from-waypoint 4820N --json adsb.json --csv adsb.csv");
    ASSERT_EQ(o.status, 0) << o.err;
    const Json json = Json::parse(ReadFileBytes("adsb.json"));
    EXPECT_EQ(json["inputs"]["adsb"]["fromWaypoint"], "4820N");
    EXPECT_EQ(json["inputs"]["adsb"]["toWaypoint"], "YYT");
    EXPECT_EQ(json["inputs"]["adsb"]["allowedOutageMin"], 0.0);
    EXPECT_EQ(json["adsb"]["go"], true);
    // With nothing counted after 4820N the longest outage is null, while the list below still
    // holds the outages that came earlier.
    EXPECT_TRUE(json["adsb"]["nic"]["longest"].is_null());
    const Json& outages = json["adsb"]["outages"];
    ASSERT_FALSE(outages.empty());
    const std::vector<std::string> rows = Lines(ReadFileBytes("adsb.csv"));
    ASSERT_EQ(rows.size(), outages.size() + 1);
    EXPECT_EQ(rows[0], "kind,start_utc,end_utc,seconds,lat_deg,lon_deg,ground_speed_kt,lowest,counted");
    size_t listed = 0;
    for (size_t i = 0; i < outages.size(); ++i) {
        const Json& e = outages[i];
        EXPECT_EQ(e["counted"], false);  // all before 4820N
        // A prefix test on kind, start, end and seconds; the later columns are not compared. Row 0
        // is the header, so outage i stands in row i + 1.
        EXPECT_EQ(rows[i + 1].rfind(e["kind"].get<std::string>() + "," +
                                        e["startUtc"].get<std::string>() + "," +
                                        e["endUtc"].get<std::string>() + "," +
                                        std::to_string(e["durationS"].get<int>()) + ",",
                                    0),
                  0u)
            << rows[i + 1];
        // Counts the outages whose start time also appears in the text report; the total must
        // equal the number in the JSON.
        listed += o.out.find(e["startUtc"].get<std::string>()) != std::string::npos;
    }
    EXPECT_EQ(listed, outages.size());
    // To standard output, in place of the report; each kind in the shape of predict's outages.
    const Outcome toStdout = Adsb("--json -");
    ASSERT_EQ(toStdout.status, 0);
    const Json whole = Json::parse(toStdout.out);
    EXPECT_EQ(whole["adsb"]["go"], false);
    const Json predicted = Json::parse(
        Run("predict " + now + " --departure 2026-08-17T12:00:00Z --json -").out);
    // Takes the keys from predict's own result, so a key added there and not to the ADS-B result
    // fails here.
    for (const auto& [key, value] : predicted["results"]["fde"].items())
        EXPECT_TRUE(whole["adsb"]["nic"].contains(key)) << key;
    EXPECT_EQ(whole["adsb"]["nic"]["available"], false);
    EXPECT_EQ(whole["adsb"]["nic"]["startUtc"], "2026-08-17T13:17:47Z");
    EXPECT_EQ(whole["adsb"]["nic"]["lowest"], 6);
    EXPECT_EQ(whole["adsb"]["nacp"]["available"], true);
}

TEST_F(AdsbCliTest, RefusesWhatItCannotAnswer) {
    // Status 2 is for options that cannot be used, with the waypoint list of the route in the
    // message; status 5 is for an output file that cannot be written, and the last case expects
    // that nothing was written.
    struct Case {
        const char* options;
        int status;
        const char* message;
    } cases[] = {
        {"--from-waypoint NOWHERE", 2,
         "--from-waypoint: the route has no waypoint \"NOWHERE\" (it has EGLL LND ETIKI 4815N "
         "4820N 4830N 4940N 4850N YYT)"},
        {"--from-waypoint 4850N --to-waypoint 4815N", 2,
         "--from-waypoint 4850N comes after --to-waypoint 4815N on the route"},
        {"--allowed-outage -1", 2, "--allowed-outage"},
        {"--allowed-outage soon", 2, "--allowed-outage"},
        {"--json /no/such/folder/a.json", 5, "no output was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome o = Adsb(c.options);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
}

// The prediction is for a source that assumes SA: a profile that says its source is SA-aware,
// or not a source at all, is refused with the reason; unstated, the output says what it took.
TEST_F(AdsbCliTest, ThePositionSourceDecidesWhetherThereIsAPrediction) {
    std::filesystem::create_directories("config");
    WriteFileBytes("config/profiles.json",
                   R"({"profiles": [{"name": "old box", "adsb": "sa-on", "baro": false},
                                    {"name": "new box", "adsb": "SA-aware"},
                                    {"name": "no adsb", "adsb": "none"}]})");
    // The program started by Run inherits this variable and reads its profiles from the folder. It
    // is unset at the end, since it would otherwise last into the tests that follow in this
    // process.
    setenv("ORVANE_CONFIG_DIR", "config", 1);
    // The profiles spell the value as "SA-aware" and "sa-on", so letter case must not matter. The
    // sixth case shows that --source outranks the profile: the same receiver is refused without
    // it.
    struct Case {
        const char* options;
        int status;
        const char* said;  // on standard output when 0, else standard error
    } cases[] = {
        {"", 0, "Position source: not stated by the receiver profile; taken as one that assumes SA"},
        {"--profile 'old box'", 0, "Position source: assumes SA (the receiver profile)"},
        {"--source sa-on", 0, "Position source: assumes SA (--source)"},
        {"--profile 'new box'", 2,
         "ADS-B cannot be predicted: the receiver \"new box\" is an SA-aware ADS-B position "
         "source: it needs no prediction"},
        {"--profile 'no adsb'", 2, "is not an ADS-B position source"},
        {"--profile 'new box' --source sa-on", 0, "Position source: assumes SA (--source)"},
        {"--source sa-aware", 2, "is an SA-aware ADS-B position source"},
        {"--source maybe", 2, "--source: \"maybe\" is none of sa-on, sa-aware, none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome o = Adsb(c.options);
        EXPECT_EQ(o.status, c.status) << o.err;
        // A refusal is looked for on standard error and an answer on standard output, so the
        // status also decides which stream must hold the text.
        EXPECT_NE((c.status == 0 ? o.out : o.err).find(c.said), std::string::npos)
            << o.out << o.err;
    }
    // The profile's aiding is taken: without barometric aiding the sky gives less.
    EXPECT_NE(Adsb("--profile 'old box'").out.find("no barometric aiding, range sigma 33.3 m, FDE, "
                                                   "ADS-B source sa-on"),
              std::string::npos);
    unsetenv("ORVANE_CONFIG_DIR");
}

// airport --adsb: the gaps are the minutes where the point check, asked directly at the place
// and its height, gives NIC below 7 or NACp below 8.
TEST_F(AdsbCliTest, AirportGapsAreThePointChecksOfEveryMinute) {
    const Outcome o = Run("airport " + now +
                          " --at 48.0N,15.0W --from 2026-08-17T12:00:00Z --to 2026-08-17T16:00:00Z"
                          " --exclude 3,7 --no-baro --adsb --json place.json --csv place.csv");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("every 1 min: ADS-B Out NIC 7 and NACp 8 for a source that assumes SA"),
              std::string::npos)
        << o.out;
    const Json document = Json::parse(ReadFileBytes("place.json"));
    EXPECT_EQ(document["inputs"]["function"], "ADS-B");
    const Json& intervals = document["intervals"];
    ASSERT_FALSE(intervals.empty()) << o.out;
    EXPECT_EQ(Lines(ReadFileBytes("place.csv")).front(),
              "start_utc,end_utc,minutes,fewest_satellites,to_last_check,lowest_nic,lowest_nacp");

    // The direct check needs the same sky as the command: the same almanac, PRN 3 and 7 marked
    // before the engine takes its entries from the table, week 384, and no barometric aiding as
    // with --no-baro.
    ASSERT_EQ(
        LoadAlmanac(TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")),
        1);
    for (int prn : {3, 7})
        g_almanac[prn].health = kHealthDeselected;
    auto engine = std::make_unique<EngineState>();
    SetEngineWeek(*engine, 384);
    LoadHealthyEntries(*engine, g_almanac);
    ReceiverSettings noBaro;
    noBaro.baro = false;
    const GeoPosition place{48.0 * M_PI / 180.0, -15.0 * M_PI / 180.0};
    // Times in this fixed ISO form sort as text in time order, so strings are compared directly. A
    // gap holds its start but not its end, except when it runs to the last check, where the end is
    // a failing sample itself.
    const auto inGap = [&](const std::string& at) {
        for (const Json& gap : intervals) {
            const std::string start = gap["startUtc"], end = gap["endUtc"];
            if (at >= start && (at < end || (gap["toLastSample"] && at == end)))
                return true;
        }
        return false;
    };
    int failing = 0;
    // 12:00 to 16:00 with both ends is 241 checks; minute 61, for example, becomes 13:01.
    for (int minute = 0; minute <= 240; ++minute) {
        const TimeOfDay t{uint8_t(12 + minute / 60), uint8_t(minute % 60), 0};
        char at[32];
        std::snprintf(at, sizeof at, "2026-08-17T%02d:%02d:00Z", t.hour, t.minute);
        SCOPED_TRACE(at);
        // NaN stands for a field elevation that is not known, as for the bare position given to
        // the command.
        const AdsbQuality q = AdsbQualityAtPoint(*engine, place, PlaceAltitudeM(std::nan("")),
                                                 CalendarDate{8, 17, 2026}, t, noBaro);
        const bool fails = !AdsbMeetsRule(q);
        EXPECT_EQ(fails, inGap(at));
        failing += fails;
    }
    // With no failing minute the comparison above would hold for an empty list of gaps as well.
    EXPECT_GT(failing, 0);
    // A source that needs no prediction is refused here too, with the reason.
    std::filesystem::create_directories("config");
    WriteFileBytes("config/profiles.json",
                   R"({"profiles": [{"name": "new box", "adsb": "sa-aware"}]})");
    setenv("ORVANE_CONFIG_DIR", "config", 1);
    const Outcome refused = Run("airport " + now + " --at 48.0N,15.0W --from 2026-08-17T12:00:00Z "
                                "--to 2026-08-17T13:00:00Z --adsb --profile 'new box'");
    unsetenv("ORVANE_CONFIG_DIR");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("is an SA-aware ADS-B position source"), std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace orvane
