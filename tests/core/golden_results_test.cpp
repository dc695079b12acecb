// Whole 24-hour departure windows and point-by-point traces on real almanacs and routes, kept as
// golden files: every verdict, duration, time, position, protection level and margin must stay
// exactly as recorded, bit for bit. Floats are written with 9 significant digits and doubles
// with 17, which read back as the same value, so a text difference is a bit difference.
//
// To record the files again (only when a change of results is intended and explained):
//   ORVANE_RECORD_GOLDEN=1 ./build/tests/core/core_tests --gtest_filter='Golden*'

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/planning.h"
#include "core/prediction.h"
#include "files/almanac_file.h"
#include "files/route_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// Owns the route and almanac that PredictionInputs only points to, so it must outlive every run
// made from it. The almanac is indexed by PRN directly, 1 to 32, which is why it has 33 slots.
struct GoldenCase {
    std::vector<RouteWaypoint> route;
    AlmanacEntry almanac[33];
    int32_t week = 0;
};

// A failed parse or read is reported through EXPECT, which does not stop the test, so the run goes
// on with whatever was loaded.
GoldenCase Load(const std::string& almanacFile, const std::string& routeFile) {
    GoldenCase c;
    const YumaParseResult parsed =
        ParseYumaAlmanac(testing::ReadFileBytes(testing::TestDataPath(almanacFile)));
    EXPECT_FALSE(parsed.corrupt) << DescribeParseError(parsed);
    // Mark every slot as having no record before copying, so that a PRN the file does not list is
    // told apart from one with real data.
    for (AlmanacEntry& e : c.almanac)
        e.health = kHealthNoRecord;
    for (const YumaRecord& r : parsed.records)
        c.almanac[r.prn] = r.entry;
    c.week = parsed.headerWeek;
    const RouteReadResult route = ReadRouteFile(testing::TestDataPath(routeFile));
    EXPECT_TRUE(route.ok) << route.error;
    for (const RouteRow& row : route.rows)
        c.route.push_back(row.waypoint);
    return c;
}

std::string F(float v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string D(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string When(const DateTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.GetYear(), t.GetMonth(),
                  t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    return text;
}

std::string Record(const OutageRecord& r) {
    return std::to_string(r.available) + " " + F(r.durationMin) + " " + F(r.latDeg) + " " +
           F(r.lonDeg) + " " + F(r.groundSpeedKt) + " " + When(r.start);
}

// A margin that was not formed is written as a single dash, which keeps its other fields out of
// the golden text.
std::string Margin(const ProtectionMargin& m) {
    if (!m.formed)
        return "-";
    return F(m.marginM) + " " + F(m.protectionLevelM) + " " + D(m.position.latRad) + " " +
           D(m.position.lonRad) + " " + When(m.when) + " " + std::to_string(m.satellitesUsed) +
           " " + F(m.passSpeedKt);
}

// One departure: the run's line, then one line per pass.
std::string DescribeRun(const DateTime& departure, const PredictionResults& r) {
    std::string text = When(departure) + " passes " + std::to_string(r.passes) + " tested " +
                       std::to_string(r.pointsTested) + " fde " + Record(r.fde) + " gps " +
                       Record(r.gps) + " margin " + Margin(r.margin) + " headroom " +
                       F(r.headroomMin) + " windows ";
    // Eight flags as one word: 10100000 means that the first and third outage windows were
    // applied.
    for (size_t i = 0; i < 8; ++i)
        text += r.outageApplied[i] ? '1' : '0';
    text += "\n";
    for (int32_t p = 0; p < r.passes; ++p) {
        const PassResult& c = r.pass[p];
        text += "  " + F(c.speedKt) + " fde " + Record(c.fde) + " gps " + Record(c.gps) +
                " margin " + Margin(c.margin) + "\n";
    }
    return text;
}

// Collects one text line per OnPoint call, in the order the engine reports the points. Predict
// reaches it through a plain pointer in RunHooks, so it must stay alive until the run returns.
class TraceRecorder : public PointObserver {
public:
    void OnPoint(const PointSample& s) override {
        m_text += F(s.speedMps) + " " + When(MakeDateTime(s.date, s.time)) + " " +
                  D(s.position.latRad) + " " + D(s.position.lonRad) + " " + std::to_string(s.fde) +
                  " " + std::to_string(s.gps) + " " + std::to_string(s.diagnostics.satellitesUsed) +
                  " " + F(s.diagnostics.worstProtectionLevelM) + " " +
                  F(s.diagnostics.horizontalDilutionTerm) + "\n";
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Points into the source tree, not the build directory, so recording overwrites the files that
// later runs compare with.
std::filesystem::path GoldenPath(const std::string& name) {
    return std::filesystem::path(ORVANE_SOURCE_DIR) / "tests" / "core" / "golden" / name;
}

// Compares with the golden file (or records it), naming the first line that differs.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path path = GoldenPath(name);
    // The variable only has to be set; its value is not looked at, so even 0 records. Nothing is
    // compared in this mode.
    if (std::getenv("ORVANE_RECORD_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        testing::WriteFileBytes(path, actual);
        return;
    }
    // ASSERT and FAIL leave only this function, so the calling loop still goes on to its remaining
    // cases.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string expected = testing::ReadFileBytes(path);
    if (expected == actual)
        return;
    std::istringstream e(expected), a(actual);
    std::string el, al;
    for (int line = 1;; ++line) {
        // Both texts advance on every round, even when one has ended, so lines stay paired and the
        // shorter text shows as <end>.
        const bool more = bool(std::getline(e, el)), moreActual = bool(std::getline(a, al));
        if (!more && !moreActual)
            break;
        if (!more || !moreActual || el != al) {
            FAIL() << name << " line " << line << "\n  golden: " << (more ? el : "<end>")
                   << "\n  now:    " << (moreActual ? al : "<end>");
        }
    }
}

// One 24-hour scan. The day must be written as YYYY-MM-DD, since it is read at fixed offsets, and
// excluded holds PRNs from 1 to 32.
struct ScanCase {
    const char* name;
    const char* almanac;
    const char* route;
    const char* day;  // UTC date of the 24 hours
    std::vector<int> excluded;
    std::vector<SatelliteOutage> outages;
    float speedKt;
    float maxOutageMin;
};

// Reads fixed columns: atoi stops at the first non-digit, so offsets 0, 5, 8, 11 and 14 of
// 2024-04-13T06:00 give 2024, 4, 13, 6 and 0. The text must reach the minutes, or the later
// offsets would run past its end.
uint32_t Seconds(const char* iso) {
    const DateTime t = DateTime(std::atoi(iso), std::atoi(iso + 5), std::atoi(iso + 8),
                                std::atoi(iso + 11), std::atoi(iso + 14), 0);
    return DateTimeToSeconds(DateOf(t), TimeOf(t));
}

const char* const kSpacelab = "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt";
const char* const kAstrolabe = "almanacs/yuma/astrolabe_almanac.yuma.week0261.txt";
const char* const kTrackG = "routes/nat_eggx_20251005_trackG_EGLL_YYT.txt";
const char* const kPacific = "routes/pacific_R465_SFO_HNL.txt";
const char* const kPolar = "routes/polar_B480_DEVID_AI.txt";
const char* const kNopac = "routes/nopac_R220_TED_NIPPI_cross180.txt";

// The cases differ in how much they take away: nothing, a list of excluded PRNs, or exclusions
// together with timed outages. PRN 22 in the Pacific case goes out at 20:00 with an open end. The
// first limit, 10.0 * 0.857142857142857, is about 8.57 minutes, or 10 NM at 70 kt.
std::vector<ScanCase> ScanCases() {
    return {
        {"scan_trackg_week384_all.txt",
         kSpacelab,
         kTrackG,
         "2026-08-17",
         {},
         {},
         450.0f,
         float(10.0 * 0.857142857142857)},
        {"scan_trackg_week384_thin.txt",
         kSpacelab,
         kTrackG,
         "2026-08-17",
         {1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19},
         {},
         480.0f,
         10.0f},
        {"scan_pacific_week261_window.txt",
         kAstrolabe,
         kPacific,
         "2024-04-13",
         {3, 6, 9, 12, 15, 18, 21},
         {{14, Seconds("2024-04-13T06:00"), Seconds("2024-04-13T18:00")},
          {22, Seconds("2024-04-13T20:00"), kOpenEndS}},
         460.0f,
         15.0f},
        {"scan_polar_week384_window.txt",
         kSpacelab,
         kPolar,
         "2026-08-17",
         {1, 2, 4, 5, 8, 10, 11, 14, 16, 17, 20, 23, 26, 29},
         {{3, Seconds("2026-08-17T03:00"), Seconds("2026-08-17T09:30")}},
         500.0f,
         5.0f},
    };
}

// The result borrows the route, almanac and outage arrays of both arguments, so neither may be a
// temporary that dies before the prediction. The departure is left for the caller to set.
PredictionInputs InputsOf(const GoldenCase& c, const ScanCase& s) {
    PredictionInputs in;
    in.waypoints = c.route.data();
    in.waypointCount = int32_t(c.route.size());
    in.almanac = c.almanac;
    // PRN n takes bit n - 1, so PRN 3 sets the value 4 and PRN 32 the top bit, which needs the
    // unsigned 1u. A PRN outside 1 to 32 would make the shift undefined.
    for (int prn : s.excluded)
        in.excludedPrns |= 1u << (prn - 1);
    in.plannedSpeedKt = s.speedKt;
    in.maxAllowedOutageMin = s.maxOutageMin;
    in.gpsWeek = c.week;
    in.outages = s.outages.data();
    in.outageCount = int32_t(s.outages.size());
    return in;
}

TEST(GoldenResults, TwentyFourHourWindowsStayBitForBit) {
    for (const ScanCase& s : ScanCases()) {
        SCOPED_TRACE(s.name);
        const GoldenCase c = Load(s.almanac, s.route);
        DepartureWindow window;
        window.from =
            DateTime(std::atoi(s.day), std::atoi(s.day + 5), std::atoi(s.day + 8), 0, 0, 0);
        window.to =
            DateTime(std::atoi(s.day), std::atoi(s.day + 5), std::atoi(s.day + 8), 23, 55, 0);
        // Both ends count: 00:00 to 23:55 is 86100 s, or 287 steps of 300 s, which makes 288
        // departures.
        window.stepS = 300;
        const WindowScan scan = ScanDepartureWindow(InputsOf(c, s), window, window.from, 0);
        // Stops the whole test on a wrong count, since the golden text has one block per departure
        // and departures[i] is paired with runs[i].
        ASSERT_EQ(scan.departures.size(), 288u);
        std::string text;
        for (size_t i = 0; i < scan.departures.size(); ++i)
            text += DescribeRun(scan.departures[i], scan.runs[i]);
        ExpectGolden(s.name, text);
    }
}

TEST(GoldenResults, PointTracesStayBitForBit) {
    struct TraceCase {
        const char* name;
        const char* almanac;
        const char* route;
        DateTime departure;
        std::vector<int> excluded;
        float speedKt;
    };
    // The second case excludes 24 PRNs, leaving at most eight (3, 6, 9 and so on to 24), and
    // departs at 23:10, so a flight of over 50 minutes runs into the next UTC day.
    const std::vector<TraceCase> cases = {
        {"trace_trackg_week384_thin.txt",
         kSpacelab,
         kTrackG,
         DateTime(2026, 8, 17, 12, 0, 0),
         {1, 2, 4, 5, 7, 8, 10, 11, 14, 16},
         480.0f},
        {"trace_nopac_week261.txt",
         kAstrolabe,
         kNopac,
         DateTime(2024, 4, 13, 23, 10, 0),
         {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32},
         440.0f},
    };
    for (const TraceCase& t : cases) {
        SCOPED_TRACE(t.name);
        const GoldenCase c = Load(t.almanac, t.route);
        // The day stays blank because InputsOf does not read it; the departure is set on the
        // inputs directly.
        ScanCase s{t.name, t.almanac, t.route, "", t.excluded, {}, t.speedKt, 10.0f};
        PredictionInputs in = InputsOf(c, s);
        in.departure = t.departure;
        // A new engine state for each trace, so nothing carries over from the case before.
        auto engine = std::make_unique<EngineState>();
        TraceRecorder recorder;
        RunHooks hooks;
        hooks.observer = &recorder;
        const PredictionResults r = Predict(in, *engine, hooks);
        // The run summary comes first, then the points, so a changed verdict is reported before
        // the point lines that led to it.
        ExpectGolden(t.name, DescribeRun(t.departure, r) + recorder.text());
    }
}

}  // namespace
}  // namespace orvane
