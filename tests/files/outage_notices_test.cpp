// NANU and NOTAM texts written here in the published layouts, against the windows they give.

#include "files/outage_notices.h"

#include <gtest/gtest.h>

#include <string>

#include "base/iso_time.h"
#include "files/outage_file.h"

namespace orvane {
namespace {

// One NANU in the published layout; empty values leave the line out.
std::string Nanu(const std::string& type, const std::string& number, int prn,
                 const std::string& startJday, const std::string& startZulu,
                 const std::string& startDate, const std::string& stopJday = "",
                 const std::string& stopZulu = "", const std::string& stopDate = "",
                 const std::string& reference = "N/A", const std::string& subjectTimes = "") {
    // Each message built here has SVN 77 and a DTG in December 2026, so a case varies only by its
    // arguments. The header phrase comes first because several messages are joined into one text,
    // and it marks where the next one starts.
    std::string t = "NOTICE ADVISORY TO NAVSTAR USERS (NANU) " + number + "\n";
    // Without subjectTimes the subject carries no times, and the window has to come from the
    // numbered fields. The PRN is written without padding, "PRN5", while the handwritten subject
    // case below uses "PRN02", so both spellings get read.
    t += "SUBJ: SVN77 (PRN" + std::to_string(prn) + ") " + type + " " + subjectTimes + "\n";
    t += "1. NANU TYPE: " + type + "\n   NANU NUMBER: " + number +
         "\n   NANU DTG: 121500Z DEC 2026\n   REFERENCE NANU: " + reference +
         "\n   REF NANU DTG: N/A\n   SVN: 77\n   PRN: " + std::to_string(prn) + "\n";
    // An empty value drops the label together with the value, so the parser meets a missing field
    // and not a label with nothing behind it. The cancellations rely on this: they pass six empty
    // times and leave no START or STOP line at all.
    if (!startJday.empty())
        t += "   START JDAY: " + startJday + "\n";
    if (!startZulu.empty())
        t += "   START TIME ZULU: " + startZulu + "\n";
    if (!startDate.empty())
        t += "   START CALENDAR DATE: " + startDate + "\n";
    if (!stopJday.empty())
        t += "   STOP JDAY: " + stopJday + "\n";
    if (!stopZulu.empty())
        t += "   STOP TIME ZULU: " + stopZulu + "\n";
    if (!stopDate.empty())
        t += "   STOP CALENDAR DATE: " + stopDate + "\n";
    // The condition sentence repeats the PRN and the start day in prose, outside the labelled
    // fields; with an empty startJday it reads "ON JDAY ." and gives no day. The blank line at the
    // end separates this message from the next when texts are joined with +.
    t += "2. CONDITION: GPS SATELLITE SVN77 (PRN" + std::to_string(prn) +
         ") WILL BE UNUSABLE ON JDAY " + startJday + ".\n3. POC: GPS OPERATIONS CENTER\n\n";
    return t;
}

// The base message of most tests below. In 2026, 1 December is day 335, so day 350 is 16 December,
// and the day numbers, the calendar dates and the subject line all give 09:00 to 21:00. References
// in other messages name its number, 2026123, so a change here must be made there too.
const std::string kForecast = Nanu("FCSTDV", "2026123", 14, "350", "0900", "16 DEC 2026", "350",
                                   "2100", "16 DEC 2026", "N/A", "JDAY 350/0900 - JDAY 350/2100");

// Lists the windows first and then each notice with its id, type and outcome. The assertions print
// it on failure, so that a wrong count also shows what the parser made of each message.
std::string Describe(const NoticeParseResult& r) {
    std::string text;
    for (const OutageWindow& w : r.windows)
        text += DescribeOutageWindow(w) + "\n";
    for (const NoticeReport& n : r.notices)
        text += n.id + " [" + n.type + "] " + n.outcome + "\n";
    return text;
}

// One window as a test states it. The times are texts and not time values, so a failure prints
// dates that can be read directly.
struct Expected {
    int prn;
    // Compared with the full output of FormatIsoUtc, so the seconds and the Z must be written out:
    // "2026-12-16T09:00:00Z", not "2026-12-16T09:00Z".
    const char* start;
    const char* end;  // nullptr: until further notice
};

// Compares the windows in order, so a case with several must list them as the parser returns them.
void ExpectWindows(const NoticeParseResult& r, const std::vector<Expected>& expected) {
    // The count is asserted because the loop indexes both lists by the same i. A failure here
    // leaves only this helper; the calling test goes on with its own checks.
    ASSERT_EQ(r.windows.size(), expected.size()) << Describe(r);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.windows[i].prn, expected[i].prn);
        EXPECT_EQ(FormatIsoUtc(r.windows[i].start), expected[i].start);
        // Checked in both directions: a window expected to close fails if it is open, and one
        // expected open fails if it has been given an end.
        EXPECT_EQ(r.windows[i].open, expected[i].end == nullptr);
        // For an open window the content of end is not looked at, as open alone says that it has
        // none.
        if (expected[i].end) {
            EXPECT_EQ(FormatIsoUtc(r.windows[i].end), expected[i].end);
        }
    }
}

// Each text holds a single message, so the window can only come from that message's own type and
// fields. FCSTUUFN, UNUSUFN and DECOM have no STOP lines and give an open window; UNUNOREF has
// both ends and gives a closed one although the outage is already over.
TEST(ParseNanuText, EachTypeGivesItsWindow) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> windows;
    } cases[] = {
        {"forecast outage", kForecast, {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}}},
        {"forecast maintenance",
         Nanu("FCSTMX", "2026124", 5, "351", "1000", "17 DEC 2026", "351", "1130", "17 DEC 2026"),
         {{5, "2026-12-17T10:00:00Z", "2026-12-17T11:30:00Z"}}},
        {"forecast until further notice",
         Nanu("FCSTUUFN", "2026125", 9, "352", "0000", "18 DEC 2026"),
         {{9, "2026-12-18T00:00:00Z", nullptr}}},
        {"unusable until further notice",
         Nanu("UNUSUFN", "2026126", 3, "349", "1544", "15 DEC 2026"),
         {{3, "2026-12-15T15:44:00Z", nullptr}}},
        {"unusable, no reference (already over)",
         Nanu("UNUNOREF", "2026127", 7, "340", "0100", "6 DEC 2026", "340", "0230", "6 DEC 2026"),
         {{7, "2026-12-06T01:00:00Z", "2026-12-06T02:30:00Z"}}},
        {"decommissioned",
         Nanu("DECOM", "2026128", 18, "345", "1200", "11 DEC 2026"),
         {{18, "2026-12-11T12:00:00Z", nullptr}}},
        {"julian days only, the year from the NANU number",
         Nanu("FCSTDV", "2026129", 20, "001", "0000", "", "001", "0600"),
         {{20, "2026-01-01T00:00:00Z", "2026-01-01T06:00:00Z"}}},
        {"subject line times alone",
         "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026130\nSUBJ: SVN61 (PRN02) FORECAST "
         "OUTAGE JDAY 355/1400 - JDAY 356/0200\n1. NANU TYPE: FCSTDV\nNANU NUMBER: 2026130\n",
         {{2, "2026-12-21T14:00:00Z", "2026-12-22T02:00:00Z"}}},
        {"launch is read and ignored",
         "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026131\nSUBJ: GPS III SV09 LAUNCH\n1. NANU "
         "TYPE: LAUNCH\nNANU NUMBER: 2026131\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoticeParseResult r = ParseNanuText(c.text);
        ExpectWindows(r, c.windows);
        // Counts messages, not windows: the LAUNCH text gives no window but still has to appear as
        // one notice. It also makes notices[0] valid for the next line.
        ASSERT_EQ(r.notices.size(), 1u) << Describe(r);
        // Ignoring a type is not refusing it, so the LAUNCH notice must pass here too.
        EXPECT_FALSE(r.notices[0].refused) << r.notices[0].outcome;
    }
}

// A later NANU replaces, extends, closes or withdraws the window of the one it names under
// REFERENCE NANU, so each text must end with the net result and not with one window per message.
TEST(ParseNanuText, ReferencesChangeTheNanuTheyName) {
    // Names the forecast 2026123 and moves it to 17 December, 08:00 to 12:00. Its own number,
    // 2026140, is what the cancellation below refers to.
    const std::string rescheduled = Nanu("FCSTRESCD", "2026140", 14, "351", "0800", "17 DEC 2026",
                                         "351", "1200", "17 DEC 2026", "2026123");
    // Refers to the reschedule and not to the forecast. Cancelling 2026140 must leave nothing: if
    // the forecast's window came back, PRN 14 would be out on 16 December again.
    const std::string cancelRescheduled =
        Nanu("FCSTCANC", "2026141", 14, "", "", "", "", "", "", "2026140");
    // In the case "in any order" the cancellation comes first and the forecast last, and the
    // result is still no window, so references have to be resolved over the whole text. The
    // forecast keeps its own outcome, "window PRN 14", although its window has been withdrawn by
    // the time the result is returned.
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> windows;
        const char* outcome;  // of the last message
    } cases[] = {
        {"cancelled",
         kForecast + Nanu("FCSTCANC", "2026124", 14, "", "", "", "", "", "", "2026123"),
         {},
         "cancels PRN 14"},
        {"rescheduled",
         kForecast + rescheduled,
         {{14, "2026-12-17T08:00:00Z", "2026-12-17T12:00:00Z"}},
         "reschedules NANU 2026123"},
        {"a chain: rescheduled, then the reschedule cancelled",
         kForecast + rescheduled + cancelRescheduled,
         {},
         "cancels PRN 14"},
        {"in any order", cancelRescheduled + rescheduled + kForecast, {}, "window PRN 14"},
        {"extended until further notice",
         kForecast +
             Nanu("FCSTEXTD", "2026125", 14, "350", "0900", "16 DEC 2026", "", "", "", "2026123"),
         {{14, "2026-12-16T09:00:00Z", nullptr}},
         "extends NANU 2026123"},
        {"summary gives the actual times",
         kForecast + Nanu("FCSTSUMM", "2026126", 14, "350", "0912", "16 DEC 2026", "350", "1947",
                          "16 DEC 2026", "2026123"),
         {{14, "2026-12-16T09:12:00Z", "2026-12-16T19:47:00Z"}},
         "gives the actual times"},
        {"unusable closes the open outage",
         Nanu("UNUSUFN", "2026150", 3, "349", "1544", "15 DEC 2026") +
             Nanu("UNUSABLE", "2026152", 3, "349", "1544", "15 DEC 2026", "351", "0210",
                  "17 DEC 2026", "2026150"),
         {{3, "2026-12-15T15:44:00Z", "2026-12-17T02:10:00Z"}},
         "closes NANU 2026150"},
        {"a reference not in the text keeps its own times",
         Nanu("FCSTRESCD", "2026160", 8, "360", "0100", "26 DEC 2026", "360", "0300", "26 DEC 2026",
              "2026159"),
         {{8, "2026-12-26T01:00:00Z", "2026-12-26T03:00:00Z"}},
         "not in the text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoticeParseResult r = ParseNanuText(c.text);
        ExpectWindows(r, c.windows);
        // back() on an empty vector is undefined, so an empty list has to end the test here.
        ASSERT_FALSE(r.notices.empty());
        // Only a part of the outcome is compared, which leaves the rest of the sentence free to
        // change. Notices stay in the order of the text, so back() is the message written last.
        EXPECT_NE(r.notices.back().outcome.find(c.outcome), std::string::npos) << Describe(r);
    }
}

TEST(ParseNanuText, MessyWhitespaceAsPastedFromMail) {
    std::string messy;
    // Every newline becomes two CRLF line ends and an indent, and every space becomes two spaces
    // and a tab. Labels, values and dates such as "16 DEC 2026" are thus all spread out, and blank
    // lines no longer show where a message ends.
    for (char c : kForecast) {
        if (c == '\n')
            messy += "\r\n\r\n   ";
        else if (c == ' ')
            messy += "  \t";
        else
            messy += c;
    }
    // A line broken in the middle of a label, as a narrow mail window does.
    const std::string label = "START  \tTIME";
    // The label is searched for in its already spread form, since the loop has replaced its single
    // space. "START JDAY" comes earlier in the message but does not match, so the break lands in
    // the start time's label.
    const size_t at = messy.find(label);
    // replace() throws if given npos, so a changed label must fail here with a clear message.
    ASSERT_NE(at, std::string::npos);
    messy.replace(at, label.size(), "START\r\n   TIME");
    // The quoted line stands before the NANU header; text in front of the first message must
    // neither become a notice's window nor disturb the one that follows.
    ExpectWindows(ParseNanuText("> quoted mail header\r\n" + messy),
                  {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}});
}

// A forecast that lacks a stop time is refused here, while FCSTUUFN without one gives an open
// window above: whether the end may be missing depends on the type. Day 366 is refused because
// 2026 has 365 days.
TEST(ParseNanuText, BrokenMessagesAreReportedAndTheOthersStillRead) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"no year anywhere",
         "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 123\n1. NANU TYPE: FCSTDV\nNANU NUMBER: 123\n"
         "PRN: 14\nSTART JDAY: 350\nSTART TIME ZULU: 0900\nSTOP JDAY: 350\nSTOP TIME ZULU: 2100\n",
         "year cannot be found"},
        {"JDAY beyond the year", Nanu("FCSTDV", "2026170", 14, "366", "0900", "", "366", "1000"),
         "beyond the 365 days"},
        {"a date that does not exist",
         Nanu("FCSTDV", "2026171", 14, "", "0900", "31 NOV 2026", "", "1000", "31 NOV 2026"),
         "does not exist"},
        {"PRN out of range",
         Nanu("FCSTDV", "2026172", 40, "350", "0900", "16 DEC 2026", "350", "1000", "16 DEC 2026"),
         "outside 1..32"},
        {"end before start",
         Nanu("FCSTDV", "2026173", 14, "350", "2100", "16 DEC 2026", "350", "0900", "16 DEC 2026"),
         "is not after the start"},
        {"no stop time", Nanu("FCSTDV", "2026174", 14, "350", "0900", "16 DEC 2026"),
         "no stop time"},
        {"unknown type", "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026175\n1. NANU TYPE: FCSTXYZ\n",
         "not one Orvane knows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The broken message goes first, so the parser has to get past it to reach the good one.
        // In the case without a year, the forecast behind it does state 2026, and that year must
        // not be borrowed.
        const NoticeParseResult r = ParseNanuText(c.text + kForecast);
        // Exactly the forecast's window: the refused message adds none, not even a partial one.
        ExpectWindows(r, {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}});
        // A refused message still counts as a notice, which is how the user learns that it was not
        // used.
        ASSERT_EQ(r.notices.size(), 2u) << Describe(r);
        EXPECT_TRUE(r.notices[0].refused);
        EXPECT_NE(r.notices[0].outcome.find(c.reason), std::string::npos) << Describe(r);
        EXPECT_FALSE(r.notices[1].refused);
    }
}

// The subject line says 10:00 and the START fields say 09:00, and both are readable. The fields
// win, and the difference is reported instead of being settled silently.
TEST(ParseNanuText, SubjectAndFieldsThatDisagreeAreNamed) {
    const std::string text = Nanu("FCSTDV", "2026180", 14, "350", "0900", "16 DEC 2026", "350",
                                  "2100", "16 DEC 2026", "N/A", "JDAY 350/1000 - JDAY 350/2100");
    const NoticeParseResult r = ParseNanuText(text);
    ExpectWindows(r, {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}});
    // One warning and not two, because the stop time, 350/2100, is the same in both places.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("subject line gives the START as 2026-12-16T10:00:00Z"),
              std::string::npos)
        << r.warnings[0];
}

// NOTAM times are ten digits, year to minute: 2612160600 is 2026-12-16 06:00 UTC. PERM gives an
// open window, whereas EST keeps the stated end and only notes that it is an estimate.
TEST(ParseNotamText, InternationalAndDomesticForms) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> windows;
        const char* outcome;
    } cases[] = {
        {"international",
         "(A0067/26 NOTAMN\nQ) KZNY/QGWXX/IV/NBO/E/000/999/\nA) KZNY B) 2612160600 C) "
         "2612161800\nE) GLOBAL POSITIONING SYSTEM PSEUDO RANDOM NOISE 14 U/S)",
         {{14, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}},
         "window PRN 14"},
        {"permanent",
         "(A0068/26 NOTAMN B) 2612160600 C) PERM E) GPS PRN 18 U/S)",
         {{18, "2026-12-16T06:00:00Z", nullptr}},
         "PERM read as until further notice"},
        {"estimated end",
         "(A0069/26 NOTAMN B) 2612160600 C) 2612170600 EST E) GPS PRN 5 U/S)",
         {{5, "2026-12-16T06:00:00Z", "2026-12-17T06:00:00Z"}},
         "the end is an estimate"},
        {"domestic",
         "!GPS 12/034 GPS PRN 14 OTS WEF 2612160600-2612161800",
         {{14, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}},
         "window PRN 14"},
        {"cancelled",
         "(A0067/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS PSEUDO RANDOM NOISE 14 U/S)\n"
         "(A0070/26 NOTAMC A0067/26 B) 2612150000 E) CANCELLED)",
         {},
         "cancels PRN 14"},
        {"a date that does not exist",
         "(A0071/26 NOTAMN B) 2602300600 C) 2603011800 E) GPS PRN 14 U/S)",
         {},
         "does not exist"},
    };
    // The outcome checked is that of the last message, so in the cancelled case it is the
    // NOTAMC's. That one refers to A0067/26 and removes its window, although its own B) time lies
    // a day before the window starts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoticeParseResult r = ParseNotamText(c.text);
        ExpectWindows(r, c.windows);
        ASSERT_FALSE(r.notices.empty());
        EXPECT_NE(r.notices.back().outcome.find(c.outcome), std::string::npos) << Describe(r);
    }
}

// A fragment is enough: the NOTAM here lacks its "!GPS 12/034" prefix, and the outage file is a
// header line without rows. Text that fits none of the forms must come back as Unknown and not as
// a best guess.
TEST(RecogniseOutageText, ByContent) {
    EXPECT_EQ(RecogniseOutageText(kForecast), OutageTextKind::Nanu);
    EXPECT_EQ(RecogniseOutageText("GPS PRN 14 OTS WEF 2612160600-2612161800"),
              OutageTextKind::Notam);
    EXPECT_EQ(RecogniseOutageText("prn,start_utc,end_utc,source\n"), OutageTextKind::OutageFile);
    EXPECT_EQ(RecogniseOutageText("hello"), OutageTextKind::Unknown);
}

// Writes one closed and one open window as CSV and reads them back, then checks that a bad row or
// argument is refused with its reason.
TEST(OutageFile, RoundTripAndRefusals) {
    const NoticeParseResult r = ParseNanuText(kForecast);
    std::vector<OutageWindow> windows = r.windows;
    OutageWindow open;
    std::string argumentError;
    // The form is PRN@start/end, and nothing after the slash means until further notice. The slash
    // itself is required, as the refusals at the end of this test show.
    ASSERT_TRUE(ParseOutageArgument("9@2026-12-18T00:00Z/", &open, &argumentError))
        << argumentError;
    // A comma and double quotes inside one field: unless the writer quotes the field and doubles
    // the quotes, it would split into extra columns when read back.
    open.source = "typed, \"by hand\"";
    windows.push_back(open);
    const OutageFileResult back = ParseOutageCsv(OutageCsvText(windows));
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.windows.size(), 2u);
    EXPECT_TRUE(SameOutage(back.windows[0], windows[0]));
    EXPECT_TRUE(back.windows[1].open);
    EXPECT_EQ(back.windows[1].source, open.source);

    struct Case {
        const char* text;
        const char* error;
    } bad[] = {
        {"prn,start_utc,end_utc,source\n40,2026-12-16T09:00Z,,x\n", "line 2: PRN 40 is outside"},
        {"14,2026-12-16T09:00Z,2026-12-16T08:00Z,x\n", "line 1: the end"},
        {"14,2026-02-30T09:00Z,,x\n", "line 1: start:"},
        {"14,2026-12-16T09:00Z\n", "line 1: expected"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        const OutageFileResult refused = ParseOutageCsv(c.text);
        EXPECT_FALSE(refused.ok);
        // One bad row refuses the whole file, so a caller cannot go on with part of the outages.
        EXPECT_TRUE(refused.windows.empty());
        // rfind from position 0 matches only at the start of the text, so the message has to begin
        // with the line number.
        EXPECT_EQ(refused.error.rfind(c.error, 0), 0u) << refused.error;
    }
    std::string error;
    OutageWindow w;
    EXPECT_FALSE(ParseOutageArgument("14@2026-12-16T09:00Z", &w, &error));
    EXPECT_FALSE(ParseOutageArgument("0@2026-12-16T09:00Z/", &w, &error));
    // Both calls write to the same error, so this checks the text of the second one, where PRN 0
    // lies just below the range.
    EXPECT_NE(error.find("outside 1..32"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvane
