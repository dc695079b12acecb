// Interference areas end to end on the real route and almanac: typed, read from GeoJSON and
// from NOTAM text into the ledger, crossed at the cruise level, and counted as outages only
// when asked.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "cli_fixture.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// A circle of 60 NM on the track between 20W and 30W (at 48N), in force all afternoon.
constexpr char kOnTrack[] =
    "--area \"4800N02500W 60NM FL300-UNL 2026-08-17T12:00:00Z/2026-08-17T18:00:00Z\"";

// Fixture for runs of the predict and scan commands. Areas kept in the ledger outlast a single
// command, so within one test the order of the runs matters.
class InterferenceCliTest : public CliTest {
protected:
    void SetUp() override { UseRealFiles(); }
    // Departure is fixed at 12:00Z, the moment the area in kOnTrack comes into force, and `more`
    // is appended unchanged, so an area has to bring its own quotes to stay one argument.
    Outcome Predict(const std::string& more) {
        return Run("predict " + now + " --departure 2026-08-17T12:00:00Z " + more);
    }
    // The last argument turns exceptions off: output that isn't JSON yields a discarded value, so
    // callers check the exit status before reading fields.
    static Json Parse(const Outcome& o) { return Json::parse(o.out, nullptr, false); }
};

// Three runs that differ only in the area and the counting flag, so any difference between their
// results comes from that one change.
TEST_F(InterferenceCliTest, StaysAreReportedBesideTheVerdictsUnlessTheyAreCounted) {
    const Outcome plain = Predict("--json -");
    const Outcome beside = Predict(std::string(kOnTrack) + " --json -");
    const Outcome counted = Predict(std::string(kOnTrack) + " --interference-counts --json -");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(beside.status, 0) << beside.err;
    ASSERT_EQ(counted.status, 0) << counted.err;
    const Json p = Parse(plain), b = Parse(beside), c = Parse(counted);

    // Reported beside: the verdicts are those of the run without the area.
    EXPECT_EQ(b["results"]["fde"], p["results"]["fde"]);
    EXPECT_EQ(b["results"]["gps"], p["results"]["gps"]);
    const Json& stays = b["results"]["interference"]["stays"];
    ASSERT_EQ(stays.size(), 11u);  // every pass of the band crosses it
    const Json& longest = b["results"]["interference"]["longest"];
    EXPECT_EQ(longest["speedKt"], 350.0);  // the slowest pass stays longest
    // The bounds follow from geometry: a track through the centre of a 60 NM circle covers 120 NM,
    // which at 350 kt takes about 20.6 minutes, or some 1234 s.
    const int64_t seconds = longest["seconds"].get<int64_t>();
    EXPECT_GT(seconds, 19 * 60);
    EXPECT_LT(seconds, 22 * 60);
    // Minutes are rounded up in the sentence: 1234 s gives (1234 + 59) / 60 = 21 min.
    EXPECT_EQ(b["results"]["interference"]["verdict"],
              "GNSS interference: the route crosses 1 announced area, longest " +
                  std::to_string((seconds + 59) / 60) + " min (area 1)");
    EXPECT_EQ(b["results"]["interference"]["cruiseLevel"], "FL350");
    EXPECT_TRUE(b["results"]["interference"]["cruiseLevelDefault"].get<bool>());

    // Counted: FDE and GPS are out for the whole stay, from its entry, at its speed.
    ASSERT_TRUE(p["results"]["fde"]["available"].get<bool>());
    // The run without the area had FDE available, asserted just above, so this outage can only
    // come from the counted stay.
    EXPECT_FALSE(c["results"]["fde"]["available"].get<bool>());
    EXPECT_FALSE(c["results"]["gps"]["available"].get<bool>());
    // Whole minutes of the stay, raised to the next multiple of 5: 1234 s is 20 min and stays 20,
    // while 1280 s is 21 min and becomes 25.
    EXPECT_EQ(c["results"]["fde"]["durationMin"], double((seconds / 60) / 5 * 5 + (seconds / 60 % 5 ? 5 : 0)));
    EXPECT_EQ(c["results"]["fde"]["groundSpeedKt"], 350.0);
    EXPECT_EQ(c["results"]["fde"]["startUtc"], longest["enterUtc"]);
}

// The area reaches from FL300 upwards, so FL350 and FL310 lie inside it and FL290 passes beneath.
// 29000ft must be read as the same level as FL290.
TEST_F(InterferenceCliTest, TheCruiseLevelDecidesWhetherAnAreaIsEntered) {
    const struct {
        const char* level;
        bool crossed;
        const char* said;
    } cases[] = {
        {"", true, "Tested at FL350 (the default; --level sets it)"},
        {"--level FL310", true, "Tested at FL310 (--level)"},
        {"--level FL290", false, "Tested at FL290 (--level)"},
        {"--level 29000ft", false, "Tested at FL290 (--level)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const Outcome o = Predict(std::string(kOnTrack) + " " + c.level);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find(c.said), std::string::npos) << o.out;
        // Compared as a boolean, so the cases below the area also prove that the crossing sentence
        // is absent.
        EXPECT_EQ(o.out.find("the route crosses 1 announced area") != std::string::npos,
                  c.crossed)
            << o.out;
    }
    // Outside its time: nothing.
    const Outcome later = Predict(
        "--area \"4800N02500W 60NM FL300-UNL 2026-08-17T18:00:00Z/2026-08-17T20:00:00Z\"");
    // The area only begins at 18:00Z, six hours after departure. It still counts as known, which
    // tells an area missed in time from one that was never read.
    EXPECT_NE(later.out.find("crosses none of the announced areas (1 known)"), std::string::npos)
        << later.out;
}

// The steps build on each other: the ledger is filled by two imports, read by predictions that
// name no area, and emptied again by the removal.
TEST_F(InterferenceCliTest, NotamsAndGeoJsonAreasAreKeptInTheLedgerAndRemoved) {
    // One text holding an ICAO GNSS NOTAM over the track and a satellite NOTAM.
    WriteFileBytes("notams.txt",
                   "(A2001/26 NOTAMN Q) EGGX/QGAXX/IV/NBO/E/000/999/4800N02500W060 A) EGGX "
                   "B) 2608171200 C) 2608171800 E) GNSS JAMMING EXERCISE. GNSS MAY BE "
                   "UNRELIABLE.)\n"
                   "(A2002/26 NOTAMN A) KNMH B) 2608170000 C) 2608172359 E) GPS PRN 30 U/S)\n");
    // A single import sorts the two notices: the satellite one becomes an outage window, the
    // jamming one an interference area.
    const Outcome imported = Run("outages import " + now + " notams.txt");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("1 window in force, 0 cancelled; 1 interference area, 0 cancelled"),
              std::string::npos)
        << imported.out;
    // Centre and radius come from the end of the Q line, 4800N02500W060, and its limits 000/999
    // are shown as SFC to UNL.
    const Outcome listed = Run("outages list " + now);
    EXPECT_NE(listed.out.find("interference area A2001/26: circle of 60 NM around 48.000N "
                              "25.000W, SFC to UNL"),
              std::string::npos)
        << listed.out;
    // No area is given here, so the crossing can only come from the ledger.
    const Outcome predicted = Predict("");
    EXPECT_NE(predicted.out.find("the route crosses 1 announced area"), std::string::npos)
        << predicted.out;

    // A GeoJSON file of areas, for one run and into the ledger.
    WriteFileBytes("areas.geojson",
                   R"({"type": "Feature", "properties": {"name": "exercise", "from":
                   "2026-08-17T00:00:00Z", "to": "2026-08-18T00:00:00Z", "lower": "SFC",
                   "upper": "UNL"}, "geometry": {"type": "Polygon", "coordinates":
                   [[[-41, 48], [-39, 48], [-39, 50], [-41, 50], [-41, 48]]]}})");
    // The polygon around 40W joins the circle from the ledger, which makes two areas for this run.
    const Outcome withFile = Predict("--areas areas.geojson");
    EXPECT_NE(withFile.out.find("the route crosses 2 announced areas"), std::string::npos)
        << withFile.out;
    // Once imported, the same polygon is found without --areas, so the count stays at two.
    ASSERT_EQ(Run("outages import " + now + " areas.geojson").status, 0);
    EXPECT_NE(Predict("").out.find("the route crosses 2 announced areas"), std::string::npos);

    // Removal takes a NOTAM number and a GeoJSON feature name alike, in one command.
    const Outcome removed = Run("outages remove " + now + " A2001/26 exercise");
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_NE(removed.out.find("A2001/26: 1 interference area removed"), std::string::npos)
        << removed.out;
    // With both areas gone the interference line disappears altogether, although the satellite
    // notice was not removed.
    EXPECT_EQ(Predict("").out.find("GNSS interference"), std::string::npos);
}

TEST_F(InterferenceCliTest, AreasThatCannotBeReadRefuseTheRun) {
    // The same circle and times as kOnTrack, with the levels left out. The message has to name
    // both the option and the missing part.
    const Outcome typed = Predict("--area \"4800N02500W 60NM 2026-08-17T12:00:00Z/2026-08-17T18:00:00Z\"");
    EXPECT_EQ(typed.status, 2);
    EXPECT_NE(typed.err.find("--area"), std::string::npos);
    EXPECT_NE(typed.err.find("no levels"), std::string::npos) << typed.err;

    // A feature whose geometry is empty. Unreadable file content exits with 4, whereas a bad
    // argument exits with 2, and the message gives the file and the feature's position.
    WriteFileBytes("broken.geojson", R"({"type": "Feature", "properties": {}, "geometry": {}})");
    const Outcome file = Predict("--areas broken.geojson");
    EXPECT_EQ(file.status, 4);
    EXPECT_NE(file.err.find("--areas broken.geojson: feature 1:"), std::string::npos) << file.err;

    // A level that is refused counts as a bad argument too.
    EXPECT_EQ(Predict("--level FL900").status, 2);
}

TEST_F(InterferenceCliTest, ACountedAreaMovesTheScansEarliestGo) {
    // Sixty minutes either side of 12:00Z in steps of 30 gives departures at 11:00, 11:30, 12:00,
    // 12:30 and 13:00. The trailing space lets further options be appended directly.
    const std::string scan = "scan " + now +
                             " --around 2026-08-17T12:00:00Z --window 60 --step 30m --json - ";
    const std::string area =
        "--area \"4800N02500W 60NM FL300-UNL 2026-08-17T13:00:00Z/2026-08-17T14:45:00Z\" ";
    // Both scans get the same area, and only the flag separates them.
    const Json beside = Json::parse(Run(scan + area).out);
    const Json counted = Json::parse(Run(scan + area + "--interference-counts").out);
    // Uncounted, the area does not hold back the requested time itself.
    EXPECT_EQ(beside["summary"]["earliestGoAtOrAfterUtc"], "2026-08-17T12:00:00Z");
    // Leaving at 12:00 or 12:30 meets the area in force; from 13:00 the flight reaches 25W after
    // it ends.
    EXPECT_EQ(counted["summary"]["earliestGoAtOrAfterUtc"], "2026-08-17T13:00:00Z");
    // Stays are listed per departure even when they don't count, beginning with the earliest
    // departure of the window.
    const Json& departures = beside["summary"]["interference"]["departures"];
    ASSERT_GE(departures.size(), 2u);
    EXPECT_EQ(departures[0]["departureUtc"], "2026-08-17T11:00:00Z");
}

}  // namespace
}  // namespace orvane
