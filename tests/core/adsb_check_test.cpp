// ADS-B Out along the route: the stretches below NIC 7 and NACp 8 are those of the point check
// asked directly at every tested point, counted on the part of the route that needs ADS-B.

#include "core/adsb_check.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <memory>

#include "core/pass_trace.h"
#include "core/plan_copy.h"
#include "files/route_file.h"
#include "formats/yuma_almanac.h"
#include "geometry/almanac_engine.h"
#include "integrity/availability.h"
#include "support/test_support.h"

namespace orvane {
namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

// A pass of points 5 minutes apart with NIC and NACp given per point.
std::vector<PointSample> Pass(const std::vector<std::pair<int, int>>& categories) {
    std::vector<PointSample> points;
    for (size_t i = 0; i < categories.size(); ++i) {
        PointSample s{};
        s.speedMps = 231.5f;
        s.date = CalendarDate{12, 16, 2026};
        s.time = TimeOfDay{uint8_t(12 + i / 12), uint8_t(i % 12 * 5), 0};
        s.position = GeoPosition{50.0 * kRad, (-10.0 - double(i)) * kRad};
        s.diagnostics.nic = categories[i].first;
        s.diagnostics.nacp = categories[i].second;
        s.fde = categories[i].first >= 7;
        s.gps = categories[i].second >= 8;
        points.push_back(s);
    }
    return points;
}

TEST(AdsbOutagesOfPass, StretchesTheirLengthsAndWhetherTheyCount) {
    // NIC fails at points 1-2 (closed by point 3), NACp at 4 and at the last point 6.
    const std::vector<PointSample> points =
        Pass({{8, 9}, {6, 9}, {5, 8}, {7, 8}, {7, 7}, {8, 8}, {8, 6}});
    struct Case {
        int32_t from, to;
        int counted;  // outages counted, of the three
    } cases[] = {{0, 6, 3}, {3, 6, 2}, {0, 0, 0}, {2, 4, 2}, {5, 5, 0}, {6, 6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to);
        const std::vector<AdsbOutage> outages = AdsbOutagesOfPass(points, c.from, c.to, 450.0f);
        ASSERT_EQ(outages.size(), 3u);
        EXPECT_TRUE(outages[0].nic);
        EXPECT_EQ(outages[0].durationS, 600);  // 12:05 to 12:15
        EXPECT_EQ(outages[0].lowest, 5);
        EXPECT_EQ(outages[0].points, 2);
        EXPECT_EQ(outages[0].start, DateTime(2026, 12, 16, 12, 5, 0));
        EXPECT_FALSE(outages[1].nic);
        EXPECT_EQ(outages[1].durationS, 300);
        EXPECT_EQ(outages[1].lowest, 7);
        EXPECT_EQ(outages[2].durationS, 0);  // the last point: no point after to close it
        EXPECT_EQ(outages[2].lowest, 6);
        int counted = 0;
        for (const AdsbOutage& o : outages)
            counted += o.counted ? 1 : 0;
        EXPECT_EQ(counted, c.counted);
    }
    // None allowed: even the zero-length one is STOP; 5 min allowed takes 5 min, not 10.
    const std::vector<AdsbOutage> outages = AdsbOutagesOfPass(points, 0, 6, 450.0f);
    EXPECT_TRUE(AdsbOutageExceeds(outages[2], 0.0f));
    EXPECT_FALSE(AdsbOutageExceeds(outages[1], 5.0f));
    EXPECT_TRUE(AdsbOutageExceeds(outages[0], 5.0f));
    EXPECT_FALSE(AdsbOutageExceeds(outages[0], 10.0f));
}

class AdsbRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        const YumaParseResult parsed = ParseYumaAlmanac(testing::ReadFileBytes(testing::TestDataPath(
            "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")));
        ASSERT_FALSE(parsed.corrupt);
        plan.almanac.resize(33);
        for (AlmanacEntry& e : plan.almanac)
            e.health = kHealthNoRecord;
        for (const YumaRecord& r : parsed.records) {
            plan.almanac[size_t(r.prn)] = r.entry;
            plan.listedPrns |= 1u << (r.prn - 1);
        }
        // A thinned sky, so that both categories fall somewhere along the route.
        for (int prn : {1, 2, 4, 5, 7, 8, 10, 11, 14, 16, 19, 21, 24})
            plan.almanac[size_t(prn)].health = kHealthDeselected;
        plan.almanacWeek = plan.gpsWeek = parsed.headerWeek;
        const RouteReadResult route = ReadRouteFile(
            testing::TestDataPath("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt"));
        ASSERT_TRUE(route.ok) << route.error;
        for (const RouteRow& row : route.rows)
            plan.route.push_back(row.waypoint);
        plan.stamp.departure = DateTime(2026, 8, 17, 12, 0, 0);
        plan.stamp.plannedSpeedKt = 450.0f;
        plan.stamp.maxAllowedOutageMin = 10.0f;
    }

    // The plan's sky loaded afresh into an engine of its own, to ask points one by one.
    std::unique_ptr<EngineState> DirectEngine() const {
        auto engine = std::make_unique<EngineState>();
        AlmanacEntry table[33];
        for (int prn = 0; prn <= 32; ++prn) {
            table[prn] = plan.almanac[size_t(prn)];
            if (prn == 0)
                table[prn].health = kHealthDeselected;
        }
        SetEngineWeek(*engine, plan.gpsWeek);
        LoadHealthyEntries(*engine, table);
        return engine;
    }

    PlanCopy plan;
};

class Recorder : public PointObserver {
public:
    void OnPoint(const PointSample& s) override { points.push_back(s); }
    std::vector<PointSample> points;
};

TEST_F(AdsbRouteTest, EveryPointIsThePointCheckAskedDirectly) {
    PredictionInputs inputs = plan.Inputs();
    inputs.check = PointCheck::Adsb;
    Recorder recorder;
    RunHooks hooks;
    hooks.observer = &recorder;
    auto engine = std::make_unique<EngineState>();
    const PredictionResults results = Predict(inputs, *engine, hooks);
    ASSERT_EQ(results.passes, 11);
    ASSERT_FALSE(recorder.points.empty());

    // The same sky loaded afresh, each point asked on its own.
    const std::unique_ptr<EngineState> direct = DirectEngine();
    int nicFailing = 0, nacpFailing = 0;
    for (const PointSample& s : recorder.points) {
        const AdsbQuality q =
            AdsbQualityAtPoint(*direct, s.position, inputs.altitudeM, s.date, s.time, inputs.receiver);
        ASSERT_EQ(s.diagnostics.nic, q.nic);
        ASSERT_EQ(s.diagnostics.nacp, q.nacp);
        ASSERT_EQ(s.fde, q.nic >= 7 ? 1 : 0);
        ASSERT_EQ(s.gps, q.nacp >= 8 ? 1 : 0);
        nicFailing += s.fde ? 0 : 1;
        nacpFailing += s.gps ? 0 : 1;
    }
    EXPECT_GT(nicFailing, 0) << "the thinned sky should take NIC below 7 somewhere";
    EXPECT_GT(nacpFailing, 0) << "the thinned sky should take NACp below 8 somewhere";

    // The report holds the stretches of those points, pass by pass.
    AdsbOptions options;
    const AdsbReport report = PredictAdsb(plan.Inputs(), options, *engine);
    size_t expected = 0;
    for (size_t i = 0; i < recorder.points.size();) {
        size_t end = i;
        while (end < recorder.points.size() &&
               recorder.points[end].speedMps == recorder.points[i].speedMps)
            ++end;
        const std::vector<PointSample> pass(recorder.points.begin() + long(i),
                                            recorder.points.begin() + long(end));
        expected += AdsbOutagesOfPass(pass, 0, int32_t(pass.size()) - 1, 0.0f).size();
        i = end;
    }
    EXPECT_EQ(report.outages.size(), expected);
    EXPECT_FALSE(report.go);
    ASSERT_GE(report.nic.longest, 0);
    const AdsbOutage& longest = report.outages[size_t(report.nic.longest)];
    for (const AdsbOutage& o : report.outages)
        if (o.nic) {
            EXPECT_LE(o.durationS, longest.durationS);
        }
    EXPECT_GE(report.nic.totalS, longest.durationS);
}

// Outages before the part that needs ADS-B are listed but do not count.
TEST_F(AdsbRouteTest, OnlyThePartThatNeedsAdsbCounts) {
    auto engine = std::make_unique<EngineState>();
    const AdsbReport whole = PredictAdsb(plan.Inputs(), AdsbOptions(), *engine);
    ASSERT_FALSE(whole.outages.empty());
    const int32_t last = int32_t(plan.route.size()) - 1;
    for (int32_t from = 0; from <= last; ++from) {
        AdsbOptions options;
        options.fromWaypoint = from;
        const AdsbReport part = PredictAdsb(plan.Inputs(), options, *engine);
        ASSERT_EQ(part.outages.size(), whole.outages.size());
        int countedPart = 0, countedWhole = 0;
        for (size_t i = 0; i < part.outages.size(); ++i) {
            countedPart += part.outages[i].counted;
            countedWhole += whole.outages[i].counted;
            if (part.outages[i].counted) {
                EXPECT_TRUE(whole.outages[i].counted);
            }
        }
        EXPECT_LE(countedPart, countedWhole);
        if (countedPart == 0) {
            EXPECT_TRUE(part.go);
        }
    }
    // From the last waypoint to the last: only a stretch that reaches the arrival counts, the
    // last of its kind in its pass.
    AdsbOptions arrival;
    arrival.fromWaypoint = last;
    const AdsbReport atArrival = PredictAdsb(plan.Inputs(), arrival, *engine);
    for (const AdsbOutage& o : atArrival.outages) {
        if (!o.counted)
            continue;
        for (const AdsbOutage& other : atArrival.outages)
            if (other.nic == o.nic && other.passSpeedKt == o.passSpeedKt) {
                EXPECT_LE(DateTimeToSeconds(DateOf(other.end), TimeOf(other.end)),
                          DateTimeToSeconds(DateOf(o.end), TimeOf(o.end)));
            }
    }
    EXPECT_EQ(whole.passes, 11);
}

TEST(CrossTrackOffsets, EvenStepsEachSideNearestFirst) {
    const std::vector<double> none = CrossTrackOffsetsM(0.0);
    EXPECT_EQ(none, std::vector<double>{0.0});
    const std::vector<double> half = CrossTrackOffsetsM(0.5);
    EXPECT_EQ(half, (std::vector<double>{0.0, -926.0, 926.0}));
    const std::vector<double> wide = CrossTrackOffsetsM(7.5);
    ASSERT_EQ(wide.size(), 15u);
    EXPECT_DOUBLE_EQ(wide[1], -7.5 * 1852.0 / 7.0);
    EXPECT_DOUBLE_EQ(wide[14], 7.5 * 1852.0);
}

// Each moved point is the offset away from its own track point, at right angles to the
// course, to the metre on the WGS-84 geodesic, at the track point's time.
TEST_F(AdsbRouteTest, PointsMovedAcrossTheTrackLieAtTheOffset) {
    auto engine = std::make_unique<EngineState>();
    const PredictionInputs inputs = plan.Inputs();
    const std::vector<std::vector<PointSample>> passes = FlyAdsbPasses(inputs, *engine);
    ASSERT_EQ(passes.size(), 11u);
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    for (double offsetM : {-13890.0, 1852.0, 13890.0}) {
        const std::vector<PointSample>& track = passes[5];
        const std::vector<PointSample> moved = OffsetAdsbPass(inputs, track, offsetM, *engine);
        ASSERT_EQ(moved.size(), track.size());
        for (size_t i = 0; i + 1 < track.size(); ++i) {
            double s = 0.0, toMoved = 0.0, back = 0.0, course = 0.0, unused = 0.0;
            earth.Inverse(track[i].position.latRad * kDeg, track[i].position.lonRad * kDeg,
                          moved[i].position.latRad * kDeg, moved[i].position.lonRad * kDeg, s,
                          toMoved, back);
            earth.Inverse(track[i].position.latRad * kDeg, track[i].position.lonRad * kDeg,
                          track[i + 1].position.latRad * kDeg, track[i + 1].position.lonRad * kDeg,
                          course, unused);
            EXPECT_NEAR(s, std::fabs(offsetM), 1.0);
            const double turn = std::remainder(toMoved - course, 360.0);
            EXPECT_NEAR(turn, offsetM > 0 ? 90.0 : -90.0, 1e-6);
            EXPECT_EQ(moved[i].time.hour, track[i].time.hour);
            EXPECT_EQ(moved[i].time.second, track[i].time.second);
        }
        // And each moved point is the point check asked there directly.
        const std::unique_ptr<EngineState> direct = DirectEngine();
        for (const PointSample& m : moved) {
            const AdsbQuality q = AdsbQualityAtPoint(*direct, m.position, inputs.altitudeM, m.date,
                                                     m.time, inputs.receiver);
            ASSERT_EQ(m.diagnostics.nic, q.nic);
            ASSERT_EQ(m.diagnostics.nacp, q.nacp);
        }
    }
}

// The deviations: the planned case alone is the plain check; every departure and offset is a
// case of its own, the same on one worker as on three, the worst one STOP where any is.
TEST_F(AdsbRouteTest, CoverageOfDeparturesAndOffsets) {
    auto engine = std::make_unique<EngineState>();
    const AdsbReport plain = PredictAdsb(plan.Inputs(), AdsbOptions(), *engine);
    const AdsbCoverage alone =
        PredictAdsbCovering(plan.Inputs(), AdsbOptions(), AdsbDeviations(), 1);
    ASSERT_EQ(alone.cases.size(), 1u);
    ASSERT_EQ(alone.cases[0].report.outages.size(), plain.outages.size());
    for (size_t i = 0; i < plain.outages.size(); ++i) {
        EXPECT_EQ(alone.cases[0].report.outages[i].start, plain.outages[i].start);
        EXPECT_EQ(alone.cases[0].report.outages[i].durationS, plain.outages[i].durationS);
    }
    EXPECT_EQ(alone.go, plain.go);

    AdsbDeviations deviations;
    deviations.crossTrackNm = 3.0;
    deviations.timeSpreadMin = 2;
    const AdsbCoverage serial = PredictAdsbCovering(plan.Inputs(), AdsbOptions(), deviations, 1);
    const AdsbCoverage parallel = PredictAdsbCovering(plan.Inputs(), AdsbOptions(), deviations, 3);
    ASSERT_EQ(serial.cases.size(), 5u * 7u);
    ASSERT_EQ(parallel.cases.size(), serial.cases.size());
    int stops = 0;
    for (size_t i = 0; i < serial.cases.size(); ++i) {
        const AdsbCase& a = serial.cases[i];
        const AdsbCase& b = parallel.cases[i];
        EXPECT_EQ(a.departureOffsetMin, b.departureOffsetMin);
        EXPECT_EQ(a.crossTrackM, b.crossTrackM);
        ASSERT_EQ(a.report.outages.size(), b.report.outages.size());
        for (size_t k = 0; k < a.report.outages.size(); ++k) {
            EXPECT_EQ(a.report.outages[k].durationS, b.report.outages[k].durationS);
            EXPECT_EQ(a.report.outages[k].startPosition.latRad,
                      b.report.outages[k].startPosition.latRad);
        }
        stops += a.report.go ? 0 : 1;
    }
    EXPECT_EQ(serial.cases[0].departureOffsetMin, 0);
    EXPECT_EQ(serial.cases[0].crossTrackM, 0.0);
    EXPECT_EQ(serial.stopCases, stops);
    EXPECT_EQ(serial.worst, parallel.worst);
    EXPECT_EQ(serial.go, stops == 0);
    if (stops > 0) {
        EXPECT_FALSE(serial.cases[size_t(serial.worst)].report.go);
    }
}

}  // namespace
}  // namespace orvane
