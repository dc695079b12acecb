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
#include "support/test_support.h"

namespace orvane {
namespace {

using testing::ReadFileBytes;
using testing::TestDataPath;

std::string Real(const std::string& relative) {
    return ReadFileBytes(TestDataPath("real/" + relative));
}

std::string Iso(const DateTime& t) {
    return FormatIsoUtc(t);
}

// ---------------------------------------------------------------------------------------------
// The NANU archive, January to September 2022: each file alone, as its subject line says.

struct NanuRow {
    const char* number;
    const char* type;
    int prn;            // 0: none named
    const char* start;  // "": none
    const char* end;    // "": none (until further notice, or not a window)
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

TEST(PublishedNanus, EveryNanuOfTheArchiveReadsAsItsSubjectSays) {
    for (const NanuRow& row : kArchive2022) {
        SCOPED_TRACE(row.number);
        const std::vector<NoticeUnit> units =
            ReadOutageNotices(Real("nanu/2022/" + std::string(row.number) + ".nnu"));
        ASSERT_EQ(units.size(), 1u);
        ASSERT_FALSE(units[0].refused) << DescribeRefusal(units[0]);
        const OutageNotice& n = units[0].notice;
        EXPECT_EQ(n.id, "NANU " + std::string(row.number));
        EXPECT_EQ(n.type, row.type);
        EXPECT_EQ(n.prns, row.prn ? std::vector<int32_t>{row.prn} : std::vector<int32_t>{});
        EXPECT_EQ(n.hasStart ? Iso(n.start) : "", row.start);
        EXPECT_EQ(n.hasEnd ? Iso(n.end) : "", row.end);
        EXPECT_EQ(n.reference, *row.reference ? "NANU " + std::string(row.reference) : "");
    }
}

// The archive's own chains, applied in number order as an update does: the windows a person
// reading the nine months of NANUs would list.
TEST(PublishedNanus, TheArchivesChainsGiveTheWindowsInForce) {
    OutageLedger ledger;
    for (const NanuRow& row : kArchive2022) {
        SCOPED_TRACE(row.number);
        const std::vector<NoticeUnit> units =
            ReadOutageNotices(Real("nanu/2022/" + std::string(row.number) + ".nnu"));
        for (const NoticeOutcome& o : ApplyOutageNotices(ledger, NoticesOf(units)))
            ASSERT_FALSE(o.refused) << o.text;
    }
    struct Window {
        int prn;
        const char* start;
        const char* end;  // "": until further notice
    };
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
    const std::vector<OutageWindow> windows = ActiveWindows(ledger);
    ASSERT_EQ(windows.size(), std::size(expected));
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i].prn, expected[i].prn);
        EXPECT_EQ(Iso(windows[i].start), expected[i].start);
        EXPECT_EQ(windows[i].open ? "" : Iso(windows[i].end), expected[i].end);
    }
    int cancelled = 0;
    for (const LedgerEntry& e : ledger.entries) {
        if (e.cancelled) {
            ++cancelled;
            EXPECT_TRUE(e.window.source == "NANU 2022040" || e.window.source == "NANU 2022049")
                << e.window.source;
        }
    }
    EXPECT_EQ(cancelled, 2);
}

// ---------------------------------------------------------------------------------------------
// GPS NOTAMs as the FAA lists them.

TEST(PublishedNotams, EachListingGivesItsWindowUnderItsOwnNumber) {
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
        ASSERT_TRUE(n.hasEnd);
        EXPECT_EQ(Iso(n.end), c.end);
    }
}

// ---------------------------------------------------------------------------------------------
// North Atlantic track messages: the public page saved, its message copied as text, and a part
// of the FAA's data feed.

std::string PointsOf(const NatTrack& track) {
    std::string text;
    for (const NatTrackPoint& p : track.points)
        text += (text.empty() ? "" : " ") + p.text;
    return text;
}

TEST(PublishedNatMessages, EachFormReadsToItsTracksAndValidityAt30W) {
    const DateTime feb2016(2016, 2, 10, 15, 36, 0), oct2026(2026, 10, 5, 0, 0, 0);
    struct Track {
        const char* id;
        const char* points;
    };
    struct Message {
        const char* heading;
        int tmi;
        const char* from;
        const char* to;
        const char* trackIds;
    };
    struct Case {
        const char* file;
        DateTime now;
        std::vector<Message> messages;
        std::vector<Track> someTracks;
        size_t tracks;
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
            const auto track = std::find_if(m.tracks.begin(), m.tracks.end(),
                                            [&](const NatTrack& t) { return t.id == expected.id; });
            ASSERT_NE(track, m.tracks.end());
            EXPECT_EQ(PointsOf(*track), expected.points);
        }
    }
    // Coordinates as the message writes them: 5530/20 is 55 30N 020W, 42/60 is 42N 060W.
    const NatMessage page = ParseNatMessage(Real("nat/faa_nat_page_20160210.html"), feb2016);
    ASSERT_TRUE(page.ok) << page.error;
    EXPECT_DOUBLE_EQ(page.tracks[2].points[1].latDeg, 55.5);
    EXPECT_DOUBLE_EQ(page.tracks[2].points[1].lonDeg, -20.0);
    const NatTrack& w = page.tracks[10];
    ASSERT_EQ(w.id, "W");
    EXPECT_DOUBLE_EQ(w.points[1].latDeg, 42.0);
    EXPECT_DOUBLE_EQ(w.points[1].lonDeg, -60.0);
    EXPECT_EQ(w.direction, "east");
    EXPECT_EQ(page.tracks[0].direction, "west");
    // The page given as a file and the text it shows read alike.
    const NatMessage text = ParseNatMessage(Real("nat/faa_nat_20160210_west_text.txt"), feb2016);
    ASSERT_TRUE(text.ok) << text.error;
    for (size_t i = 0; i < text.tracks.size(); ++i)
        EXPECT_EQ(PointsOf(text.tracks[i]), PointsOf(page.tracks[i]));
}

}  // namespace
}  // namespace orvane
