// The prediction as a plain function and the planning runs built on it, on real almanacs and
// routes.

#include "core/planning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "files/almanac_file.h"
#include "files/route_file.h"
#include "geometry/almanac_engine.h"
#include "support/scripted_source.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// A real route and almanac held by the test, not by the process's flight data.
struct RealCase {
    // InputsFor hands out pointers into this vector and the table below, so a RealCase must stay
    // alive, and its route must not grow, while inputs made from it are in use.
    std::vector<RouteWaypoint> route;
    // Indexed by PRN, 1 to 32, which is why there are 33 slots; slot 0 belongs to no satellite.
    AlmanacEntry almanac[33];
    int32_t week = 0;
};

// The checks here are EXPECT and not ASSERT, because ASSERT can only be used in a function
// returning void. A bad file is therefore reported, but the test goes on with whatever was loaded.
RealCase LoadCase(const std::string& almanacFile, const std::string& routeFile) {
    RealCase c;
    const std::string text = testing::ReadFileBytes(testing::TestDataPath(almanacFile));
    const YumaParseResult parsed = ParseYumaAlmanac(text);
    EXPECT_FALSE(parsed.corrupt) << DescribeParseError(parsed);
    // Every slot is first marked as having no record, then the parsed records overwrite their own.
    // A satellite absent from the file thus keeps the mark and not an uninitialised health value.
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

// Copies no arrays: the result points into c, which must outlive it. In excluded, bit prn - 1
// leaves that satellite out. The default of 450 kt is the planned speed around which the passes
// are spread, not the speed of one single pass.
PredictionInputs InputsFor(const RealCase& c, DateTime departure, uint32_t excluded,
                           float speedKt = 450.0f, float maxOutageMin = 10.0f) {
    PredictionInputs in;
    in.waypoints = c.route.data();
    in.waypointCount = int32_t(c.route.size());
    in.almanac = c.almanac;
    in.excludedPrns = excluded;
    in.departure = departure;
    in.plannedSpeedKt = speedKt;
    in.maxAllowedOutageMin = maxOutageMin;
    in.gpsWeek = c.week;
    return in;
}

// Every third satellite kept: a sky thin enough for outages on most routes.
constexpr uint32_t kThinSky = ~((1u << 2) | (1u << 5) | (1u << 8) | (1u << 11) | (1u << 14) |
                                (1u << 17) | (1u << 20) | (1u << 23) | (1u << 26) | (1u << 29));

// Floats are compared exactly, with no tolerance: the two sides are meant to come from the same
// arithmetic, so a difference in the last bit counts as a failure. A NaN on either side fails too,
// since it equals nothing.
void ExpectSameRecord(const OutageRecord& a, const OutageRecord& b) {
    EXPECT_EQ(a.available, b.available);
    EXPECT_EQ(a.durationMin, b.durationMin);
    EXPECT_EQ(a.groundSpeedKt, b.groundSpeedKt);
    EXPECT_EQ(a.latDeg, b.latDeg);
    EXPECT_EQ(a.lonDeg, b.lonDeg);
    EXPECT_EQ(a.start, b.start);
}

// The pass counts are asserted first because they bound the loop over both arrays. A failed ASSERT
// leaves only this helper, so the calling test continues with its next comparison.
void ExpectSameRun(const PredictionResults& a, const PredictionResults& b) {
    ASSERT_EQ(a.passes, b.passes);
    ExpectSameRecord(a.fde, b.fde);
    ExpectSameRecord(a.gps, b.gps);
    for (int32_t p = 0; p < a.passes; ++p) {
        EXPECT_EQ(a.pass[p].speedKt, b.pass[p].speedKt);
        ExpectSameRecord(a.pass[p].fde, b.pass[p].fde);
        EXPECT_EQ(a.pass[p].margin.marginM, b.pass[p].margin.marginM);
    }
    EXPECT_EQ(a.margin.formed, b.margin.formed);
    EXPECT_EQ(a.margin.marginM, b.margin.marginM);
    EXPECT_EQ(a.margin.when, b.margin.when);
}

// The run as first written: every outage offered straight to the run's maxima, which carry
// over from pass to pass.
OutageRecord ReferenceRun(const PredictionInputs& in, EngineState& engine, OutageRecord* gps) {
    // A fixed array, so waypointCount must not exceed kRouteCapacity.
    GeoPosition route[kRouteCapacity];
    for (int32_t i = 0; i < in.waypointCount; ++i) {
        // Both operands are widened to double before the division, so the quotient is not rounded
        // to float. The comparison with Predict is exact, so the rounding here matters.
        route[i] = GeoPosition{double(in.waypoints[i].latDeg) / double(kDegreesPerRadianF),
                               double(in.waypoints[i].lonDeg) / double(kDegreesPerRadianF)};
    }
    AlmanacEntry table[33];
    for (int prn = 0; prn <= 32; ++prn) {
        // The exclusions go into a local copy of the almanac. The caller's table is read again by
        // Predict for the same case and must not keep the deselected marks.
        table[prn] = in.almanac[prn];
        if (prn > 0 && ((in.excludedPrns >> (prn - 1)) & 1u))
            table[prn].health = kHealthDeselected;
    }
    // The engine is reused for every run of the table, so each run sets its own week and loads its
    // own entries before any answer is asked for.
    SetEngineWeek(engine, in.gpsWeek);
    LoadHealthyEntries(engine, table);
    EngineAvailability answers(engine);
    // Both spans start at zero length and are given a date once, outside the pass loop. Setting
    // them again inside it would lose what an earlier pass had found.
    OutageSpan fdeMax{}, gpsMax{};
    for (OutageSpan* s : {&fdeMax, &gpsMax}) {
        s->startDate = s->endDate = CalendarDate{1, 1, 1900};
    }
    const SpeedBand band = SpeedBandFor(in.plannedSpeedKt);
    for (int32_t pass = 0; pass < band.expectedPasses; ++pass) {
        // The product is formed in double and rounded to float once, at the end. Multiplying in
        // float could change the last bit of the speed and with it the exact comparisons.
        const float mps = float(double(PassSpeedKt(band, pass)) * double(kKnotsToMps));
        TraverseRoute(answers, route, in.waypointCount, TimeOf(in.departure), DateOf(in.departure),
                      kAircraftAltitudeM, mps, ReceiverSettings(), &fdeMax, &gpsMax);
    }
    *gps = MakeOutageRecord(gpsMax, in.maxAllowedOutageMin);
    return MakeOutageRecord(fdeMax, in.maxAllowedOutageMin);
}

// Three almanacs, five routes and two sets of excluded satellites make 30 comparisons between
// Predict and ReferenceRun.
TEST(Predict, EqualsTheRunWithCarriedMaximaOnRealAlmanacsAndRoutes) {
    const char* almanacs[] = {"almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                              "almanacs/yuma/processyuma_current.week0132.alm",
                              "almanacs/yuma-extra/orekit_current.week0862.crlf.alm"};
    const char* routes[] = {"routes/nat_eggx_20251005_trackG_EGLL_YYT.txt",
                            "routes/pacific_R465_SFO_HNL.txt",
                            "routes/nopac_R220_TED_NIPPI_cross180.txt",
                            "routes/polar_B480_DEVID_AI.txt", "routes/short_HNL_MAGGI_2wpt.txt"};
    // The two calculations have an engine each, so state left behind by one cannot make the other
    // agree with it.
    auto engine = std::make_unique<EngineState>();
    auto reference = std::make_unique<EngineState>();
    int outages = 0;
    for (const char* almanac : almanacs) {
        for (const char* route : routes) {
            SCOPED_TRACE(std::string(almanac) + " " + route);
            const RealCase c = LoadCase(almanac, route);
            // Zero keeps every satellite the almanac offers. kThinSky has the bits of PRNs 3, 6, 9
            // and so on to 30 clear, so at most ten satellites remain.
            for (uint32_t excluded : {0u, kThinSky}) {
                // A departure inside the almanac's own week.
                const DateTime departure = c.week == 132   ? DateTime(2021, 10, 18, 6, 30, 0)
                                           : c.week == 862 ? DateTime(2016, 3, 2, 6, 30, 0)
                                                           : DateTime(2026, 8, 17, 6, 30, 0);
                const PredictionInputs atWeek = InputsFor(c, departure, excluded);
                OutageRecord gps;
                const OutageRecord fde = ReferenceRun(atWeek, *reference, &gps);
                const PredictionResults r = Predict(atWeek, *engine);
                ExpectSameRecord(r.fde, fde);
                ExpectSameRecord(r.gps, gps);
                outages += fde.durationMin > 0.0f;
            }
        }
    }
    // Without this, 30 runs free of outages would pass by comparing empty records. At least six
    // must have an FDE outage of some length.
    EXPECT_GT(outages, 5) << "the table should hold runs with outages";
}

// The same case is run twice, once through explicit inputs and once through the process's flight
// data, and the answers must match both in g_flight and in the run object.
TEST(Predict, TheGlobalRunIsAThinAdapter) {
    const RealCase c = LoadCase("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                                "routes/nat_eggx_20251005_trackG_EGLL_YYT.txt");
    const PredictionInputs in = InputsFor(c, DateTime(2026, 8, 17, 12, 0, 0), kThinSky, 480.0f);
    auto engine = std::make_unique<EngineState>();
    const PredictionResults direct = Predict(in, *engine);

    g_waypointCount = in.waypointCount;
    std::copy(c.route.begin(), c.route.end(), g_waypoints);
    for (int prn = 0; prn <= 32; ++prn) {
        // The flight data carries exclusions as a deselected health and not as a mask, so each bit
        // of kThinSky is turned into that mark. The entry is copied first, because the copy would
        // overwrite it.
        g_almanac[prn] = c.almanac[prn];
        if (prn > 0 && ((kThinSky >> (prn - 1)) & 1u))
            g_almanac[prn].health = kHealthDeselected;
    }
    g_flight.departure = in.departure;
    g_flight.groundSpeedKt = 480.0f;
    g_flight.maxAllowedOutageMin = 10.0f;
    g_gpsWeek = c.week;
    auto run = std::make_unique<PredictionRun>();
    RunPrediction(*run);
    ExpectSameRecord(g_flight.fde, direct.fde);
    ExpectSameRecord(g_flight.gps, direct.gps);
    ExpectSameRun(run->results, direct);
}

TEST(Predict, PerPassResultsAndMargins) {
    const RealCase c = LoadCase("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                                "routes/nat_eggx_20251005_trackG_EGLL_YYT.txt");
    auto engine = std::make_unique<EngineState>();
    const PredictionResults r =
        Predict(InputsFor(c, DateTime(2026, 8, 17, 12, 0, 0), kThinSky), *engine);
    // Planned at 450 kt the band runs from 350 to 550 kt in steps of 20, both ends included: 200 /
    // 20 + 1 = 11 passes. Pass 5 is the planned speed itself.
    ASSERT_EQ(r.passes, 11);
    float longest = 0.0f;
    for (int p = 0; p < r.passes; ++p) {
        EXPECT_EQ(r.pass[p].speedKt, 350.0f + 20.0f * float(p));
        longest = std::max(longest, r.pass[p].fde.durationMin);
        ASSERT_TRUE(r.pass[p].margin.formed);
        // The run's margin is the smallest of its passes, so no pass may lie below it.
        EXPECT_GE(r.pass[p].margin.marginM, r.margin.marginM);
    }
    EXPECT_EQ(r.fde.durationMin, longest);
    // Headroom is the limit less the longest outage: an outage of 4 minutes leaves 6, and one of
    // 12 would give -2.
    EXPECT_EQ(r.headroomMin, 10.0f - r.fde.durationMin);
    // The smallest margin is where the worst protection level was: limit minus that level.
    EXPECT_FLOAT_EQ(r.margin.marginM, 7408.0f - r.margin.protectionLevelM);
    EXPECT_GT(r.margin.satellitesUsed, 0);

    // An explicit list of speeds in place of the band.
    const float speeds[] = {300.0f, 600.0f};
    // The planned speed is still 450 kt here, so two passes instead of eleven show that the list
    // replaces the band. The inputs hold only a pointer to the array, which must live until
    // Predict returns.
    PredictionInputs listed = InputsFor(c, DateTime(2026, 8, 17, 12, 0, 0), kThinSky);
    listed.passSpeedsKt = speeds;
    listed.passSpeedCount = 2;
    const PredictionResults two = Predict(listed, *engine);
    ASSERT_EQ(two.passes, 2);
    EXPECT_EQ(two.pass[1].speedKt, 600.0f);
}

// The pass a run's longest outage is found in, by index: its speed as the outage records it
// (converted to m/s and back) need not be the pass's to the last bit.
TEST(Predict, TheLongestOutagesPassIsFoundByIndex) {
    const RealCase c = LoadCase("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                                "routes/nat_eggx_20251005_trackG_EGLL_YYT.txt");
    auto engine = std::make_unique<EngineState>();
    // speedDiffers is only written to the test report. Whether a converted speed differs in its
    // last bit is not a requirement, so no check rests on it.
    int withOutage = 0, speedDiffers = 0;
    for (int hour = 8; hour < 20; ++hour) {
        const PredictionResults r =
            Predict(InputsFor(c, DateTime(2026, 8, 17, hour, 0, 0), kThinSky), *engine);
        // The 450 kt passed in decides the answer when the run has no outage: the pass flown at
        // that speed is then expected, as the else branch checks.
        const int32_t p = LongestFdeOutagePass(r, 450.0f);
        ASSERT_GE(p, 0);
        ASSERT_LT(p, r.passes);
        if (r.fde.durationMin > 0.0f) {
            ++withOutage;
            EXPECT_EQ(r.pass[p].fde.durationMin, r.fde.durationMin);
            EXPECT_EQ(r.pass[p].fde.start, r.fde.start);
            EXPECT_NEAR(r.pass[p].speedKt, r.fde.groundSpeedKt, 0.01f);
            speedDiffers += r.pass[p].speedKt != r.fde.groundSpeedKt ? 1 : 0;
            // No earlier pass has it: ties keep the earlier, as the run does.
            for (int32_t q = 0; q < p; ++q)
                EXPECT_FALSE(r.pass[q].fde.durationMin == r.fde.durationMin &&
                             r.pass[q].fde.start == r.fde.start);
        } else {
            EXPECT_EQ(r.pass[p].speedKt, 450.0f);
        }
    }
    // Guards against twelve departures without an outage, which would leave the branch that
    // matters untested.
    EXPECT_GT(withOutage, 0);
    RecordProperty("speeds that differ from their pass's", speedDiffers);
}

class PlanningTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so every test loads its own case, and
    // pointers made by InputsFor stay valid until that test ends.
    RealCase c = LoadCase("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                          "routes/nat_eggx_20251005_trackG_EGLL_YYT.txt");
};

// The last argument is the number of workers. A cell must be the same on one worker, on four, and
// as a single prediction for that departure, so no state may pass from one cell to the next.
TEST_F(PlanningTest, ScanCellsEqualSinglePredictionsWhateverTheWorkers) {
    const PredictionInputs in = InputsFor(c, DateTime(2026, 8, 17, 0, 0, 0), kThinSky);
    const DepartureWindow window{DateTime(2026, 8, 17, 10, 0, 0), DateTime(2026, 8, 17, 12, 0, 0),
                                 600};
    const WindowScan serial = ScanDepartureWindow(in, window, window.from, 1);
    const WindowScan parallel = ScanDepartureWindow(in, window, window.from, 4);
    // Both ends of the window are departures: 7200 s / 600 s + 1 = 13.
    ASSERT_EQ(serial.departures.size(), 13u);
    ASSERT_EQ(parallel.runs.size(), serial.runs.size());
    auto engine = std::make_unique<EngineState>();
    for (size_t i = 0; i < serial.runs.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameRun(parallel.runs[i], serial.runs[i]);
        PredictionInputs single = in;
        // The inputs given to the scan depart at midnight, which is no cell of the window. The
        // scan must replace that departure for each cell, as is done here by hand.
        single.departure = serial.departures[i];
        ExpectSameRun(serial.runs[i], Predict(single, *engine));
    }
    EXPECT_EQ(serial.departures.back(), DateTime(2026, 8, 17, 12, 0, 0));
}

// Results must come back in the order of the inputs, whichever worker finishes first, because run
// i is compared with result i.
TEST_F(PlanningTest, ManyFlightsEqualTheirOwnPredictionsWhateverTheWorkers) {
    // Different departures, speeds, limits and satellites left out in one batch.
    std::vector<PredictionInputs> runs;
    for (int i = 0; i < 9; ++i) {
        PredictionInputs in = InputsFor(c, DateTime(2026, 8, 17, 6 + i, 10 * i, 0), kThinSky);
        // The moduli 4, 2 and 3 vary speed, limit and exclusions out of step, so neighbouring runs
        // differ in several inputs and one worker's leftovers would show. PRN 3 is left out as
        // well for i = 0, 3 and 6.
        in.plannedSpeedKt = 420.0f + 20.0f * float(i % 4);
        in.maxAllowedOutageMin = i % 2 ? 15.0f : 8.5714283f;
        in.excludedPrns |= i % 3 ? 0u : (1u << 2);
        runs.push_back(in);
    }
    const std::vector<PredictionResults> serial = PredictMany(runs, 1);
    const std::vector<PredictionResults> parallel = PredictMany(runs, 3);
    ASSERT_EQ(serial.size(), runs.size());
    auto engine = std::make_unique<EngineState>();
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameRun(parallel[i], serial[i]);
        ExpectSameRun(serial[i], Predict(runs[i], *engine));
    }
}

// The runs are made by hand and no prediction is computed, so the expected indices can be read
// straight off the list of GO and STOP.
TEST(SummariseWindow, EarliestAndLatestGoAndStretches) {
    std::vector<DateTime> departures;
    std::vector<PredictionResults> runs;
    // STOP, GO, GO, STOP, STOP(planned), STOP, GO, GO
    const bool go[] = {false, true, true, false, false, false, true, true};
    for (int i = 0; i < 8; ++i) {
        departures.push_back(DateTime(2026, 8, 17, 10, i * 5, 0));
        PredictionResults r;
        r.pointsTested = true;
        r.fde.available = go[i] ? 1 : 0;
        runs.push_back(r);
    }
    // Departures are 5 minutes apart from 10:00, so the planned 10:20 is index 4.
    const WindowSummary s = SummariseWindow(departures, runs, DateTime(2026, 8, 17, 10, 20, 0));
    EXPECT_EQ(s.plannedIndex, 4);
    EXPECT_FALSE(s.plannedGo);
    // Searching forward from index 4, both 4 and 5 are STOP and 6 is the first GO. Searching back,
    // 3 is STOP and 2 is GO.
    EXPECT_EQ(s.earliestGoAtOrAfter, 6);
    EXPECT_EQ(s.latestGoBefore, 2);
    ASSERT_EQ(s.goStretches.size(), 2u);
    EXPECT_EQ(s.goStretches[0].first, departures[1]);
    EXPECT_EQ(s.goStretches[0].last, departures[2]);
    EXPECT_EQ(s.goStretches[1].last, departures[7]);

    // GPS has its own summary: here it is available from the planned departure on, where FDE
    // is not.
    for (int i = 0; i < 8; ++i)
        runs[size_t(i)].gps.available = i >= 4 ? 1 : 0;
    const WindowSummary gps =
        SummariseWindow(departures, runs, DateTime(2026, 8, 17, 10, 20, 0), IntegrityFunction::Gps);
    EXPECT_TRUE(gps.plannedGo);
    EXPECT_EQ(gps.earliestGoAtOrAfter, 4);
    // Indices 0 to 3 have no GPS, so there is no GO before the planned departure, and -1 says so.
    // A caller must test for it before using the value as an index.
    EXPECT_EQ(gps.latestGoBefore, -1);
    ASSERT_EQ(gps.goStretches.size(), 1u);
    EXPECT_EQ(gps.goStretches[0].first, departures[4]);
}

// A window 11:00 to 12:00 every 30 minutes with the planned departure at 14:00 run on its own
// row once joined 12:00 to 14:00 as GO across two hours never computed.
TEST(SummariseWindow, AStretchJoinsOnlyDeparturesAStepApart) {
    const std::vector<DateTime> departures = {
        DateTime(2026, 8, 17, 11, 0, 0), DateTime(2026, 8, 17, 11, 30, 0),
        DateTime(2026, 8, 17, 12, 0, 0), DateTime(2026, 8, 17, 14, 0, 0)};
    std::vector<PredictionResults> runs(4);
    for (PredictionResults& r : runs) {
        r.pointsTested = true;
        r.fde.available = 1;
    }
    // The step of 1800 s is passed explicitly. The first three departures are that far apart and
    // join; the gap from 12:00 to 14:00 is 7200 s and breaks the stretch, although all four are
    // GO.
    const WindowSummary s = SummariseWindow(departures, runs, departures[3],
                                            IntegrityFunction::Fde, 1800);
    ASSERT_EQ(s.goStretches.size(), 2u);
    EXPECT_EQ(s.goStretches[0].first, departures[0]);
    EXPECT_EQ(s.goStretches[0].last, departures[2]);
    // A departure with no neighbour a step away is a stretch of its own, with first and last the
    // same.
    EXPECT_EQ(s.goStretches[1].first, departures[3]);
    EXPECT_EQ(s.goStretches[1].last, departures[3]);
    // And through ScanDepartureWindow, which knows its step.
    EXPECT_EQ(ScanDepartures(DepartureWindow{departures[0], departures[2], 1800}, departures[3]),
              departures);
}

TEST_F(PlanningTest, EarliestGoFoundWhenThePlannedDepartureIsStop) {
    // Satellites left out one after another until a day of departures holds a STOP with a GO
    // after it.
    const DepartureWindow day{DateTime(2026, 8, 17, 0, 0, 0), DateTime(2026, 8, 17, 23, 30, 0),
                              1800};
    uint32_t excluded = 0;
    int32_t stop = -1;
    WindowScan scan;
    PredictionInputs in;
    // Exclusions add up from one turn to the next. The loop ends at the first set that gives a
    // usable day, so in, scan and excluded all keep the values of that set for the checks below.
    for (int32_t prn : {1, 4, 7, 10, 16, 19, 22, 25, 28, 31, 2, 5, 8, 11, 14, 17, 20}) {
        excluded |= 1u << (prn - 1);
        in = InputsFor(c, DateTime(2026, 8, 17, 0, 0, 0), excluded, 450.0f, 10.0f);
        scan = ScanDepartureWindow(in, day, day.from, 0);
        // The stop < 0 condition keeps the first STOP that has a later GO. The last departure is
        // not tried, since nothing follows it.
        for (size_t i = 0; i + 1 < scan.runs.size() && stop < 0; ++i) {
            if (IsGo(scan.runs[i]))
                continue;
            for (size_t j = i + 1; j < scan.runs.size(); ++j)
                if (IsGo(scan.runs[j]))
                    stop = int32_t(i);
        }
        if (stop >= 0)
            break;
    }
    // This must hold before stop is converted to size_t, where -1 would become a huge index.
    ASSERT_GE(stop, 0) << "the day should hold a STOP with a GO after it";
    // The window starts at the STOP, so the planned departure is index 0. It keeps the end and the
    // step of the day, so the later GO is still one of its departures.
    const DepartureWindow window{scan.departures[size_t(stop)], day.to, 1800};
    const WindowScan planned = ScanDepartureWindow(in, window, scan.departures[size_t(stop)], 2);
    EXPECT_EQ(planned.summary.plannedIndex, 0);
    EXPECT_FALSE(planned.summary.plannedGo);
    // Index 0 is a STOP, so the answer is at least 1. The assertion also shuts out -1 before the
    // value is used as an index.
    ASSERT_GE(planned.summary.earliestGoAtOrAfter, 1);
    // Two checks together prove the answer is the earliest: everything before it is STOP, and it
    // is itself GO.
    for (int32_t i = 0; i < planned.summary.earliestGoAtOrAfter; ++i)
        EXPECT_FALSE(IsGo(planned.runs[size_t(i)])) << "an earlier GO was missed";
    EXPECT_TRUE(IsGo(planned.runs[size_t(planned.summary.earliestGoAtOrAfter)]));
}

TEST_F(PlanningTest, CancelStopsAScanPromptly) {
    const PredictionInputs in = InputsFor(c, DateTime(2026, 8, 17, 0, 0, 0), 0);
    // 288 departures, enough that a scan which ignored the flag would have plenty to count.
    const DepartureWindow day{DateTime(2026, 8, 17, 0, 0, 0), DateTime(2026, 8, 17, 23, 55, 0),
                              300};
    // The flag is set before the scan starts, so the outcome does not depend on timing: not one
    // run may be counted as done.
    std::atomic<bool> cancel{true};
    std::atomic<int64_t> done{0};
    const WindowScan scan = ScanDepartureWindow(in, day, day.from, 2, &cancel, &done);
    EXPECT_TRUE(scan.cancelled);
    EXPECT_EQ(done.load(), 0);
}

TEST_F(PlanningTest, LosingOneSatelliteCanTurnGoIntoStop) {
    // Thinned to the edge: with these satellites left out FDE is available at 450 kt, and the
    // loss of one more of those that remain makes it unavailable somewhere along the track.
    uint32_t excluded = 0;
    RobustnessReport report;
    // Satellites are taken away one at a time for as long as the baseline stays GO. The set that
    // first fails is discarded, so excluded and report describe the last set that still worked.
    for (int32_t prn : {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 2, 5, 8, 11, 14}) {
        const uint32_t more = excluded | (1u << (prn - 1));
        // The limit is 0 minutes, so even a short outage counts against GO. That puts the baseline
        // close to the edge.
        const RobustnessReport r = AssessSingleSatelliteLoss(
            InputsFor(c, DateTime(2026, 8, 17, 12, 0, 0), more, 450.0f, 0.0f), 0);
        if (!IsGo(r.baseline))
            break;
        excluded = more;
        report = r;
    }
    ASSERT_TRUE(IsGo(report.baseline));
    int flips = 0;
    for (const SatelliteLoss& loss : report.losses) {
        EXPECT_FALSE((excluded >> (loss.prn - 1)) & 1u) << "a left-out satellite was assessed";
        // The baseline is GO, so a loss turns it to STOP exactly when its own run is not GO.
        EXPECT_EQ(loss.turnsGoToStop, !IsGo(loss.results));
        flips += loss.turnsGoToStop;
    }
    // Some losses must matter, but not all of them; either extreme would suggest that the
    // satellite left out makes no difference to the answer.
    EXPECT_GT(flips, 0);
    EXPECT_LT(flips, int(report.losses.size()));
    // The same answers on one worker.
    const RobustnessReport serial = AssessSingleSatelliteLoss(
        InputsFor(c, DateTime(2026, 8, 17, 12, 0, 0), excluded, 450.0f, 0.0f), 1);
    // The sizes are asserted before the lists are compared index by index. The satellites must
    // also come in the same order on one worker.
    ASSERT_EQ(serial.losses.size(), report.losses.size());
    for (size_t i = 0; i < serial.losses.size(); ++i) {
        EXPECT_EQ(serial.losses[i].prn, report.losses[i].prn);
        ExpectSameRun(serial.losses[i].results, report.losses[i].results);
    }
}

// Keeps a copy of every point in the order it is reported, through all passes of a run. Runs over
// the same route, departure and speeds can then be compared by index. Points only accumulate, so
// each run needs its own recorder.
class TraceRecorder : public PointObserver {
public:
    void OnPoint(const PointSample& s) override { samples.push_back(s); }
    std::vector<PointSample> samples;
};

TEST_F(PlanningTest, AnOutageWindowLeavesItsSatelliteOutOnlyWhileItHolds) {
    // A thinned sky in which the loss of one more satellite for the whole run gives a long
    // outage.
    uint32_t excluded = 0;
    for (int32_t prn : {1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19})
        excluded |= 1u << (prn - 1);
    const RobustnessReport edge = AssessSingleSatelliteLoss(
        InputsFor(c, DateTime(2026, 8, 17, 12, 0, 0), excluded, 450.0f, 10.0f), 0);
    ASSERT_TRUE(IsGo(edge.baseline));
    const SatelliteLoss* loss = nullptr;
    // Picks the loss with the longest outage among those that turn GO to STOP. The pointer refers
    // into edge.losses, so edge must not be changed while it is in use.
    for (const SatelliteLoss& l : edge.losses) {
        if (l.turnsGoToStop && (!loss || l.results.fde.durationMin > loss->results.fde.durationMin))
            loss = &l;
    }
    ASSERT_NE(loss, nullptr);
    ASSERT_GE(loss->results.fde.durationMin, 15.0f) << "a loss with an outage to cut in half";

    // The window covers only the first half of that outage.
    const DateTime outageStart = loss->results.fde.start;
    // Windows are given in absolute seconds, so date and time are combined. A time of day alone
    // would be ambiguous for a flight past midnight.
    const uint32_t fromS = DateTimeToSeconds(DateOf(outageStart), TimeOf(outageStart));
    // Minutes times 30 is half the outage in seconds: 20 minutes last 1200 s and give 600. The
    // fraction of a second is cut off.
    const uint32_t toS = fromS + uint32_t(loss->results.fde.durationMin * 30.0f);
    const SatelliteOutage window{loss->prn, fromS, toS};

    auto engine = std::make_unique<EngineState>();
    // The three runs share one engine and follow one another, so nothing of a window may stay in
    // the engine for the next run. A null trace means that no points are recorded.
    auto run = [&](uint32_t left, const SatelliteOutage* outages, TraceRecorder* trace) {
        PredictionInputs in = InputsFor(c, DateTime(2026, 8, 17, 12, 0, 0), left, 450.0f, 10.0f);
        in.outages = outages;
        in.outageCount = outages ? 1 : 0;
        RunHooks hooks;
        hooks.observer = trace;
        return Predict(in, *engine, hooks);
    };
    TraceRecorder none, windowed, whole;
    const PredictionResults a = run(excluded, nullptr, &none);
    const PredictionResults b = run(excluded, &window, &windowed);
    // The reference without the satellite removes it for the whole run through the mask, with no
    // window at all.
    const PredictionResults w = run(excluded | (1u << (loss->prn - 1)), nullptr, &whole);
    EXPECT_TRUE(b.outageApplied[0]);
    // With half of the outage covered, the result must match neither reference: longer than
    // nothing, shorter than losing the satellite throughout.
    EXPECT_NE(b.fde.durationMin, a.fde.durationMin);
    EXPECT_NE(b.fde.durationMin, w.fde.durationMin);
    EXPECT_GT(b.fde.durationMin, 0.0f);
    EXPECT_LT(b.fde.durationMin, w.fde.durationMin);

    // Point by point: inside the window exactly the run without the satellite, outside exactly
    // the run with it.
    ASSERT_EQ(windowed.samples.size(), none.samples.size());
    ASSERT_EQ(windowed.samples.size(), whole.samples.size());
    int inside = 0;
    for (size_t i = 0; i < windowed.samples.size(); ++i) {
        const PointSample& p = windowed.samples[i];
        const uint32_t t = DateTimeToSeconds(p.date, p.time);
        // The start of the window belongs to it and the end does not: a point at exactly toS is
        // expected to have the satellite again.
        const PointSample& expected = t >= fromS && t < toS ? whole.samples[i] : none.samples[i];
        inside += t >= fromS && t < toS;
        ASSERT_EQ(p.fde, expected.fde) << i;
        ASSERT_EQ(p.gps, expected.gps) << i;
        ASSERT_EQ(p.diagnostics.satellitesUsed, expected.diagnostics.satellitesUsed) << i;
        // A NaN does not equal itself, so the two sides must first agree on whether there is a
        // level at all. The values are compared only when there is one.
        ASSERT_EQ(std::isnan(p.diagnostics.worstProtectionLevelM),
                  std::isnan(expected.diagnostics.worstProtectionLevelM));
        if (!std::isnan(p.diagnostics.worstProtectionLevelM)) {
            ASSERT_EQ(p.diagnostics.worstProtectionLevelM,
                      expected.diagnostics.worstProtectionLevelM)
                << i;
        }
    }
    // If no point fell inside the window, the loop would have compared nothing but the run with
    // the satellite.
    EXPECT_GT(inside, 0);
    // A window outside the flight changes nothing.
    const SatelliteOutage later{loss->prn, fromS + 86400u, fromS + 2u * 86400u};
    const PredictionResults untouched = run(excluded, &later, nullptr);
    ExpectSameRun(untouched, a);
    EXPECT_FALSE(untouched.outageApplied[0]);
}

// A run once kept the first 256 windows and dropped the rest without a word: the window that
// mattered, listed last, was lost and a STOP became a GO.
TEST(OutageWindows, NoWindowIsDroppedAndTooManyDeclareNothingAvailable) {
    const RealCase c = LoadCase("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
                                "routes/nat_eggx_20251005_trackG_EGLL_YYT.txt");
    uint32_t excluded = 0;
    for (int32_t prn : {1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19})
        excluded |= 1u << (prn - 1);
    const DateTime departure(2026, 8, 17, 12, 0, 0);
    const uint32_t departureS = DateTimeToSeconds(DateOf(departure), TimeOf(departure));
    auto engine = std::make_unique<EngineState>();
    PredictionInputs in = InputsFor(c, departure, excluded, 450.0f, 10.0f);
    const PredictionResults open = Predict(in, *engine);
    ASSERT_TRUE(IsGo(open));

    // 400 windows of the past, then one that leaves a used satellite out for the whole flight.
    std::vector<SatelliteOutage> windows;
    for (uint32_t i = 0; i < 400; ++i)
        windows.push_back(SatelliteOutage{3, departureS - 90000u + i * 10u, departureS - 86400u});
    // The satellites are asked for before any window is attached to the inputs. Each one used then
    // gets a window of 24 hours from departure, so none of them is left during the flight.
    const std::vector<int32_t> used = SatellitesUsed(in);
    for (int32_t prn : used)
        windows.push_back(SatelliteOutage{prn, departureS, departureS + 86400u});
    // The pointer is taken only once the list is complete, because push_back may move the
    // elements.
    in.outages = windows.data();
    in.outageCount = int32_t(windows.size());
    const PredictionResults closed = Predict(in, *engine);
    EXPECT_FALSE(IsGo(closed)) << "the windows after the 256th apply";
    // The 400 past windows have indices 0 to 399, so 400 is the first that covers the flight. The
    // flags follow the order of the list that was passed in.
    EXPECT_TRUE(closed.outageApplied[400]);
    EXPECT_FALSE(closed.outageApplied[0]);

    // One window more than the limit, with copies of the first as filling. The pointer and the
    // count must be set again afterwards, since resizing may move the storage.
    windows.resize(size_t(kMaxOutageWindows) + 1, windows.front());
    in.outages = windows.data();
    in.outageCount = int32_t(windows.size());
    const PredictionResults refused = Predict(in, *engine);
    // Too many windows refuse the run as a whole: no point is tested and FDE is reported
    // unavailable. A caller that looks only at IsGo therefore sees a STOP and not a result that
    // ignored some windows.
    EXPECT_TRUE(refused.outagesRefused);
    EXPECT_FALSE(refused.pointsTested);
    EXPECT_FALSE(IsGo(refused));
    EXPECT_EQ(refused.fde.available, 0);
}

}  // namespace
}  // namespace orvane
