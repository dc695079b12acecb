// SEM almanacs read into the same entries as their YUMA twins, and both formats written back.

#include "formats/almanac_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/prediction.h"
#include "files/route_file.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::ReadFileBytes;
using testing::TestDataPath;

// Both files hold the same almanac, week 384 with time of applicability 147456, and the tests
// below depend on that.
const char kSem[] = "almanacs/sem/spacelab_almanac.sem.week0384.147456.crlf.txt";
const char kYuma[] = "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt";

// Within the YUMA file's printed precision (10 significant digits) both round to the same
// float or to neighbouring ones.
void ExpectSameFloat(float a, float b, const char* what) {
    // The allowance is one float step at b. For a sqrt(A) near 5153.6 the step is 2^-11, about
    // 0.0005. The subtraction is done in double so that it does not round, and 1e-30 gives a
    // little room where b is zero and its step is almost nothing.
    EXPECT_LE(std::fabs(double(a) - double(b)),
              std::fabs(double(std::nextafter(b, 2.0f * b + 1.0f)) - double(b)) + 1e-30)
        << what << ": " << a << " vs " << b;
}

// Pairs the records by position, so both files must list the satellites in the same order. Health,
// week and time of applicability must be equal exactly; only the orbit and clock values get the
// one-step allowance.
void ExpectTwins(const YumaParseResult& a, const YumaParseResult& b) {
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); ++i) {
        SCOPED_TRACE(a.records[i].prn);
        const AlmanacEntry& x = a.records[i].entry;
        const AlmanacEntry& y = b.records[i].entry;
        EXPECT_EQ(a.records[i].prn, b.records[i].prn);
        EXPECT_EQ(x.health, y.health);
        EXPECT_EQ(x.week, y.week);
        EXPECT_EQ(x.toa, y.toa);
        ExpectSameFloat(x.eccentricity, y.eccentricity, "eccentricity");
        ExpectSameFloat(x.inclination, y.inclination, "inclination");
        ExpectSameFloat(x.rightAscensionRate, y.rightAscensionRate, "rate of right ascension");
        ExpectSameFloat(x.sqrtA, y.sqrtA, "sqrt(A)");
        ExpectSameFloat(x.rightAscension, y.rightAscension, "right ascension");
        ExpectSameFloat(x.argOfPerigee, y.argOfPerigee, "argument of perigee");
        ExpectSameFloat(x.meanAnomaly, y.meanAnomaly, "mean anomaly");
        ExpectSameFloat(x.af0, y.af0, "af0");
        ExpectSameFloat(x.af1, y.af1, "af1");
    }
}

TEST(ParseSemAlmanac, GivesTheEntriesOfItsYumaTwin) {
    const YumaParseResult sem = ParseSemAlmanac(ReadFileBytes(TestDataPath(kSem)));
    ASSERT_FALSE(sem.corrupt) << DescribeParseError(sem);
    EXPECT_EQ(sem.headerWeek, 384);
    const YumaParseResult yuma = ParseYumaAlmanac(ReadFileBytes(TestDataPath(kYuma)));
    ExpectTwins(sem, yuma);
    // Index 12 is PRN 13 only because the file lists the PRNs from 1 upwards without a gap.
    EXPECT_EQ(sem.records[12].entry.health, 63) << "PRN 13 is unhealthy in both";
}

// One float step in an orbit value must not move an outage, so the two almanacs are run through
// the whole prediction and the results compared for equality.
TEST(ParseSemAlmanac, TwinsGiveTheSamePredictionsOnEverySharedRoute) {
    const YumaParseResult sem = ParseSemAlmanac(ReadFileBytes(TestDataPath(kSem)));
    const YumaParseResult yuma = ParseYumaAlmanac(ReadFileBytes(TestDataPath(kYuma)));
    // Indexed by the PRN itself, 1 to 32, hence 33 entries with slot 0 unused.
    AlmanacEntry a[33], b[33];
    // Every slot is marked before the records are copied in, so that a PRN absent from the file
    // reads as having no record.
    for (int prn = 0; prn <= 32; ++prn)
        a[prn].health = b[prn].health = kHealthNoRecord;
    for (const YumaRecord& r : sem.records)
        a[r.prn] = r.entry;
    for (const YumaRecord& r : yuma.records)
        b[r.prn] = r.entry;
    // One engine state serves all twenty predictions: five routes, two exclusions, two almanacs. A
    // result must therefore not depend on the run before it.
    auto engine = std::make_unique<EngineState>();
    for (const char* route : {"nat_eggx_20251005_trackG_EGLL_YYT.txt", "pacific_R465_SFO_HNL.txt",
                              "nopac_R220_TED_NIPPI_cross180.txt", "polar_B480_DEVID_AI.txt",
                              "short_HNL_MAGGI_2wpt.txt"}) {
        SCOPED_TRACE(route);
        const RouteReadResult read = ReadRouteFile(TestDataPath(std::string("routes/") + route));
        ASSERT_TRUE(read.ok);
        // The inputs keep a bare pointer to these points, so the vector must stay alive and
        // unchanged until both predictions are done.
        std::vector<RouteWaypoint> points;
        for (const RouteRow& row : read.rows)
            points.push_back(row.waypoint);
        // A thinned sky, so that there are outages to compare.
        for (uint32_t excluded : {0u, 0x0F0F0F0Fu}) {
            PredictionInputs in;
            in.waypoints = points.data();
            in.waypointCount = int32_t(points.size());
            // 0x0F0F0F0F has 16 of its 32 bits set, which takes half of the PRNs out; 0 leaves
            // them all in.
            in.excludedPrns = excluded;
            // The departure has to fit the almanac. Week 384 is GPS week 2432 less two rollovers
            // of 1024; it begins on Sunday 16 August 2026, and 147456 seconds into it is Monday
            // the 17th at 16:57:36, about eight hours after this departure.
            in.departure = DateTime(2026, 8, 17, 9, 0, 0);
            in.plannedSpeedKt = 450.0f;
            in.maxAllowedOutageMin = 10.0f;
            in.gpsWeek = 384;
            in.almanac = a;
            const PredictionResults fromSem = Predict(in, *engine);
            // Only the almanac is exchanged between the two runs, so a difference in the results
            // can come from nothing else.
            in.almanac = b;
            const PredictionResults fromYuma = Predict(in, *engine);
            EXPECT_EQ(fromSem.fde.durationMin, fromYuma.fde.durationMin);
            EXPECT_EQ(fromSem.fde.start, fromYuma.fde.start);
            EXPECT_EQ(fromSem.fde.available, fromYuma.fde.available);
            EXPECT_EQ(fromSem.gps.durationMin, fromYuma.gps.durationMin);
            EXPECT_EQ(fromSem.gps.available, fromYuma.gps.available);
        }
    }
}

TEST(ParseSemAlmanac, BrokenTextsAreRefusedWithTheirLine) {
    const YumaParseResult shortRecord = ParseSemAlmanac(
        ReadFileBytes(TestDataPath("almanacs/malformed/orekit_wrong_sem.week0862.txt")));
    EXPECT_TRUE(shortRecord.corrupt);
    EXPECT_EQ(shortRecord.errorLine, 9) << DescribeParseError(shortRecord);
    EXPECT_NE(shortRecord.error.find("mean anomaly, af0, af1"), std::string::npos)
        << DescribeParseError(shortRecord);

    const std::string good = ReadFileBytes(TestDataPath(kSem));
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"fewer records than stated", good.substr(0, good.find("\r\n\r\n32\r\n")),
         "line 1 states 32 records"},
        {"no week line", "32  CURRENT.ALM\r\n", "expected the week"},
        {"PRN out of range", "1  X\n 384 147456\n\n40\n1\n0\n", "PRN 40 is outside"},
        {"decimal comma", "1  X\n 384 147456\n\n1\n1\n0\n 1,8E-03 4,6E-03 -2,5E-09\n",
         "expected three numbers"},
        {"a node rate no orbit has",
         "1  X\n 384 147456\n\n1\n1\n0\n 1.8E-03 4.6E-03 1.0E+30\n 5153.6 0.1 0.2\n"
         " 0.3 1.0E-04 0.0\n0\n0\n",
         "line 7: Rate of Right Ascension"},
        {"an eccentricity of 1.5",
         "1  X\n 384 147456\n\n1\n1\n0\n 1.5 4.6E-03 -2.5E-09\n 5153.6 0.1 0.2\n"
         " 0.3 1.0E-04 0.0\n0\n0\n",
         "line 7: Eccentricity 1.5 is outside"},
        {"a time of applicability beyond the week",
         "1  X\n 384 999999999\n\n1\n1\n0\n 1.8E-03 4.6E-03 -2.5E-09\n 5153.6 0.1 0.2\n"
         " 0.3 1.0E-04 0.0\n0\n0\n",
         "line 2: Time of Applicability"},
        {"a PRN listed twice while another is missing",
         "2  X\n 384 147456\n\n1\n1\n0\n 1.8E-03 4.6E-03 -2.5E-09\n 5153.6 0.1 0.2\n"
         " 0.3 1.0E-04 0.0\n0\n0\n\n1\n1\n0\n 1.8E-03 4.6E-03 -2.5E-09\n 5153.6 0.1 0.2\n"
         " 0.3 1.0E-04 0.0\n0\n0\n",
         "line 13: PRN 1 is listed twice (lines 4 and 13)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const YumaParseResult r = ParseSemAlmanac(c.text);
        EXPECT_TRUE(r.corrupt);
        // Searches the description and not the bare error, because the description is what carries
        // the line number.
        EXPECT_NE(DescribeParseError(r).find(c.error), std::string::npos) << DescribeParseError(r);
    }
}

TEST(AlmanacFormats, RecognisedByContentAndWrittenWithoutLoss) {
    const std::string sem = ReadFileBytes(TestDataPath(kSem));
    const std::string yuma = ReadFileBytes(TestDataPath(kYuma));
    // Only the text is passed in, never the file name, so the extension cannot decide the format.
    EXPECT_EQ(RecogniseAlmanacFormat(sem), AlmanacFormat::Sem);
    EXPECT_EQ(RecogniseAlmanacFormat(yuma), AlmanacFormat::Yuma);
    EXPECT_EQ(RecogniseAlmanacFormat(
                  ReadFileBytes(TestDataPath("almanacs/sem/orekit_current.week0862.crlf.al3"))),
              AlmanacFormat::Sem);

    // YUMA -> SEM -> YUMA, and SEM -> YUMA, give back the very same floats.
    const YumaParseResult fromYuma = ParseYumaAlmanac(yuma);
    // The angles are in radians in YUMA and in semicircles in SEM, so each passes through a
    // conversion on the way out and another on the way back.
    const YumaParseResult throughSem =
        ParseSemAlmanac(SemAlmanacText(fromYuma.records, fromYuma.headerWeek));
    ASSERT_FALSE(throughSem.corrupt) << DescribeParseError(throughSem);
    const YumaParseResult fromSem = ParseSemAlmanac(sem);
    const YumaParseResult throughYuma =
        ParseYumaAlmanac(YumaAlmanacText(fromSem.records, fromSem.headerWeek));
    // Pointers, so that the parsed results are not copied into the list; both pairs are then
    // checked by the same loop.
    for (auto [a, b] : {std::pair{&fromYuma, &throughSem}, std::pair{&fromSem, &throughYuma}}) {
        ASSERT_EQ(a->records.size(), b->records.size());
        for (size_t i = 0; i < a->records.size(); ++i) {
            const AlmanacEntry& x = a->records[i].entry;
            const AlmanacEntry& y = b->records[i].entry;
            // Exact equality here, unlike between the twins: these texts come from our own
            // writers, which must print enough digits to bring back the same float. Nine
            // significant digits are needed for that in general.
            EXPECT_EQ(x.eccentricity, y.eccentricity);
            EXPECT_EQ(x.inclination, y.inclination);
            EXPECT_EQ(x.rightAscensionRate, y.rightAscensionRate);
            EXPECT_EQ(x.rightAscension, y.rightAscension);
            EXPECT_EQ(x.argOfPerigee, y.argOfPerigee);
            EXPECT_EQ(x.meanAnomaly, y.meanAnomaly);
            EXPECT_EQ(x.sqrtA, y.sqrtA);
            EXPECT_EQ(x.af0, y.af0);
            EXPECT_EQ(x.af1, y.af1);
            EXPECT_EQ(x.health, y.health);
        }
    }
}

}  // namespace
}  // namespace orvane
