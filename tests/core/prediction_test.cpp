/*
 * Drives RunPrediction over small known flights and checks the outage records, pass counts and
 * progress it leaves in g_flight and the PredictionRun object. Most flight tests set up global
 * state, let a ScriptedSource answer the queried points and record them, and attach a
 * PointObserver where the flown samples matter. SpeedBandFor, PassSpeedKt and MakeOutageRecord are
 * also called directly, without a flight. The last test passes no source, so the engine itself
 * answers, and the longest outage is worked out again from the recorded trace.
 */
#include "core/prediction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "files/almanac_file.h"
#include "files/route_file.h"
#include "support/scripted_source.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::ScriptedSource;

// Replaces the global route: the count restarts at zero, so a previous route is overwritten rather
// than extended. The list must fit in g_waypoints.
void SetRoute(std::initializer_list<std::pair<float, float>> points) {
    g_waypointCount = 0;
    for (const auto& [lat, lon] : points) {
        RouteWaypoint& w = g_waypoints[g_waypointCount++];
        // Slots are reused, so fields not set here would otherwise keep values from an earlier
        // route.
        std::memset(&w, 0, sizeof w);
        w.latDeg = lat;
        w.lonDeg = lon;
    }
}

// The flight, route and almanac are globals that outlive a test. SetUp restores only the route,
// departure, speed, outage limit and week; a test that depends on the results, outage records or
// almanac has to set them itself.
class PredictionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two degrees along the equator are 120 NM, so the planned 450 kt crosses in 16 minutes.
        SetRoute({{0.0f, 0.0f}, {0.0f, 2.0f}});
        g_flight.departure = DateTime(2026, 8, 17, 12, 0, 0);
        g_flight.groundSpeedKt = 450.0f;
        g_flight.maxAllowedOutageMin = 10.0f;
        g_gpsWeek = 384;
        run = std::make_unique<PredictionRun>();
    }
    std::unique_ptr<PredictionRun> run;
};

// Samples of one pass share a speed and neighbouring passes differ, so storing only the changes
// gives one entry per pass, in flying order. A pass that delivers no sample leaves no entry.
class SpeedRecorder : public PointObserver {
public:
    void OnPoint(const PointSample& s) override {
        if (speeds.empty() || speeds.back() != s.speedMps)
            speeds.push_back(s.speedMps);
    }
    std::vector<float> speeds;
};

// Passes climb in 20 kt steps from the larger of P - 100 and 20 up to P + 100. For 99.5 kt the top
// is 199.5 and (199.5 - 20) / 20 = 8.975, so eight whole steps make 9 passes; 100 kt reaches 200
// exactly and gets 10.
TEST_F(PredictionTest, SpeedBandsAndPassCounts) {
    struct Case {
        float planned;
        float first;
        int passes;
    } cases[] = {{450.0f, 350.0f, 11},
                 {80.0f, 20.0f, 9},
                 {100.0f, 20.0f, 10},
                 {99.5f, 20.0f, 9},
                 {120.0f, 20.0f, 11},
                 {1500.0f, 1400.0f, 11},
                 {1.0f, 20.0f, 5},
                 {-80.0f, 20.0f, 1},
                 {-90.0f, 20.0f, 0},
                 // Just above 100 kt the band starts at 20 kt, never at a crawl.
                 {101.0f, 20.0f, 10},
                 {100.01f, 20.0f, 10},
                 {100.0001f, 20.0f, 10},
                 {119.9f, 20.0f, 10},
                 {120.5f, 20.5f, 11},
                 // The top pass P + 100 is flown although first + 20 i rounds above it.
                 {412.4f, float(double(412.4f) - 100.0), 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planned);
        const SpeedBand band = SpeedBandFor(c.planned);
        EXPECT_EQ(band.firstSpeedKt, c.first);
        EXPECT_EQ(band.expectedPasses, c.passes);

        g_flight.groundSpeedKt = c.planned;
        ScriptedSource source;
        SpeedRecorder speeds;
        RunPrediction(*run, &source, &speeds);
        EXPECT_EQ(run->passes, c.passes);
        // Fatal, because the loop below indexes the recorded speeds by pass number.
        ASSERT_EQ(speeds.speeds.size(), size_t(c.passes));
        for (int i = 0; i < c.passes; ++i) {
            // The sum is formed in double and narrowed to float once, and the m/s value is derived
            // from the narrowed knots. The comparisons are exact, so moving a rounding step can
            // break them.
            const float passKt = float(double(c.first) + 20.0 * i);
            EXPECT_EQ(PassSpeedKt(band, i), passKt);
            EXPECT_EQ(speeds.speeds[i], float(double(passKt) * kKnotsToMps));
        }
    }
}

TEST(SpeedBandFor, TopPassIsNeverLostToRounding) {
    // Every planned speed from 120 to 1500 kt in 0.1 kt steps flies 11 passes, the last one at
    // P + 100 kt to within the float's rounding.
    for (int tenths = 1200; tenths <= 15000; ++tenths) {
        // Dividing a whole number of tenths avoids the error that would build up if 0.1 were added
        // repeatedly.
        const float planned = float(tenths / 10.0);
        const SpeedBand band = SpeedBandFor(planned);
        ASSERT_EQ(band.expectedPasses, 11) << planned;
        EXPECT_NEAR(PassSpeedKt(band, 10), double(planned) + 100.0, 1e-3) << planned;
    }
}

TEST_F(PredictionTest, SpeedsJustAbove100FlyARealBandInRealTime) {
    // Planned 100.0001 kt once flew its first pass at 0.0001 kt, for hours, into later decades.
    g_flight.groundSpeedKt = 100.0001f;
    ScriptedSource source;
    RunPrediction(*run, &source);
    ASSERT_FALSE(source.points.empty());
    const uint32_t departure = DateTimeToSeconds(CalendarDate{8, 17, 2026}, TimeOfDay{12, 0, 0});
    // The difference is unsigned, so a point dated before the departure wraps to a huge number and
    // fails too.
    for (const auto& p : source.points) {
        // 120 NM at 20 kt is the slowest crossing: 6 hours.
        ASSERT_LE(DateTimeToSeconds(p.date, p.time) - departure, 6u * 3600u + 300u);
    }
}

// The source notes the percentage shown when each point is asked for. With 11 passes the step is
// 100 / 11 cut to 9, ending at 90; with 9 passes it is 11, ending at 88. Neither list holds 100,
// which is expected only once the run has returned.
TEST_F(PredictionTest, ProgressShownPerPassThen100) {
    struct Case {
        float planned;
        std::vector<int> progress;
    } cases[] = {{450.0f, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}},
                 {80.0f, {0, 11, 22, 33, 44, 55, 66, 77, 88}}};
    for (const auto& c : cases) {
        g_flight.groundSpeedKt = c.planned;
        ScriptedSource source;
        RunPrediction(*run, &source);
        std::vector<int> seen;
        for (const auto& p : source.points) {
            if (seen.empty() || seen.back() != p.progress)
                seen.push_back(p.progress);
        }
        EXPECT_EQ(seen, c.progress);
        EXPECT_EQ(g_flight.progressPercent.load(), 100);
    }
}

TEST_F(PredictionTest, NothingTestedIsNeverAvailable) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        if (variant == 0) {
            g_flight.groundSpeedKt = -90.0f;  // P + 100 < 20: no pass
        } else {
            SetRoute({{10.0f, 10.0f}});
        }
        ScriptedSource source;
        source.fdeRule = [](size_t, const auto&) { return 0; };
        RunPrediction(*run, &source);
        EXPECT_TRUE(source.points.empty());
        // Zero minutes alone would look like a flight without outages, which has available 1, as
        // the GPS record in the tie test below shows. With no point tested, both records must
        // carry available 0 and these defaults.
        for (const OutageRecord* r : {&g_flight.fde, &g_flight.gps}) {
            EXPECT_EQ(r->available, 0);
            EXPECT_EQ(r->durationMin, 0.0f);
            EXPECT_EQ(r->start, DateTime(1900, 1, 1, 0, 0, 0));
            EXPECT_EQ(r->groundSpeedKt, 0.0f);
        }
        EXPECT_EQ(g_flight.progressPercent.load(), 100);
    }
}

TEST_F(PredictionTest, LongestOutageOverAllPassesWithTiesKeepingTheSlowest) {
    // Only the departure point fails: every pass has an outage from the departure to its second
    // point, 300 s or, from the float distance, 299 s. The slowest pass of the longest wins.
    ScriptedSource source;
    // Only FDE is scripted to fail, which is why the GPS record is expected to stay at zero
    // minutes and available.
    source.fdeRule = [](size_t, const testing::AskedPoint& p) {
        return (p.position.lonRad == 0.0 && p.time.minute == 0 && p.time.second == 0) ? 0 : 1;
    };
    SpeedRecorder speeds;
    RunPrediction(*run, &source, &speeds);
    ASSERT_EQ(speeds.speeds.size(), 11u);
    // Second point of each pass.
    std::vector<int> lengths;
    for (size_t i = 0; i < source.points.size(); ++i) {
        if (source.points[i].position.lonRad == 0.0 && source.points[i].time.minute == 0 &&
            source.points[i].time.second == 0) {
            // Minutes and seconds alone give the time since departure, because the flight leaves
            // at 12:00:00 and the second point follows within the hour: 12:04:59 gives 299.
            lengths.push_back(source.points[i + 1].time.minute * 60 +
                              source.points[i + 1].time.second);
        }
    }
    ASSERT_EQ(lengths.size(), 11u);
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    // The search returns the first maximum, and passes are flown slowest first, so a tie resolves
    // to the slowest pass.
    const size_t winner = std::find(lengths.begin(), lengths.end(), longest) - lengths.begin();
    EXPECT_EQ(g_flight.fde.groundSpeedKt, float(double(speeds.speeds[winner]) * kMpsToKnots));
    EXPECT_EQ(g_flight.fde.start, DateTime(2026, 8, 17, 12, 0, 0));
    // 299 s is 4 whole minutes raised to 5, and 300 s is 5 already, so the duration cannot tell
    // which pass won; the speed check above does.
    EXPECT_EQ(g_flight.fde.durationMin, 5.0f);
    EXPECT_EQ(g_flight.fde.available, 1);
    EXPECT_EQ(g_flight.fde.latDeg, 0.0f);
    EXPECT_EQ(g_flight.fde.lonDeg, 0.0f);
    EXPECT_EQ(g_flight.gps.durationMin, 0.0f);
    EXPECT_EQ(g_flight.gps.available, 1);
}

// Builds a span whose end is the start plus the given seconds, with the date carried over
// midnight. The seconds must not be negative, since they are cast to unsigned. Position is in
// radians and speed in m/s, so the conversions to degrees and to about 450 kt are exercised as
// well.
OutageSpan SpanOf(int seconds, CalendarDate start = CalendarDate{8, 17, 2026},
                  TimeOfDay t0 = TimeOfDay{12, 0, 0}) {
    OutageSpan s{};
    s.startDate = s.endDate = start;
    s.startTime = s.endTime = t0;
    AddSecondsToDateTime(&s.endDate, &s.endTime, uint32_t(seconds));
    s.startPos = GeoPosition{48.5 / 57.29577951308232, -30.25 / 57.29577951308232};
    s.groundSpeedMps = 231.50002f;
    return s;
}

// Seconds are cut to whole minutes first and only then raised to a multiple of five: 7 min 59 s
// gives 7, then 10, while 3660 s gives 61, then 65. The verdict compares the raised minutes with
// the limit and allows equality, so 5 against 5.0 is available and 10 against 9.9 is not.
TEST(MakeOutageRecord, MinutesRaisedToMultiplesOfFiveAndTheVerdict) {
    struct Case {
        int seconds;
        float maxAllowed;
        float minutes;
        int32_t available;
    } cases[] = {{7 * 60 + 59, 10.0f, 10.0f, 1}, {5 * 60, 5.0f, 5.0f, 1}, {0, 0.0f, 0.0f, 1},
                 {601, 9.9f, 10.0f, 0},          {3600, 60.0f, 60.0f, 1}, {3601, 60.0f, 60.0f, 1},
                 {3660, 60.0f, 65.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const OutageRecord r = MakeOutageRecord(SpanOf(c.seconds), c.maxAllowed);
        EXPECT_EQ(r.durationMin, c.minutes);
        EXPECT_EQ(r.available, c.available);
        EXPECT_NEAR(r.latDeg, 48.5f, 1e-5);
        EXPECT_NEAR(r.lonDeg, -30.25f, 1e-5);
        EXPECT_NEAR(r.groundSpeedKt, 450.0f, 1e-3);
        EXPECT_EQ(r.start, DateTime(2026, 8, 17, 12, 0, 0));
    }
}

// Starting at 23:50:00, 601 s end at 00:00:01. The times of day differ by -85799 s; cut to -1429
// minutes and added to 1440, that makes 11, which would be raised to 15. Taken from the total
// seconds it is 10.
TEST(MakeOutageRecord, AnOutageAcrossMidnightIsNotAMinuteLonger) {
    // The same length gives the same minutes wherever it starts; the time-of-day difference
    // across midnight is negative and must not be truncated on its own.
    struct Case {
        TimeOfDay start;
        int seconds;
        float minutes;
    } cases[] = {{{12, 0, 0}, 601, 10.0f},         {{23, 50, 0}, 601, 10.0f},
                 {{23, 55, 0}, 600, 10.0f},        {{23, 59, 59}, 1, 0.0f},
                 {{23, 59, 30}, 61, 5.0f},         {{23, 30, 0}, 3601, 60.0f},
                 {{22, 0, 0}, 86400 + 59, 1440.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.hour * 3600 + c.start.minute * 60 + c.start.second);
        const OutageRecord r =
            MakeOutageRecord(SpanOf(c.seconds, CalendarDate{8, 17, 2026}, c.start), 10.0f);
        EXPECT_EQ(r.durationMin, c.minutes);
        EXPECT_EQ(r.available, c.minutes <= 10.0f ? 1 : 0);
    }
}

TEST_F(PredictionTest, ResultsCarryTheDepartureAndSpeedTheyWereCalculatedFor) {
    // Cleared because an earlier run may have left known set, which would satisfy the check below.
    // The speed differs from the fixture's 450 kt for the same reason.
    g_flight.results = ResultsBasis{};
    g_flight.groundSpeedKt = 480.0f;
    ScriptedSource source;
    RunPrediction(*run, &source);
    EXPECT_TRUE(g_flight.results.known);
    EXPECT_EQ(g_flight.results.departure, DateTime(2026, 8, 17, 12, 0, 0));
    EXPECT_EQ(g_flight.results.plannedSpeedKt, 480.0f);
}

TEST_F(PredictionTest, OnlyHealthySatellitesReachTheEngine) {
    // Entries left by another test would otherwise be loaded too.
    for (int prn = 0; prn <= 32; ++prn)
        g_almanac[prn].health = kHealthNoRecord;
    for (int prn : {3, 4, 5}) {
        g_almanac[prn] = AlmanacEntry{};
        g_almanac[prn].week = 384;
        g_almanac[prn].sqrtA = 5153.6f;
    }
    // PRN 3 keeps its default health, while 4 and 5 carry two different unhealthy values; both
    // must be left out.
    g_almanac[4].health = kHealthDeselected;
    g_almanac[5].health = 63;
    ScriptedSource source;
    RunPrediction(*run, &source);
    std::set<int> loaded;
    // Slot ids are PRN - 1, so PRN 3 sits in the engine as 2. The almanac is loaded even though a
    // scripted source answers the points.
    for (const AlmanacSlot& slot : run->engine.EngineAlmanac) {
        if (slot.slotId != kEmptySlot)
            loaded.insert(slot.slotId + 1);
    }
    EXPECT_EQ(loaded, std::set<int>{3});
    EXPECT_EQ(run->engine.EngineWeek, 384);
}

// The real engine over a real route and almanac, with the bookkeeping checked against the
// per-point trace: the reported outage must be the longest failing stretch of any pass.
class TraceRecorder : public PointObserver {
public:
    void OnPoint(const PointSample& s) override { samples.push_back(s); }
    std::vector<PointSample> samples;
};

TEST_F(PredictionTest, RealEngineOnARealRouteMatchesItsOwnTrace) {
    ASSERT_EQ(LoadAlmanac(testing::TestDataPath(
                  "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")),
              1);
    // Thin the sky so that outages occur.
    for (int prn = 1; prn <= 32; ++prn) {
        // Leaves at most the ten multiples of three from 3 to 30.
        if (prn % 3 != 0)
            g_almanac[prn].health = kHealthDeselected;
    }
    const RouteReadResult route =
        ReadRouteFile(testing::TestDataPath("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt"));
    ASSERT_TRUE(route.ok) << route.error;
    ApplyRoute(route);
    g_flight.maxAllowedOutageMin = 30.0f;
    TraceRecorder trace;
    RunPrediction(*run, nullptr, &trace);
    ASSERT_FALSE(trace.samples.empty());

    // Longest FDE stretch from the trace: from a failing point to the next passing one, or to
    // the last point of its pass.
    int64_t longest = -1;
    float longestSpeed = 0.0f;
    uint32_t longestStart = 0;
    size_t i = 0;
    while (i < trace.samples.size()) {
        const float speed = trace.samples[i].speedMps;
        size_t end = i;
        // Samples carry no pass number here, so a change of speed marks where the next pass
        // begins.
        while (end < trace.samples.size() && trace.samples[end].speedMps == speed)
            ++end;
        int64_t openAt = -1;
        for (size_t k = i; k < end; ++k) {
            const auto& s = trace.samples[k];
            const uint32_t t = DateTimeToSeconds(s.date, s.time);
            const bool last = k + 1 == end;
            // Opening is tested before closing, so a pass that first fails at its last point opens
            // and closes at once with length 0.
            if (!s.fde && openAt < 0)
                openAt = t;
            if (openAt >= 0 && (s.fde || last)) {
                const int64_t length = int64_t(t) - openAt;
                // Strictly greater, so the earlier and slower pass keeps a tie, matching the rule
                // RunPrediction is held to above.
                if (length > longest) {
                    longest = length;
                    longestSpeed = speed;
                    longestStart = uint32_t(openAt);
                }
                openAt = -1;
            }
        }
        i = end;
    }
    ASSERT_GT(longest, 0) << "the thinned sky should produce FDE outages";
    int64_t minutes = longest / 60;
    if (minutes % 5)
        minutes += 5 - minutes % 5;
    EXPECT_EQ(g_flight.fde.durationMin, float(minutes));
    EXPECT_NEAR(g_flight.fde.groundSpeedKt, longestSpeed * kMpsToKnots, 1e-3);
    CalendarDate d;
    TimeOfDay t;
    SecondsToDateTime(longestStart, &d, &t);
    EXPECT_EQ(g_flight.fde.start, MakeDateTime(d, t));
    EXPECT_EQ(g_flight.fde.available, float(minutes) <= 30.0f ? 1 : 0);
    EXPECT_EQ(run->passes, 11);
}

}  // namespace
}  // namespace orvane
