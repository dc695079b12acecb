// Every text of ../shared/testdata/real as the public services and devices publish it, read to
// what a person reads in it. None of these texts was written here: where a reader and the real
// form disagree, the real form is right.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/iso_time.h"
#include "core/outage_ledger.h"
#include "formats/nat_tracks.h"
#include "formats/outage_notices.h"
#include "formats/route_import.h"
#include "formats/waypoint_list.h"
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::ReadFileBytes;
using testing::TestDataPath;

// Paths are given below the real directory, such as nanu/2022/2022001.nnu. The content is handed
// on without trimming here, so any headings or markup around a message are part of what the
// readers must cope with.
std::string Real(const std::string& relative) {
    return ReadFileBytes(TestDataPath("real/" + relative));
}

// Times are compared as text, so a failure prints two readable dates. The expected strings must
// therefore match the formatter's form exactly, with seconds and the closing Z.
std::string Iso(const DateTime& t) {
    return FormatIsoUtc(t);
}

// ---------------------------------------------------------------------------------------------
// The NANU archive, January to September 2022: each file alone, as its subject line says.

struct NanuRow {
    // Serves twice: it makes the file name, and with "NANU " in front it is the id the reader must
    // return.
    const char* number;
    const char* type;
    int prn;            // 0: none named
    const char* start;  // "": none
    const char* end;    // "": none (until further notice, or not a window)
    // The bare number of the earlier NANU this one names, or "" for none. It must not be null,
    // because the test looks at its first character.
    const char* reference;
};

// A DECOM's window starts when the satellite became unusable (its UNUSABLE START fields), not
// at the removal its subject names.
const NanuRow kArchive2022[] = {
    {"2022001", "DECOM", 22, "2021-12-02T16:37:00Z", "", "2021058"},
    {"2022002", "GENERAL", 0, "", "", ""},
    {"2022003", "USABINIT", 22, "2022-01-26T21:40:00Z", "", ""},
    {"2022004", "UNUSUFN", 14, "2022-02-15T00:39:00Z", "", ""},
    {"2022005", "UNUSABLE", 14, "2022-02-15T00:39:00Z", "2022-02-15T21:02:00Z", "2022004"},
    {"2022006", "FCSTDV", 32, "2022-02-24T09:30:00Z", "2022-02-24T21:30:00Z", ""},
    {"2022007", "FCSTSUMM", 32, "2022-02-24T09:46:00Z", "2022-02-24T14:48:00Z", "2022006"},
    {"2022008", "FCSTDV", 2, "2022-03-10T23:45:00Z", "2022-03-11T11:45:00Z", ""},
    {"2022009", "FCSTDV", 30, "2022-03-17T14:30:00Z", "2022-03-18T02:30:00Z", ""},
    {"2022010", "FCSTSUMM", 2, "2022-03-10T23:56:00Z", "2022-03-11T04:18:00Z", "2022008"},
    {"2022011", "FCSTDV", 20, "2022-03-24T15:30:00Z", "2022-03-25T03:30:00Z", ""},
    {"2022012", "FCSTSUMM", 30, "2022-03-17T14:34:00Z", "2022-03-17T19:20:00Z", "2022009"},
    {"2022013", "FCSTSUMM", 20, "2022-03-24T15:30:00Z", "2022-03-24T23:24:00Z", "2022011"},
    {"2022014", "UNUSUFN", 14, "2022-03-28T07:40:00Z", "", ""},
    {"2022015", "FCSTSUMM", 14, "2022-03-28T07:40:00Z", "2022-03-28T20:35:00Z", "2022014"},
    {"2022016", "GENERAL", 0, "", "", ""},
    {"2022017", "UNUSABLE", 14, "2022-03-28T07:40:00Z", "2022-03-28T20:35:00Z", "2022014"},
    {"2022018", "FCSTDV", 21, "2022-04-08T03:15:00Z", "2022-04-08T15:15:00Z", ""},
    {"2022019", "FCSTSUMM", 21, "2022-04-08T03:15:00Z", "2022-04-08T13:42:00Z", "2022018"},
    {"2022020", "FCSTDV", 17, "2022-04-21T15:30:00Z", "2022-04-22T03:30:00Z", ""},
    {"2022021", "FCSTSUMM", 17, "2022-04-21T16:13:00Z", "2022-04-21T21:14:00Z", "2022020"},
    {"2022022", "FCSTDV", 18, "2022-05-19T20:15:00Z", "2022-05-20T08:15:00Z", ""},
    {"2022023", "FCSTSUMM", 18, "2022-05-19T20:19:00Z", "2022-05-20T02:03:00Z", "2022022"},
    {"2022024", "FCSTDV", 12, "2022-05-26T17:15:00Z", "2022-05-27T05:15:00Z", ""},
    {"2022025", "USABINIT", 11, "2022-05-25T17:12:00Z", "", ""},
    {"2022026", "FCSTSUMM", 12, "2022-05-26T17:26:00Z", "2022-05-27T00:07:00Z", "2022024"},
    {"2022027", "FCSTDV", 15, "2022-06-07T12:15:00Z", "2022-06-08T00:15:00Z", ""},
    {"2022028", "FCSTSUMM", 15, "2022-06-07T13:17:00Z", "2022-06-07T20:44:00Z", "2022027"},
    {"2022029", "FCSTDV", 9, "2022-06-24T07:45:00Z", "2022-06-24T19:45:00Z", ""},
    {"2022030", "FCSTSUMM", 9, "2022-06-24T08:15:00Z", "2022-06-24T13:35:00Z", "2022029"},
    {"2022031", "FCSTDV", 8, "2022-06-30T07:30:00Z", "2022-06-30T19:30:00Z", ""},
    {"2022032", "FCSTSUMM", 8, "2022-06-30T07:36:00Z", "2022-06-30T14:31:00Z", "2022031"},
    {"2022033", "FCSTDV", 2, "2022-07-14T14:25:00Z", "2022-07-15T14:25:00Z", ""},
    {"2022034", "FCSTSUMM", 2, "2022-07-14T15:24:00Z", "2022-07-14T22:16:00Z", "2022033"},
    {"2022035", "FCSTDV", 4, "2022-07-29T02:00:00Z", "2022-07-29T14:00:00Z", ""},
    {"2022036", "FCSTSUMM", 4, "2022-07-29T02:27:00Z", "2022-07-29T07:33:00Z", "2022035"},
    {"2022037", "FCSTDV", 31, "2022-08-11T22:15:00Z", "2022-08-12T10:15:00Z", ""},
    {"2022038", "FCSTSUMM", 31, "2022-08-11T22:39:00Z", "2022-08-12T04:28:00Z", "2022037"},
    {"2022039", "FCSTMX", 10, "2022-08-23T13:00:00Z", "2022-09-02T13:00:00Z", ""},
    {"2022040", "FCSTUUFN", 25, "2022-08-19T14:56:00Z", "", ""},
    {"2022041", "UNUSUFN", 25, "2022-08-19T14:56:00Z", "", ""},
    {"2022042", "GENERAL", 0, "", "", ""},
    {"2022043", "FCSTCANC", 25, "2022-08-19T14:56:00Z", "", "2022040"},
    {"2022044", "UNUSABLE", 25, "2022-08-19T14:56:00Z", "2022-08-19T17:23:00Z", "2022041"},
    {"2022045", "FCSTSUMM", 10, "2022-08-23T13:03:00Z", "2022-08-29T18:49:00Z", "2022039"},
    {"2022046", "FCSTDV", 26, "2022-09-08T12:15:00Z", "2022-09-09T00:15:00Z", ""},
    {"2022047", "UNUSUFN", 23, "2022-09-08T06:51:00Z", "", ""},
    {"2022048", "FCSTSUMM", 26, "2022-09-08T12:29:00Z", "2022-09-08T17:57:00Z", "2022046"},
    {"2022049", "FCSTDV", 6, "2022-09-15T15:00:00Z", "2022-09-16T03:00:00Z", ""},
    {"2022050", "UNUSUFN", 30, "2022-09-14T20:03:00Z", "", ""},
    {"2022051", "UNUSABLE", 30, "2022-09-14T20:03:00Z", "2022-09-14T22:33:00Z", "2022050"},
    {"2022052", "FCSTCANC", 6, "2022-09-15T15:00:00Z", "", "2022049"},
};

// Each file is read with no ledger, so a row holds what that one text says. 2022004 therefore has
// no end here, although 2022005 later closes it.
TEST(PublishedNanus, EveryNanuOfTheArchiveReadsAsItsSubjectSays) {
    for (const NanuRow& row : kArchive2022) {
        // The loop runs over 52 files with the same checks, so the number in the trace is what
        // tells which file failed.
        SCOPED_TRACE(row.number);
        const std::vector<NoticeUnit> units =
            ReadOutageNotices(Real("nanu/2022/" + std::string(row.number) + ".nnu"));
        // Fatal, because units[0] is used from here on; an empty result would otherwise be
        // indexed.
        ASSERT_EQ(units.size(), 1u);
        ASSERT_FALSE(units[0].refused) << DescribeRefusal(units[0]);
        const OutageNotice& n = units[0].notice;
        EXPECT_EQ(n.id, "NANU " + std::string(row.number));
        EXPECT_EQ(n.type, row.type);
        // PRN 0 must give an empty list, not a list holding 0: the GENERAL row 2022002 expects {},
        // while 2022001 expects {22}.
        EXPECT_EQ(n.prns, row.prn ? std::vector<int32_t>{row.prn} : std::vector<int32_t>{});
        // One comparison checks both the flag and the time. A notice without a start yields "",
        // which matches only an empty column, so a missing time and an unexpected one both fail.
        EXPECT_EQ(n.hasStart ? Iso(n.start) : "", row.start);
        EXPECT_EQ(n.hasEnd ? Iso(n.end) : "", row.end);
        // The table's "2022004" is expected as "NANU 2022004", the same form as an id, so a
        // reference can be matched to the notice it names.
        EXPECT_EQ(n.reference, *row.reference ? "NANU " + std::string(row.reference) : "");
    }
}

// The archive's own chains, applied in number order as an update does: the windows a person
// reading the nine months of NANUs would list.
TEST(PublishedNanus, TheArchivesChainsGiveTheWindowsInForce) {
    // One ledger lives through the whole loop, since later notices act on what earlier ones left
    // there. The order of the table supplies the number order: 2022005 must come after the 2022004
    // it refers to.
    OutageLedger ledger;
    for (const NanuRow& row : kArchive2022) {
        SCOPED_TRACE(row.number);
        const std::vector<NoticeUnit> units =
            ReadOutageNotices(Real("nanu/2022/" + std::string(row.number) + ".nnu"));
        // No notice may be refused, the GENERAL ones included, even though they add no window. A
        // refusal stops the test here, because the windows compared below would rest on an
        // incomplete chain.
        for (const NoticeOutcome& o : ApplyOutageNotices(ledger, NoticesOf(units)))
            ASSERT_FALSE(o.refused) << o.text;
    }
    struct Window {
        int prn;
        const char* start;
        const char* end;  // "": until further notice
    };
    // Windows stand in the order of the notices that opened them, not by start time: PRN 10 from
    // 2022039 (23 August) precedes PRN 25 from 2022041 (19 August). A summary replaces the
    // forecast times, so PRN 32 has 09:46 to 14:48 instead of 09:30 to 21:30. 2022003 names no
    // reference yet ends PRN 22's window, while the USABINIT for PRN 11 has no outage to end and
    // leaves no row.
    const Window expected[] = {
        // Decommissioned; its PRN given to another satellite, usable from 26 January.
        {22, "2021-12-02T16:37:00Z", "2022-01-26T21:40:00Z"},
        {14, "2022-02-15T00:39:00Z", "2022-02-15T21:02:00Z"},  // 004 closed by 005
        {32, "2022-02-24T09:46:00Z", "2022-02-24T14:48:00Z"},
        {2, "2022-03-10T23:56:00Z", "2022-03-11T04:18:00Z"},
        {30, "2022-03-17T14:34:00Z", "2022-03-17T19:20:00Z"},
        {20, "2022-03-24T15:30:00Z", "2022-03-24T23:24:00Z"},
        {14, "2022-03-28T07:40:00Z", "2022-03-28T20:35:00Z"},  // 014 summarised, then closed
        {21, "2022-04-08T03:15:00Z", "2022-04-08T13:42:00Z"},
        {17, "2022-04-21T16:13:00Z", "2022-04-21T21:14:00Z"},
        {18, "2022-05-19T20:19:00Z", "2022-05-20T02:03:00Z"},
        {12, "2022-05-26T17:26:00Z", "2022-05-27T00:07:00Z"},
        {15, "2022-06-07T13:17:00Z", "2022-06-07T20:44:00Z"},
        {9, "2022-06-24T08:15:00Z", "2022-06-24T13:35:00Z"},
        {8, "2022-06-30T07:36:00Z", "2022-06-30T14:31:00Z"},
        {2, "2022-07-14T15:24:00Z", "2022-07-14T22:16:00Z"},
        {4, "2022-07-29T02:27:00Z", "2022-07-29T07:33:00Z"},
        {31, "2022-08-11T22:39:00Z", "2022-08-12T04:28:00Z"},
        {10, "2022-08-23T13:03:00Z", "2022-08-29T18:49:00Z"},
        {25, "2022-08-19T14:56:00Z", "2022-08-19T17:23:00Z"},  // 040 cancelled by 043
        {26, "2022-09-08T12:29:00Z", "2022-09-08T17:57:00Z"},
        {23, "2022-09-08T06:51:00Z", ""},                      // still out on 30 September
        {30, "2022-09-14T20:03:00Z", "2022-09-14T22:33:00Z"},  // 049 cancelled by 052
    };
    // Cancelled forecasts must not appear here: PRN 6, forecast by 2022049 and cancelled by
    // 2022052, has no expected row at all.
    const std::vector<OutageWindow> windows = ActiveWindows(ledger);
    // Fatal, because the loop below indexes expected with the positions of windows and would run
    // past its end if there were more of them.
    ASSERT_EQ(windows.size(), std::size(expected));
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i].prn, expected[i].prn);
        EXPECT_EQ(Iso(windows[i].start), expected[i].start);
        // For an open window the end is not looked at; the flag alone decides. PRN 23 is the one
        // row that expects this.
        EXPECT_EQ(windows[i].open ? "" : Iso(windows[i].end), expected[i].end);
    }
    int cancelled = 0;
    // Cancelling marks an entry and keeps it in the ledger, so the cancelled forecasts can still
    // be found here by the notice they came from.
    for (const LedgerEntry& e : ledger.entries) {
        if (e.cancelled) {
            ++cancelled;
            EXPECT_TRUE(e.window.source == "NANU 2022040" || e.window.source == "NANU 2022049")
                << e.window.source;
        }
    }
    // The loop checks just those entries that are marked, so it would pass if nothing had been
    // cancelled. The count requires both cancellations, 2022043 on 2022040 and 2022052 on 2022049.
    EXPECT_EQ(cancelled, 2);
}

// ---------------------------------------------------------------------------------------------
// GPS NOTAMs as the FAA lists them.

TEST(PublishedNotams, EachListingGivesItsWindowUnderItsOwnNumber) {
    // GPS 11/153 appears twice, as plain text and as a saved web page, with the same expected
    // values: the markup must change neither the number nor the window.
    struct Case {
        const char* file;
        const char* id;
        int prn;
        const char* start;
        const char* end;
    } cases[] = {
        {"notam/faa_2005_gps02-001_prn26.txt", "NOTAM GPS 02/001", 26, "2005-02-08T21:00:00Z",
         "2005-02-09T09:00:00Z"},
        {"notam/faa_2018_gps11-153_prn18.txt", "NOTAM GPS 11/153", 18, "2018-11-19T14:00:00Z",
         "2019-02-16T23:59:00Z"},
        {"notam/faa_2018_gps11-153_prn18_pilotweb_html.txt", "NOTAM GPS 11/153", 18,
         "2018-11-19T14:00:00Z", "2019-02-16T23:59:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<NoticeUnit> units = ReadOutageNotices(Real(c.file));
        ASSERT_EQ(units.size(), 1u);
        ASSERT_FALSE(units[0].refused) << DescribeRefusal(units[0]);
        const OutageNotice& n = units[0].notice;
        EXPECT_EQ(n.id, c.id);
        EXPECT_EQ(n.prns, std::vector<int32_t>{c.prn});
        EXPECT_EQ(Iso(n.start), c.start);
        // Checked before the end is formatted, because the time means something only when the flag
        // is set.
        ASSERT_TRUE(n.hasEnd);
        EXPECT_EQ(Iso(n.end), c.end);
    }
    // An interference test: GPS may not be available within a radius of a place, the radius
    // given per altitude. It names no satellite: it is read as the area, to its radii, levels
    // and times, under its own number.
    const std::vector<NoticeUnit> test =
        ReadOutageNotices(Real("notam/faa_2018_gps10-155_interference_test.txt"));
    ASSERT_EQ(test.size(), 1u);
    ASSERT_FALSE(test[0].refused) << DescribeRefusal(test[0]);
    EXPECT_EQ(test[0].notice.id, "NOTAM GPS 10/155");
    EXPECT_EQ(test[0].notice.type, "interference");
    EXPECT_TRUE(test[0].notice.prns.empty());
    // Fatal, because reading through an empty optional on the next line is undefined behaviour.
    ASSERT_TRUE(test[0].notice.area.has_value());
    // A reference into the vector test, which lives to the end of this function and is not
    // changed, so it stays valid for the checks below.
    const InterferenceArea& area = *test[0].notice.area;
    // The area's label leaves out the "NOTAM " that the notice's id carries.
    EXPECT_EQ(area.label, "GPS 10/155");
    EXPECT_EQ(area.shape, AreaShape::Circle);
    // 35 degrees 21 minutes 19 seconds north is 35 + 0.35 + 0.005278 = 35.355278.
    EXPECT_NEAR(area.centreLatDeg, 35.0 + 21.0 / 60 + 19.0 / 3600, 1e-9);
    // West is negative, and the minus must cover the whole sum: 116 degrees 34 minutes 5 seconds
    // gives -116.568056. Negating the degrees alone would put the centre more than a degree too
    // far east.
    EXPECT_NEAR(area.centreLonDeg, -(116.0 + 34.0 / 60 + 5.0 / 3600), 1e-9);
    struct Band {
        double altitudeFt;
        bool agl;
        double radiusNm;
    };
    // Highest altitude first, the order in which the radii must come back, since they are compared
    // by index. The radius shrinks with height, from 270 NM at 40000 ft to 87 NM at 50 ft, and the
    // two lowest are measured above ground.
    const std::vector<Band> bands = {
        {40000, false, 270}, {25000, false, 221}, {10000, false, 148}, {4000, true, 111},
        {50, true, 87}};
    ASSERT_EQ(area.radii.size(), bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        // Exact comparison is sound here because the values are whole numbers, which a double
        // holds without rounding.
        EXPECT_EQ(area.radii[i].altitudeFt, bands[i].altitudeFt) << i;
        EXPECT_EQ(area.radii[i].aboveGround, bands[i].agl) << i;
        EXPECT_EQ(area.radii[i].radiusNm, bands[i].radiusNm) << i;
    }
    EXPECT_EQ(area.lowerFt, 0.0);
    EXPECT_EQ(area.upperFt, kUnlimitedFt);
    EXPECT_EQ(Iso(area.start), "2018-10-27T18:30:00Z");
    EXPECT_EQ(Iso(area.end), "2018-10-27T20:30:00Z");
    // The area applies for one stretch of two hours, 18:30 to 20:30, so there must be no daily
    // periods within it.
    EXPECT_TRUE(area.daily.empty());
}

// ---------------------------------------------------------------------------------------------
// North Atlantic track messages: the public page saved, its message copied as text, and a part
// of the FAA's data feed.

std::string PointsOf(const NatTrack& track) {
    // Joins the points as the message spells them, so "5530/20" is compared as written and its
    // conversion to degrees is checked separately below. A track without points gives "".
    std::string text;
    for (const NatTrackPoint& p : track.points)
        text += (text.empty() ? "" : " ") + p.text;
    return text;
}

TEST(PublishedNatMessages, EachFormReadsToItsTracksAndValidityAt30W) {
    // The parser is told the current time instead of taking it from the clock, so the results do
    // not change with the day the test runs. The first value falls inside the 11:30 to 19:00
    // validity of 10 February 2016.
    const DateTime feb2016(2016, 2, 10, 15, 36, 0), oct2026(2026, 10, 5, 0, 0, 0);
    struct Track {
        const char* id;
        const char* points;
    };
    struct Message {
        const char* heading;
        // The message identifier is the day of the year: 41 is 10 February (31 + 10) and 42 the
        // day after. -1 stands for none, as in the data feed case, which has no heading either.
        int tmi;
        const char* from;
        const char* to;
        // The track letters run together in message order, so "ABCDEF" stands for six tracks.
        const char* trackIds;
    };
    struct Case {
        const char* file;
        DateTime now;
        std::vector<Message> messages;
        // A sample compared point by point; the remaining tracks are covered by the letters of
        // their message and by the total.
        std::vector<Track> someTracks;
        // The total over every message in the file: the saved page has 6 (A to F) and 8 (S to Z),
        // which makes 14.
        size_t tracks;
        // The data feed file is part 1 of 3, so two notes are expected, one for each part that is
        // absent.
        size_t notes;  // parts of the message not in the file
    } cases[] = {
        {"nat/faa_nat_page_20160210.html",
         feb2016,
         {{"092051 EGGXZOZX", 41, "2016-02-10T11:30:00Z", "2016-02-10T19:00:00Z", "ABCDEF"},
          {"101359 CZQXZQZX", 42, "2016-02-11T01:00:00Z", "2016-02-11T08:00:00Z", "STUVWXYZ"}},
         {{"A", "SUNOT 57/20 57/30 57/40 56/50 JANJO"},
          {"C", "ETARI 5530/20 5530/30 5530/40 5430/50 MELDI"},
          {"W", "DOVEY 42/60 44/50 46/40 47/30 48/20 48/15 OMOKO GUNSO"},
          {"Y", "SLATN 40/60 41/50 43/40"}},
         14,
         0},
        {"nat/faa_nat_20160210_west_text.txt",
         feb2016,
         {{"092051 EGGXZOZX", 41, "2016-02-10T11:30:00Z", "2016-02-10T19:00:00Z", "ABCDEF"}},
         {{"B", "PIKIL 56/20 56/30 56/40 55/50 LOMSI"}, {"F", "MALOT 53/20 53/30 53/40 52/50 TUDEP"}},
         6,
         0},
        {"nat/faa_natjson_20261005_part1of3.txt",
         oct2026,
         {{"", -1, "2026-10-05T01:00:00Z", "2026-10-05T08:00:00Z", "TV"}},
         {{"T", "TUDEP 52/50 55/40 56/30 57/20 SUNOT KESIX"},
          {"V", "BUDAR 5030/50 5330/40 5430/30 5530/20 ETARI MOGLO"}},
         2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const NatMessage m = ParseNatMessage(Real(c.file), c.now);
        ASSERT_TRUE(m.ok) << m.error;
        // Fatal, because both lists are walked with one index below.
        ASSERT_EQ(m.messageInfo.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            SCOPED_TRACE(i);
            const NatMessageInfo& info = m.messageInfo[i];
            EXPECT_EQ(info.heading, c.messages[i].heading);
            EXPECT_EQ(info.tmi, c.messages[i].tmi);
            EXPECT_EQ(Iso(info.validFrom), c.messages[i].from);
            EXPECT_EQ(Iso(info.validTo), c.messages[i].to);
            EXPECT_EQ(info.trackIds, c.messages[i].trackIds);
        }
        EXPECT_EQ(m.tracks.size(), c.tracks);
        EXPECT_EQ(m.notes.size(), c.notes);
        for (const Track& expected : c.someTracks) {
            SCOPED_TRACE(expected.id);
            // Tracks are looked up by letter, so this sample does not depend on their position in
            // the result.
            const auto track = std::find_if(m.tracks.begin(), m.tracks.end(),
                                            [&](const NatTrack& t) { return t.id == expected.id; });
            // Stops before the iterator is dereferenced, which must not happen when the letter was
            // not found.
            ASSERT_NE(track, m.tracks.end());
            EXPECT_EQ(PointsOf(*track), expected.points);
        }
    }
    // Coordinates as the message writes them: 5530/20 is 55 30N 020W, 42/60 is 42N 060W.
    const NatMessage page = ParseNatMessage(Real("nat/faa_nat_page_20160210.html"), feb2016);
    ASSERT_TRUE(page.ok) << page.error;
    // Tracks keep the order of the page, so index 2 is C. Its point 0 is ETARI and point 1 is
    // 5530/20: 55 + 30/60 = 55.5.
    EXPECT_DOUBLE_EQ(page.tracks[2].points[1].latDeg, 55.5);
    EXPECT_DOUBLE_EQ(page.tracks[2].points[1].lonDeg, -20.0);
    // Six tracks A to F come first, then S, T, U, V, W, so W is at 6 + 4 = 10. The id is checked
    // next, so a change of order is reported as such and not as a wrong coordinate.
    const NatTrack& w = page.tracks[10];
    ASSERT_EQ(w.id, "W");
    EXPECT_DOUBLE_EQ(w.points[1].latDeg, 42.0);
    EXPECT_DOUBLE_EQ(w.points[1].lonDeg, -60.0);
    // W runs from 42/60 to 48/15, from 60W towards 15W, hence east. Track A goes from 20W to 40W,
    // hence west.
    EXPECT_EQ(w.direction, "east");
    EXPECT_EQ(page.tracks[0].direction, "west");
    // The page given as a file and the text it shows read alike.
    const NatMessage text = ParseNatMessage(Real("nat/faa_nat_20160210_west_text.txt"), feb2016);
    ASSERT_TRUE(text.ok) << text.error;
    // Bounded by the text's six tracks, because the page goes on with eight more from its second
    // message. The comparison relies on A to F coming first in both.
    for (size_t i = 0; i < text.tracks.size(); ++i)
        EXPECT_EQ(PointsOf(text.tracks[i]), PointsOf(page.tracks[i]));
}

// ---------------------------------------------------------------------------------------------
// Flight plans as filed. The positions of the named points are written here: the test is that
// each name is placed from the list, in the route's order, and nothing else is.

const NamedPoints kFixes = {
    {"BOBAV", {-2.0, -37.0}},   {"MAGNO", {0.0, -35.0}},    {"AMDOL", {6.0, -32.0}},
    {"IREDO", {12.0, -28.0}},   {"TENPA", {20.0, -24.0}},   {"ORVEK", {28.0, -19.0}},
    {"BEXAL", {34.0, -14.0}},   {"LIGRA", {38.0, -10.0}},   {"SBFZ", {-3.7763, -38.5326}},
    {"LPPT", {38.7813, -9.1359}}, {"KONAN", {51.0, 2.0}},   {"EVRIN", {51.5, -5.0}},
    {"MALOT", {53.0, -15.0}},   {"JOOPY", {49.0, -52.0}},   {"TUSKY", {43.0, -67.0}},
    {"PLYMM", {41.8, -70.3}},
};

// Names are joined in route order. A position written in the route has its own text as its name,
// so 53N020W appears in the result like a named point.
std::string IdentsOf(const RouteImport& route) {
    std::string text;
    for (const ImportedPoint& p : route.points)
        text += (text.empty() ? "" : " ") + p.name;
    return text;
}

// Each text is imported twice: with the list, to check the route, and without it, to check which
// tokens are taken for names that need a place.
TEST(PublishedFlightPlans, EachReadsToItsRouteAndNamesOnlyItsOwnPoints) {
    struct Case {
        const char* file;
        const char* route;     // placed from kFixes, as a person reads it
        // SBFZ and LPPT are in the second route but not here, so aerodromes without a position are
        // not reported as missing. 53N020W is not here either, as it carries its own position.
        const char* unplaced;  // with no list: the names that need one, and no other token
        std::vector<std::string> skipped;
    } cases[] = {
        {"fpl/tap036_sbfz_lppt_item15.txt", "BOBAV MAGNO AMDOL IREDO TENPA ORVEK BEXAL LIGRA",
         "BOBAV, MAGNO, AMDOL, IREDO, TENPA, ORVEK, BEXAL, LIGRA",
         {"BOBAV2A: standard departure or arrival", "UN866: airway", "DCT: direct",
          "LIGRA9A: standard departure or arrival"}},
        {"fpl/tap036_sbfz_lppt_fullfpl.txt",
         "SBFZ BOBAV MAGNO AMDOL IREDO TENPA ORVEK BEXAL LIGRA LPPT",
         "BOBAV, MAGNO, AMDOL, IREDO, TENPA, ORVEK, BEXAL, LIGRA",
         {"M082F390 after IREDO: speed and level", "N0461F380 after BEXAL: speed and level"}},
        {"fpl/natdoc007_ots_example_nata_n276c.txt",
         "KONAN EVRIN MALOT 53N020W 52N030W JOOPY TUSKY PLYMM",
         "KONAN, EVRIN, MALOT, JOOPY, TUSKY, PLYMM",
         {"UL607: airway", "NATA: organised track", "N276C: North American route"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Real(c.file);
        const RouteImport route = ImportFlightPlanRoute(text, kFixes);
        ASSERT_TRUE(route.ok) << route.error;
        EXPECT_EQ(IdentsOf(route), c.route);
        const std::string summary = RouteSummary(route);
        // Looked for one by one as parts of the summary, so their order does not matter and the
        // summary may list further skipped tokens.
        for (const std::string& skipped : c.skipped)
            EXPECT_NE(summary.find("skipped: " + skipped), std::string::npos) << summary;
        // With an empty list the import must fail as a whole. The exact message shows that tokens
        // such as UN866 or LIGRA9A were recognised for what they are and not reported as unknown
        // points.
        const RouteImport bare = ImportFlightPlanRoute(text, {});
        EXPECT_FALSE(bare.ok);
        EXPECT_EQ(bare.error, "these names cannot be placed: " + std::string(c.unplaced) +
                                  " (not a position, an airway or a procedure; give a waypoint "
                                  "list)");
    }
    // KONAN, EVRIN and MALOT fill indexes 0 to 2, so 3 is 53N020W and 4 is 52N030W. Neither is in
    // kFixes: their degrees must come from the tokens themselves.
    const RouteImport nat = ImportFlightPlanRoute(Real(cases[2].file), kFixes);
    EXPECT_DOUBLE_EQ(nat.points[3].latDeg, 53.0);
    EXPECT_DOUBLE_EQ(nat.points[4].lonDeg, -30.0);
}

// ---------------------------------------------------------------------------------------------
// GPX from devices and libraries.

TEST(PublishedGpx, TheFirstTrackWithPointsAndALongRouteAreThinnedAlike) {
    struct Case {
        const char* file;
        double firstLat, firstLon, lastLat, lastLon;  // as the file's first and last points
        // Searched for as one piece of the summary. The first text spans a line break, so it also
        // fixes that the two notes follow each other directly.
        const char* note;
    } cases[] = {
        {"gpx/gpxpy_cerknicko-jezero.gpx", 45.772175035, 14.357659249, 45.771826180, 14.357857900,
         "the first track with points (\"ACTIVE LOG #2\") is used; 1 before it is empty "
         "(\"ACTIVE LOG\")\nnote: the file holds 6 more route(s) or track(s) with points after "
         "the one used"},
        {"gpx/gpxpy_route.gpx", 45.2787641494, 13.726695478, 45.2787783011, 13.7266552448,
         "the route's 55 points were thinned to 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The last argument selects what is read: false takes a route or track, true the file's
        // separate waypoints, as further down.
        const RouteImport route = ImportGpxRoute(Real(c.file), false);
        ASSERT_TRUE(route.ok) << route.error;
        // Both files hold more than 50 points and must come out at exactly 50; the second goes
        // from 55 to 50.
        EXPECT_EQ(route.points.size(), 50u);
        // Thinning may drop points in between but must keep both ends. A millionth of a degree is
        // about 0.1 m of latitude, so a neighbouring point would hardly pass for the end.
        EXPECT_NEAR(route.points.front().latDeg, c.firstLat, 1e-6);
        EXPECT_NEAR(route.points.front().lonDeg, c.firstLon, 1e-6);
        EXPECT_NEAR(route.points.back().latDeg, c.lastLat, 1e-6);
        EXPECT_NEAR(route.points.back().lonDeg, c.lastLon, 1e-6);
        const std::string summary = RouteSummary(route);
        EXPECT_NE(summary.find(c.note), std::string::npos) << summary;
        // The points renamed for the route file are said in one line, not one each.
        size_t renames = 0;
        // The comparison adds 1 for a note that mentions the route file and 0 otherwise, so
        // renames counts notes, not renamed points.
        for (const std::string& note : route.notes)
            renames += note.find("in the route file") != std::string::npos;
        EXPECT_EQ(renames, 1u) << summary;
    }
    // The device's waypoints, when asked for.
    const RouteImport waypoints = ImportGpxRoute(Real("gpx/gpxpy_cerknicko-jezero.gpx"), true);
    ASSERT_TRUE(waypoints.ok) << waypoints.error;
    EXPECT_EQ(waypoints.points.size(), 7u);
    // A device's name may contain spaces; it must come through whole and not be cut at the first
    // one.
    EXPECT_EQ(waypoints.points[1].name, "BACK T TH");
}

// ---------------------------------------------------------------------------------------------
// The OurAirports navaids list: the ident is "ident", not "id" or "name".

TEST(PublishedWaypointLists, TheNavaidsListReadsByItsIdentColumn) {
    const WaypointList list =
        ReadWaypointList(Real("csv/ourairports_navaids_subset_20260822.csv"));
    ASSERT_TRUE(list.ok) << list.error;
    EXPECT_EQ(list.identColumn, "ident");
    // The rows add up: 13 idents that occur once, plus 3 BEL, 3 SHA and 2 SPI, make 21. An ident
    // with several places is kept in ambiguous and not in named.
    EXPECT_EQ(list.rows, 21);
    EXPECT_EQ(list.named.size(), 13u);
    // The pair is latitude, then longitude, with west negative. If the ident is missing, at()
    // throws and the test fails, whereas operator[] would insert a point at 0, 0.
    EXPECT_NEAR(list.named.at("GOW").first, 55.8705, 1e-4);
    EXPECT_NEAR(list.named.at("GOW").second, -4.4457, 1e-4);
    EXPECT_NEAR(list.named.at("YYT").second, -52.8522, 1e-4);
    EXPECT_DOUBLE_EQ(list.elevationFt.at("YQX"), 600.0);
    // Three BEL (two at Belem, one at Belfast), three SHA, two SPI.
    EXPECT_EQ(list.ambiguous.at("BEL").size(), 3u);
    EXPECT_EQ(list.ambiguous.at("SHA").size(), 3u);
    EXPECT_EQ(list.ambiguous.at("SPI").size(), 2u);
    // These two values stand in other columns of the list. Finding either as a key would mean that
    // the wrong column was used for the ident.
    EXPECT_EQ(list.named.count("85783"), 0u) << "not the id column";
    EXPECT_EQ(list.named.count("BADGER"), 0u) << "not the name column";
    // Placed along a route, BEL is Belfast's.
    const RouteImport route =
        ImportFlightPlanRoute("GOW BEL 53N015W", list.named, &list.ambiguous);
    ASSERT_TRUE(route.ok) << route.error;
    // BEL has three places and so is not in named; the choice comes from ambiguous. Its neighbours
    // are GOW at 55.87N 4.45W and 53N015W, which Belfast at 54.66N fits, while the two at Belem
    // lie an ocean away near the equator.
    EXPECT_NEAR(route.points[1].latDeg, 54.6611, 1e-4);
}

}  // namespace
}  // namespace orvane
