// The tracks of a message made routes and entry times: the validity is of times at 30W, so each
// track is entered as long before them as the flight takes from its first point to 30W.

#include "files/nat_track_plans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "files/nat_fetch.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// Great-circle distance (NM) on a sphere of 3440.065 NM, independent of the engine's legs.
double SphereNm(double lat1, double lon1, double lat2, double lon2) {
    const double r = M_PI / 180.0;
    const double d = std::acos(std::sin(lat1 * r) * std::sin(lat2 * r) +
                               std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon2 - lon1) * r));
    return d * 3440.065;
}

TEST(PlanNatTracks, EachTrackCrosses30WAtTheValiditysTimes) {
    const DateTime now(2016, 2, 10, 15, 36, 0);
    const NatMessage m = ParseNatMessage(
        testing::ReadFileBytes(testing::TestDataPath("real/nat/faa_nat_page_20160210.html")), now);
    ASSERT_TRUE(m.ok) << m.error;
    const NatTrackPlans plans = PlanNatTracks(m, {}, 15 * 60, 480.0f);
    ASSERT_EQ(plans.tracks.size(), 14u);
    for (const NatTrackPlan& plan : plans.tracks) {
        SCOPED_TRACE(plan.track.id);
        // Track Y (40/60 41/50 43/40) ends at 40W, short of 30W.
        ASSERT_EQ(plan.at30W, plan.track.id != "Y");
        if (!plan.at30W)
            continue;
        // The grid is the message's validity at 30W, each track in its own message's.
        EXPECT_EQ(plan.crossings.from, plan.track.validFrom);
        EXPECT_EQ(plan.crossings.to, plan.track.validTo);
        EXPECT_EQ(SecondsBetween(plan.entries.from, plan.crossings.from), plan.entryBefore30WS);
        EXPECT_EQ(SecondsBetween(plan.entries.to, plan.crossings.to), plan.entryBefore30WS);
        // From the first coordinate point to 30W along the track, on a sphere.
        double nm = 0.0;
        const auto& p = plan.track.points;
        size_t i = 0;
        while (p[i].named)
            ++i;
        for (; i + 1 < p.size() && !p[i + 1].named; ++i) {
            const double lon1 = p[i].lonDeg, lon2 = p[i + 1].lonDeg;
            if ((lon1 + 30.0) * (lon2 + 30.0) <= 0.0 && lon1 != -30.0) {
                // The meridian crosses this leg; the tracks' legs are short enough that a
                // linear share of the leg is within the tolerance below.
                nm += SphereNm(p[i].latDeg, lon1, p[i + 1].latDeg, lon2) * (lon1 + 30.0) /
                      (lon1 - lon2);
                break;
            }
            if (lon1 == -30.0)
                break;
            nm += SphereNm(p[i].latDeg, lon1, p[i + 1].latDeg, lon2);
        }
        EXPECT_NEAR(plan.entryBefore30WS, nm / 480.0 * 3600.0, 0.005 * nm / 480.0 * 3600.0 + 5.0);
    }
    // Track W, eastbound from 42/60: 1,316 NM before 30W, about 2 h 44 min at 480 kt.
    const NatTrackPlan& w = plans.tracks[10];
    ASSERT_EQ(w.track.id, "W");
    EXPECT_EQ(w.entryPoint, "42/60");
    EXPECT_NEAR(w.entryBefore30WS / 3600.0 * 480.0, 1316.0, 6.0);
    EXPECT_EQ(FormatIsoUtc(w.entries.from), FormatIsoUtc(AddSeconds(DateTime(2016, 2, 11, 1, 0, 0),
                                                                   -w.entryBefore30WS)));
    EXPECT_NE(DescribeNatEntry(w, 480.0f).find("entered at 42/60 2 h 4"), std::string::npos)
        << DescribeNatEntry(w, 480.0f);

    // --from and --to narrow the times at 30W.
    const NatTrackPlans narrowed = PlanNatTracks(m, {}, 15 * 60, 480.0f,
                                                 DateTime(2016, 2, 11, 2, 0, 0),
                                                 DateTime(2016, 2, 11, 3, 0, 0));
    ASSERT_EQ(narrowed.tracks.size(), 8u) << "the westbound message's validity is left out";
    EXPECT_EQ(FormatIsoUtc(narrowed.tracks[0].crossings.from), "2016-02-11T02:00:00Z");
}

TEST(PlanNatTracks, ATrackThatDoesNotReach30WIsEnteredAtItsTimes) {
    const DateTime now(2016, 2, 10, 15, 36, 0);
    const NatMessage m = ParseNatMessage(
        testing::ReadFileBytes(testing::TestDataPath("real/nat/faa_nat_page_20160210.html")), now);
    ASSERT_TRUE(m.ok) << m.error;
    NatMessage shortTrack = m;
    shortTrack.tracks = {m.tracks[12]};  // Y: 40/60 41/50 43/40, west of 30W throughout
    ASSERT_EQ(shortTrack.tracks[0].id, "Y");
    const NatTrackPlans plans = PlanNatTracks(shortTrack, {}, 15 * 60, 480.0f);
    ASSERT_EQ(plans.tracks.size(), 1u);
    EXPECT_FALSE(plans.tracks[0].at30W);
    EXPECT_EQ(plans.tracks[0].entries.from, plans.tracks[0].crossings.from);
    EXPECT_NE(DescribeNatEntry(plans.tracks[0], 480.0f).find("does not reach 30W"),
              std::string::npos);
}

// The step of tracks --fetch from the page to the copy kept, on the pages and feed parts as
// published: each gives a message whose copy is valid JSON and reads back as the same text,
// in force on the day; after its tracks have ended the copy stands in for nothing.
TEST(NatCopy, ThePublishedPagesAreKeptAndReadBack) {
    const struct {
        const char* file;
        DateTime inForce;
    } pages[] = {
        {"real/nat/faa_nat_page_20160210.html", DateTime(2016, 2, 10, 12, 0, 0)},
        {"real/nat/faa_nat_20160210_west_text.txt", DateTime(2016, 2, 10, 12, 0, 0)},
        {"real/nat/faa_natjson_20261005_part1of3.txt", DateTime(2026, 10, 5, 5, 0, 0)},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.file);
        const NatPageRead page = ReadNatPage(
            testing::ReadFileBytes(testing::TestDataPath(p.file)), p.inForce, "https://example/");
        ASSERT_TRUE(page.ok) << page.error;
        const nlohmann::json copy = nlohmann::json::parse(page.copy, nullptr, false);
        ASSERT_FALSE(copy.is_discarded());
        EXPECT_EQ(copy["message"].get<std::string>(), page.text);
        const NatCopyRead back = ReadNatCopy(page.copy, p.inForce);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.text, page.text);
        const NatCopyRead late = ReadNatCopy(page.copy, AddSeconds(p.inForce, 3 * 86400));
        EXPECT_FALSE(late.ok);
        EXPECT_NE(late.error.find("no longer valid"), std::string::npos) << late.error;
    }
}

}  // namespace
}  // namespace orvane
