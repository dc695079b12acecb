// ADS-B Out along the route: the stretches below NIC 7 and NACp 8 are those of the point check
// asked directly at every tested point, counted on the part of the route that needs ADS-B.

#include "core/adsb_check.h"

#include <gtest/gtest.h>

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
    auto direct = std::make_unique<EngineState>();
    AlmanacEntry table[33];
    for (int prn = 0; prn <= 32; ++prn) {
        table[prn] = plan.almanac[size_t(prn)];
        if (prn == 0)
            table[prn].health = kHealthDeselected;
    }
    SetEngineWeek(*direct, inputs.gpsWeek);
    LoadHealthyEntries(*direct, table);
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
        if (o.nic)
            EXPECT_LE(o.durationS, longest.durationS);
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
            if (part.outages[i].counted)
                EXPECT_TRUE(whole.outages[i].counted);
        }
        EXPECT_LE(countedPart, countedWhole);
        if (countedPart == 0)
            EXPECT_TRUE(part.go);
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
            if (other.nic == o.nic && other.passSpeedKt == o.passSpeedKt)
                EXPECT_LE(DateTimeToSeconds(DateOf(other.end), TimeOf(other.end)),
                          DateTimeToSeconds(DateOf(o.end), TimeOf(o.end)));
    }
    EXPECT_EQ(whole.passes, 11);
}

}  // namespace
}  // namespace orvane
