// NANU and NOTAM texts written here in the published layouts (and as mail clients and web pages
// mangle them), against the windows they must give once applied to a ledger.

#include "formats/outage_notices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/iso_time.h"
#include "files/outage_text.h"

namespace orvane {
namespace {

// Notice texts are built as strings, run through the reader and the ledger, and the resulting
// windows or refusals are compared with tables of cases. Nanu writes a NANU from a NanuSpec, Apply
// runs a text on its own copy of a ledger and keeps the report with a printable context, and
// ExpectWindows compares the active windows by position. A few tests call ReadOutageNotices
// directly, to look at the units before a ledger is involved. The tests share kForecast as the
// known good message and do not change it, so they can run in any order.
struct NanuSpec {
    std::string type;
    std::string number;
    // Printed without a leading zero, so 7 gives "PRN: 7"; a test that needs "PRN: 07" has to edit
    // the finished text with Replaced.
    int prn;
    std::string startJday, startZulu, startDate;
    std::string stopJday = "", stopZulu = "", stopDate = "";
    // "N/A" is how the layout says that no other NANU is referred to. A cancellation left with
    // this default is refused.
    std::string reference = "N/A";
    // Times as the subject line repeats them, such as "JDAY 350/0900 - JDAY 350/2100". If given,
    // they must agree with the START and STOP fields, or the message is refused.
    std::string subjectTimes = "";
    // Gives the reader a year when a case has days of the year but no calendar dates. A case that
    // passes "" here leaves the year to the NANU number.
    std::string dtg = "121500Z DEC 2026";
    // False drops the "NOTICE ADVISORY" line, so that the reader has to find the start of the
    // message by other means.
    bool heading = true;
};

// One NANU in the published layout; empty values leave the line out.
std::string Nanu(const NanuSpec& n) {
    std::string t;
    // Without the heading the text starts at SUBJ, and the number then stands just in the NANU
    // NUMBER line.
    if (n.heading)
        t += "NOTICE ADVISORY TO NAVSTAR USERS (NANU) " + n.number + "\n";
    // The PRN appears here, in the PRN field and in the condition sentence, in different
    // spellings. Replacing "PRN: 14" therefore touches the field alone, because the other two read
    // "(PRN14)".
    t += "SUBJ: SVN77 (PRN" + std::to_string(n.prn) + ") " + n.type + " " + n.subjectTimes + "\n";
    t += "1. NANU TYPE: " + n.type + "\n   NANU NUMBER: " + n.number + "\n";
    if (!n.dtg.empty())
        t += "   NANU DTG: " + n.dtg + "\n";
    t += "   REFERENCE NANU: " + n.reference +
         "\n   REF NANU DTG: N/A\n   SVN: 77\n   PRN: " + std::to_string(n.prn) + "\n";
    // The table holds pointers to the strings of n, which outlive it because n is a reference to
    // the caller's object. Its order is the order of the lines in the notice.
    const std::pair<const char*, const std::string*> fields[] = {
        {"START JDAY", &n.startJday},          {"START TIME ZULU", &n.startZulu},
        {"START CALENDAR DATE", &n.startDate}, {"STOP JDAY", &n.stopJday},
        {"STOP TIME ZULU", &n.stopZulu},       {"STOP CALENDAR DATE", &n.stopDate}};
    for (const auto& [label, value] : fields) {
        if (!value->empty())
            t += std::string("   ") + label + ": " + *value + "\n";
    }
    // The closing blank line lets tests join messages with a plain +, each starting on a fresh
    // line. A cancellation has no start day, so its sentence reads "ON JDAY ." and the reader has
    // to accept that.
    t += "2. CONDITION: GPS SATELLITE SVN77 (PRN" + std::to_string(n.prn) +
         ") WILL BE UNUSABLE ON JDAY " + n.startJday + ".\n3. POC: GPS OPERATIONS CENTER\n\n";
    return t;
}

// Short form for the common case. The braces fill NanuSpec in the order its members are declared,
// so moving a member there would silently put strings in the wrong fields; dtg and heading keep
// their defaults.
std::string Nanu(const std::string& type, const std::string& number, int prn,
                 const std::string& startJday, const std::string& startZulu,
                 const std::string& startDate, const std::string& stopJday = "",
                 const std::string& stopZulu = "", const std::string& stopDate = "",
                 const std::string& reference = "N/A", const std::string& subjectTimes = "") {
    return Nanu(NanuSpec{type, number, prn, startJday, startZulu, startDate, stopJday, stopZulu,
                         stopDate, reference, subjectTimes});
}

// Changes the first match and works on a copy, so kForecast can be passed in. A missing match
// fails the test through EXPECT_NE, since ASSERT_NE cannot be used in a function that returns a
// value, and the text then comes back unchanged.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// PRN 14 for twelve hours. In 2026 day 335 is 1 December, so JDAY 350 is 16 December, and the day,
// the calendar date and the subject agree. Other tests depend on its number, 2026123, in their
// references.
const std::string kForecast = Nanu("FCSTDV", "2026123", 14, "350", "0900", "16 DEC 2026", "350",
                                   "2100", "16 DEC 2026", "N/A", "JDAY 350/0900 - JDAY 350/2100");
// The line on which text appended after kForecast starts.
const int kAfterForecast = 1 + int(std::count(kForecast.begin(), kForecast.end(), '\n'));

// One window as a test writes it. The times are ISO text and are compared with FormatIsoUtc
// output, so they need the full form with seconds and Z.
struct Expected {
    int prn;
    const char* start;
    const char* end;  // nullptr: until further notice
};

// Joins the ledger entries, the outcome of the messages and the report's error. It serves as the
// failure message, and some tests also search it for a reason, so leaving a part out would break
// those tests as well.
std::string Describe(const OutageLedger& ledger, const OutageTextReport& report) {
    std::string text;
    for (const LedgerEntry& e : ledger.entries)
        text += DescribeLedgerEntry(e) + "\n";
    for (const NoticeOutcome& m : report.messages)
        text += DescribeOutcome(m) + "\n";
    return text + report.error;
}

// Windows are matched by position, so the expected list must be in the order ActiveWindows returns
// them.
void ExpectWindows(const std::vector<OutageWindow>& windows, const std::vector<Expected>& expected,
                   const std::string& context) {
    // Guards the indexing below. It leaves this function only: the calling test goes on with its
    // next checks.
    ASSERT_EQ(windows.size(), expected.size()) << context;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i].prn, expected[i].prn) << context;
        EXPECT_EQ(FormatIsoUtc(windows[i].start), expected[i].start) << context;
        EXPECT_EQ(windows[i].open, expected[i].end == nullptr) << context;
        // An open window has no end to compare, and a null pointer must not reach the text
        // comparison.
        if (expected[i].end) {
            EXPECT_EQ(FormatIsoUtc(windows[i].end), expected[i].end) << context;
        }
    }
}

// The text applied to an empty ledger: its windows in force, or a failure.
struct Applied {
    OutageLedger ledger;
    // What ApplyOutageText returned: whether the text was accepted, and an outcome for the
    // messages in it.
    OutageTextReport report;
    std::string context;
};

// The ledger is taken by value, so one starting ledger can serve many cases without a case seeing
// the changes of the one before it.
Applied Apply(const std::string& text, OutageLedger ledger = OutageLedger()) {
    Applied a;
    a.ledger = ledger;
    a.report = ApplyOutageText(a.ledger, text);
    // Must come after ApplyOutageText, because it describes the ledger as the text left it.
    a.context = Describe(a.ledger, a.report);
    return a;
}

// Type by type, one message on an empty ledger. The case with julian days only has its year from
// the DTG: JDAY 345 near 12 December 2026 is 11 December 2026. The case with subject times alone
// has no DTG, and the 2026 in its number is the only year in the text; JDAY 355 then gives 21
// December.
TEST(ReadOutageNotices, EachNanuTypeGivesItsWindow) {
    struct Case {
        const char* name;
        std::string text;
        // Empty for a message that is accepted but concerns no outage, such as a launch.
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
        {"julian days only, the year nearest the DTG",
         Nanu("FCSTDV", "2026129", 20, "345", "0000", "", "345", "0600"),
         {{20, "2026-12-11T00:00:00Z", "2026-12-11T06:00:00Z"}}},
        {"subject line times alone",
         "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026130\nSUBJ: SVN61 (PRN02) FORECAST "
         "OUTAGE JDAY 355/1400 - JDAY 356/0200\n1. NANU TYPE: FCSTDV\nNANU NUMBER: 2026130\n",
         {{2, "2026-12-21T14:00:00Z", "2026-12-22T02:00:00Z"}}},
        {"a PRN written with a leading zero",
         Replaced(Nanu("FCSTDV", "2026131", 7, "350", "0900", "16 DEC 2026", "350", "1000",
                       "16 DEC 2026"),
                  "PRN: 7", "PRN: 07"),
         {{7, "2026-12-16T09:00:00Z", "2026-12-16T10:00:00Z"}}},
        {"launch is read and ignored",
         "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026132\nSUBJ: GPS III SV09 LAUNCH\n1. NANU "
         "TYPE: LAUNCH\nNANU NUMBER: 2026132\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied a = Apply(c.text);
        // Ends the whole test at the first case that is not accepted, and the trace above names
        // that case.
        ASSERT_TRUE(a.report.ok) << a.context;
        ExpectWindows(ActiveWindows(a.ledger), c.windows, a.context);
        // One message must give one outcome, even when it gives no window. The launch case relies
        // on this to show that the message was read and not skipped.
        ASSERT_EQ(a.report.messages.size(), 1u) << a.context;
    }
}

// The later messages name an earlier NANU by its number in REFERENCE NANU, and the ledger must end
// with the combined result rather than with both windows.
TEST(ReadOutageNotices, ReferencesActOnTheNanuTheyName) {
    // Moves kForecast from 16 to 17 December by naming its number, 2026123.
    const std::string rescheduled = Nanu("FCSTRESCD", "2026140", 14, "351", "0800", "17 DEC 2026",
                                         "351", "1200", "17 DEC 2026", "2026123");
    // Names the reschedule, 2026140, and not the first forecast. After it no window may remain:
    // cancelling the reschedule does not bring the times of 16 December back.
    const std::string cancelRescheduled =
        Nanu("FCSTCANC", "2026141", 14, "", "", "", "", "", "", "2026140");
    struct Case {
        const char* name;
        // In the case "in any order" the same three messages come in reverse, so both references
        // point at NANUs that have not been seen yet. The result must still be empty, although the
        // last message itself reports a window.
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
        {"a reference the ledger does not hold keeps its own times",
         Nanu("FCSTRESCD", "2026160", 8, "360", "0100", "26 DEC 2026", "360", "0300", "26 DEC 2026",
              "2026159"),
         {{8, "2026-12-26T01:00:00Z", "2026-12-26T03:00:00Z"}},
         "does not hold"},
        {"the same NANU twice gives one window",
         kForecast + kForecast,
         {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}},
         "already in the ledger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied a = Apply(c.text);
        ASSERT_TRUE(a.report.ok) << a.context;
        ExpectWindows(ActiveWindows(a.ledger), c.windows, a.context);
        // back() on an empty vector is undefined behaviour, so this has to stop the test first.
        ASSERT_FALSE(a.report.messages.empty());
        EXPECT_NE(a.report.messages.back().text.find(c.outcome), std::string::npos) << a.context;
    }
}

TEST(ReadOutageNotices, MessyWhitespaceAsPastedFromMail) {
    std::string messy;
    // A line end becomes two CRLF line ends and an indent, and a space becomes two spaces and a
    // tab. Labels, values and the subject line are all stretched this way, while their words stay
    // as they were.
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
    // The label is searched in its stretched form, since the loop above has already turned "START
    // TIME" into START, two spaces, a tab and TIME.
    const size_t at = messy.find(label);
    ASSERT_NE(at, std::string::npos);
    messy.replace(at, label.size(), "START\r\n   TIME");
    // Three separate texts: the stretched one under a stray quoted line, the plain one behind a
    // UTF-8 byte order mark, and one built by the lambda. They must give the same window, and the
    // stray line must not make the text fail.
    for (const std::string& text :
         {"> quoted mail header\r\n" + messy, std::string("\xEF\xBB\xBF") + kForecast,
          // Lone CR line ends, and no-break spaces from a web page.
          [] {
              std::string t = kForecast;
              // No line feed is left after this, so a reader that split on line feeds alone would
              // see the whole notice as one line.
              for (char& c : t)
                  c = c == '\n' ? '\r' : c;
              // Offset 4 is the blank between NANU and TYPE. It becomes the two UTF-8 bytes of a
              // no-break space, inside the very label that gives the type.
              const size_t space = t.find("NANU TYPE:") + 4;
              return t.replace(space, 1, "\xC2\xA0");
          }()}) {
        const Applied a = Apply(text);
        ASSERT_TRUE(a.report.ok) << a.context;
        ExpectWindows(ActiveWindows(a.ledger),
                      {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}}, a.context);
    }
}

// Each message refused, with its reason, next to a good one; nothing is applied.
TEST(ReadOutageNotices, BrokenMessagesAreReportedAndNothingIsApplied) {
    // The rows differ from a good NANU in one respect, so that the reason can be tied to it. For
    // example, JDAY 351 is 17 December, so it contradicts a start date of 16 December, and JDAY
    // 366 does not exist in 2026.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"no year anywhere",
         "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 123\n1. NANU TYPE: FCSTDV\nNANU NUMBER: 123\n"
         "PRN: 14\nSTART JDAY: 350\nSTART TIME ZULU: 0900\nSTOP JDAY: 350\nSTOP TIME ZULU: 2100\n",
         "year cannot be found"},
        {"JDAY beyond the year",
         Nanu(NanuSpec{"FCSTDV", "2026170", 14, "366", "0900", "", "366", "1000", "", "N/A", "",
                       ""}),
         "beyond the 365 days of 2026"},
        {"a date that does not exist",
         Nanu("FCSTDV", "2026171", 14, "", "0900", "31 NOV 2026", "", "1000", "31 NOV 2026"),
         "that exists"},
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
        {"a cancellation without a reference",
         Nanu("FCSTCANC", "2026176", 14, "", "", "", "", "", "", "N/A"), "cancels no REFERENCE"},
        {"the subject and the fields disagree on the start",
         Nanu("FCSTDV", "2026180", 14, "350", "0900", "16 DEC 2026", "350", "2100", "16 DEC 2026",
              "N/A", "JDAY 350/1000 - JDAY 350/2100"),
         "the subject gives the start as 2026-12-16T10:00:00Z"},
        {"JDAY and calendar date disagree",
         Nanu("FCSTDV", "2026181", 14, "351", "0900", "16 DEC 2026", "351", "2100", "17 DEC 2026"),
         "START JDAY 351 is not START CALENDAR DATE 16 DEC 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied a = Apply(c.text + kForecast);
        EXPECT_FALSE(a.report.ok) << a.context;
        // A text is applied as a whole or not at all: one refused message also keeps the good
        // forecast out of the ledger.
        EXPECT_TRUE(a.ledger.entries.empty()) << "nothing applied:\n" << a.context;
        // Two outcomes show that the broken message did not swallow the one after it.
        ASSERT_EQ(a.report.messages.size(), 2u) << a.context;
        EXPECT_TRUE(a.report.messages[0].refused);
        EXPECT_EQ(a.report.messages[0].line, 1);
        EXPECT_NE(a.report.messages[0].text.find(c.reason), std::string::npos) << a.context;
        EXPECT_FALSE(a.report.messages[1].refused) << "the good one is still listed";
        EXPECT_NE(a.report.messages[1].text.find("window PRN 14"), std::string::npos) << a.context;
    }
}

// NOTAM times are ten digits, year to minute: 2612160600 is 2026-12-16 06:00 UTC. C) may also be
// PERM, which gives an open window, or carry EST, which keeps the time as the end and says so in
// the outcome.
TEST(ReadOutageNotices, NotamsInTheirInternationalAndDomesticForms) {
    struct Case {
        const char* name;
        // In the web page case the tags and the second NOTAM number in brackets must be passed
        // over, and the message keeps the number that follows !GPS.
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
         "until further notice"},
        {"estimated end",
         "(A0069/26 NOTAMN B) 2612160600 C) 2612170600 EST E) GPS PRN 5 U/S)",
         {{5, "2026-12-16T06:00:00Z", "2026-12-17T06:00:00Z"}},
         "(estimated)"},
        {"domestic",
         "!GPS 12/034 GPS PRN 14 OTS WEF 2612160600-2612161800",
         {{14, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}},
         "window PRN 14"},
        {"domestic without its number, spaced times",
         "GPS PRN 9 UNUSABLE WEF 2612160600 - 2612161800",
         {{9, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}},
         "window PRN 9"},
        {"cancelled",
         "(A0067/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS PSEUDO RANDOM NOISE 14 U/S)\n"
         "(A0070/26 NOTAMC A0067/26 B) 2612150000 E) CANCELLED)",
         {},
         "cancels PRN 14"},
        {"replaced with new times",
         "(A0067/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS PRN 14 U/S)\n"
         "(A0071/26 NOTAMR A0067/26 B) 2612170600 C) 2612171800 E) GPS PRN 14 U/S)",
         {{14, "2026-12-17T06:00:00Z", "2026-12-17T18:00:00Z"}},
         "replaces NOTAM A0067/26"},
        {"domestic as the FAA lists it, without the \"!\"",
         "GPS 02/001 GPS PRN 26 OTS WEF 2612160600-2612161800",
         {{26, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}},
         "(NOTAM GPS 02/001)"},
        {"the satellite in words under a Q-code that is not a GPS one",
         "(A0073/26 NOTAMN Q) EGTT/QNMAS/IV/BO/E/000/999/ A) EGTT B) 2612160600 C) 2612161800 "
         "E) GLOBAL POSITIONING SYSTEM PSEUDO RANDOM NOISE 03 U/S)",
         {{3, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}},
         "window PRN 3"},
        {"a web page's line around a domestic NOTAM",
         "<span> !GPS <b>11/153</b> (KNMH A0027/26)  GPS NAV PRN 18 OUT OF SERVICE "
         "2612161400-2612162359</span>",
         {{18, "2026-12-16T14:00:00Z", "2026-12-16T23:59:00Z"}},
         "(NOTAM GPS 11/153)"},
        {"a NOTAM of another subject is read and ignored",
         "(A0072/26 NOTAMN Q) EGTT/QMRLC/IV/NBO/A/000/999/ A) EGLL B) 2612160600 C) 2612161800 "
         "E) RWY 09L/27R CLSD)",
         {},
         "changes no satellite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied a = Apply(c.text);
        ASSERT_TRUE(a.report.ok) << a.context;
        ExpectWindows(ActiveWindows(a.ledger), c.windows, a.context);
        ASSERT_FALSE(a.report.messages.empty());
        // The last message is the one checked, because in the cases with two messages it is the
        // cancellation or replacement that acts on the first.
        EXPECT_NE(a.report.messages.back().text.find(c.outcome), std::string::npos) << a.context;
    }
    // The start reads as 30 February 2026, while the end, 1 March, is valid. The bad start alone
    // must refuse the message, rather than roll over into March.
    const Applied bad = Apply("(A0071/26 NOTAMN B) 2602300600 C) 2603011800 E) GPS PRN 14 U/S)");
    EXPECT_FALSE(bad.report.ok);
    EXPECT_NE(bad.context.find("that exists"), std::string::npos) << bad.context;
}

// A message that names a satellite is read into windows or refused with the reason; "changes
// nothing" is only for one that names none.
TEST(ReadOutageNotices, ASatelliteNamedInWordsIsNeverLostAsChangingNothing) {
    // The two NOTAMs carry a Q-code that is not a GPS one, so their wording is the one sign that a
    // satellite is meant. Neither gives a PRN, so no window can be made and a refusal is the only
    // honest result.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"by the vehicle's number",
         "(A0074/26 NOTAMN Q) EGTT/QNMAS/IV/BO/E/000/999/ B) 2612160600 C) 2612161800 "
         "E) NAVSTAR SV 3 UNUSABLE)",
         "\"NAVSTAR SV 3\""},
        {"by SVN alone",
         "(A0075/26 NOTAMN Q) EGTT/QXXXX/IV/BO/E/000/999/ B) 2612160600 C) 2612161800 "
         "E) SATELLITE SVN 47 WITHDRAWN)",
         "vehicle's own number"},
        {"between messages, in words",
         "Dispatch: PSEUDO RANDOM NOISE 05 is out tomorrow as well.\n\n" + kForecast,
         "names a satellite but is not part of a NANU or NOTAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied a = Apply(c.text);
        EXPECT_FALSE(a.report.ok) << a.context;
        // Searches the whole context, so the reason may stand in an outcome or in the report's
        // error.
        EXPECT_NE(a.context.find(c.reason), std::string::npos) << a.context;
        // In the third case this covers the complete forecast after the stray sentence too: it is
        // not applied while a satellite named elsewhere in the text is unaccounted for.
        EXPECT_TRUE(a.ledger.entries.empty());
    }
}

// As messages arrive by e-mail: quoted when forwarded, and other systems' notices among them.
TEST(ReadOutageNotices, ForwardedQuotedNanusReadAsTheyQuoteAndQzssNoticesAreNamed) {
    std::string quoted;
    // Puts "> " before each line. kForecast ends with a line feed, so the last step sets at to the
    // size and the loop stops; without that final line feed, substr would clip the length and the
    // npos branch would end the loop.
    for (size_t at = 0; at < kForecast.size();) {
        const size_t end = kForecast.find('\n', at);
        quoted += "> " + kForecast.substr(at, end - at) + "\n";
        at = end == std::string::npos ? kForecast.size() : end + 1;
    }
    // The separator line that mail programs put above a forwarded message is not part of any
    // notice and must not cause a refusal.
    const Applied forwarded = Apply("---------- Forwarded message ---------\n" + quoted);
    ASSERT_TRUE(forwarded.report.ok) << forwarded.context;
    ExpectWindows(ActiveWindows(forwarded.ledger),
                  {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}}, forwarded.context);
    const Applied twice = Apply("> > " + Replaced(quoted, "\n> ", "\n> > "));
    ASSERT_TRUE(twice.report.ok) << twice.context;

    // The layout of a QZSS notice: the same fields under its own name.
    const std::string naqu =
        "NOTICE ADVISORY TO QZSS USERS (NAQU) 2026021\n"
        "SUBJ: SVN003 (PRN195) FORECAST OUTAGE JDAY 350/0900 - JDAY 350/2100\n"
        "1. NAQU TYPE: PNT_FCSTDV\n   NAQU NUMBER: 2026021\n   NAQU DTG: 121500Z DEC 2026\n"
        "   REFERENCE NAQU: N/A\n   REF NAQU DTG: N/A\n   SVN: 003\n   PRN: 195\n"
        "   START JDAY: 350\n   START TIME ZULU: 0900\n   START CALENDAR DATE: 16 DEC 2026\n";
    // Read without a ledger, because the test needs the unit itself for DescribeRefusal.
    const std::vector<NoticeUnit> units = ReadOutageNotices(naqu);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_TRUE(units[0].refused);
    EXPECT_EQ(units[0].notice.id, "NAQU 2026021");
    // PRN 195 is also outside 1..32, but the refusal has to name the other system, which tells the
    // user more than a range error.
    EXPECT_NE(DescribeRefusal(units[0]).find("QZSS"), std::string::npos)
        << DescribeRefusal(units[0]);
    EXPECT_EQ(DescribeRefusal(units[0]).find("NANU 2026021"), std::string::npos)
        << "it is not called a NANU: " << DescribeRefusal(units[0]);
}

// The faults found by pasting notices as they arrive, each of which once gave an optimistic
// verdict without a word.
TEST(ReadOutageNotices, PastedNoticesAreNeverLostOrMisread) {
    // The braces follow the member order of NanuSpec: type, number, PRN, then day, time and date
    // of the start and of the stop.
    NanuSpec first{"FCSTDV",      "2026190", 14,     "350",        "0900",
                   "16 DEC 2026", "350",     "2100", "16 DEC 2026"};
    first.heading = false;
    NanuSpec second{"FCSTMX",      "2026191", 21,     "351",        "1000",
                    "17 DEC 2026", "351",     "1100", "17 DEC 2026"};
    second.heading = false;
    // Only the numbered paragraphs, as some mail clients and web pages show a NANU.
    auto paragraphs = [](const NanuSpec& spec) {
        const std::string full = Nanu(spec);
        // Cuts away the heading and the SUBJ line, so only paragraph 1 can mark where the next
        // NANU begins. Nanu writes that paragraph unconditionally; if find failed, substr would
        // throw.
        return full.substr(full.find("1. NANU TYPE"));
    };
    struct Case {
        const char* name;
        // JDAY 005 in a notice of 15 December 2026 is 5 January 2027, 21 days later, and not 5
        // January 2026, 344 days earlier. Without a DTG, 364 to 002 starts on 30 December 2026,
        // and the stop has to move into 2027 to come after the start.
        std::string text;
        // Listed in the order of the text, not by time: in the mixed case PRN 6 on 18 December
        // comes before PRN 21 on 17 December. A NOTAM that names two PRNs gives two windows with
        // the same times.
        std::vector<Expected> windows;
    } cases[] = {
        {"two NANUs without their heading lines",
         Nanu(first) + Nanu(second),
         {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"},
          {21, "2026-12-17T10:00:00Z", "2026-12-17T11:00:00Z"}}},
        {"two NANUs of their numbered paragraphs only",
         paragraphs(first) + paragraphs(second),
         {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"},
          {21, "2026-12-17T10:00:00Z", "2026-12-17T11:00:00Z"}}},
        {"NANUs and NOTAMs in one text",
         kForecast + "!GPS 12/035 GPS PRN 5 OTS WEF 2612170600-2612171800\n" +
             "(A0080/26 NOTAMN B) 2612180600 C) 2612181800 E) GPS PRN 6 U/S)\n" + Nanu(second),
         {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"},
          {5, "2026-12-17T06:00:00Z", "2026-12-17T18:00:00Z"},
          {6, "2026-12-18T06:00:00Z", "2026-12-18T18:00:00Z"},
          {21, "2026-12-17T10:00:00Z", "2026-12-17T11:00:00Z"}}},
        {"a NOTAM naming PRNs with AND",
         "(A0081/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS PRN 14 AND 21 U/S)",
         {{14, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"},
          {21, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}}},
        {"a domestic NOTAM naming PRNs with a comma",
         "!GPS 12/036 GPS PRN 14, 21 OTS WEF 2612160600-2612161800",
         {{14, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"},
          {21, "2026-12-16T06:00:00Z", "2026-12-16T18:00:00Z"}}},
        {"a December NANU giving JDAY 005 without calendar dates is next January",
         Nanu(NanuSpec{"FCSTDV", "2026199", 12, "005", "0900", "", "005", "1500", "", "N/A",
                       "JDAY 005/0900 - JDAY 005/1500", "151200Z DEC 2026"}),
         {{12, "2027-01-05T09:00:00Z", "2027-01-05T15:00:00Z"}}},
        {"a NANU across the year end, with its subject, agrees with itself",
         Nanu(NanuSpec{"FCSTDV", "2026200", 12, "365", "2200", "31 DEC 2026", "001", "0400",
                       "1 JAN 2027", "N/A", "JDAY 365/2200 - JDAY 001/0400", "201200Z DEC 2026"}),
         {{12, "2026-12-31T22:00:00Z", "2027-01-01T04:00:00Z"}}},
        {"a NANU across the new year by day of year alone, without a DTG",
         Nanu(NanuSpec{"FCSTDV", "2026201", 12, "364", "2200", "", "002", "0400", "", "N/A", "",
                       ""}),
         {{12, "2026-12-30T22:00:00Z", "2027-01-02T04:00:00Z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied a = Apply(c.text);
        ASSERT_TRUE(a.report.ok) << a.context;
        std::vector<OutageWindow> windows = ActiveWindows(a.ledger);
        ExpectWindows(windows, c.windows, a.context);
    }
}

TEST(ReadOutageNotices, WhatCannotBeReadIsRefusedNeverGuessed) {
    // A satellite number or time may not be borrowed from a neighbouring message or pieced
    // together from a damaged one.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
        // Line of the whole pasted text, counted from 1, where the refused message starts. It
        // tells the user which of several messages to look at.
        int refusedLine;
    } cases[] = {
        {"an unreadable domestic NOTAM next to a readable one",
         "!GPS 12/040 GPS PRN 14 OTS WEF 2612160600-2612161800\n!GPS 12/041 GPS PRN 15 OTS "
         "SOON\n",
         "gives no times", 2},
        {"an international NOTAM without a PRN does not borrow the next message's",
         "(A0090/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS SATELLITE UNUSABLE)\n"
         "!GPS 12/042 GPS PRN 17 OTS WEF 2612160600-2612161800\n",
         "names no GPS PRN", 1},
        {"an unclosed international NOTAM ends where the next message starts",
         "(A0091/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS SATELLITE UNUSABLE\n"
         "!GPS 12/043 GPS PRN 17 OTS WEF 2612160600-2612161800\n",
         "names no GPS PRN", 1},
        {"PRN written with a blank inside", "PRN: 14", "is not a satellite number", 1},
        {"PRN with a NUL byte", "PRN: 14", "is not a satellite number", 1},
        {"a NANU dated 1900", "", "outside the years 1990 to 2099", 1},
        {"text naming a satellite outside any message",
         "!GPS 12/044 GPS PRN 14 OTS WEF 2612160600-2612161800\nNote from ops: PRN 9 looked "
         "weak on the 14th.\n" +
             kForecast,
         "names a satellite but is not part of a NANU or NOTAM", 2},
    };
    // Rows 3, 4 and 5 get their text here by position, so a row inserted before them in the table
    // means changing these indices. The blank must not let the field pass as PRN 1.
    cases[3].text = Replaced(kForecast, "PRN: 14", "PRN: 1 4");
    // The length 7 keeps the NUL byte, at which a plain C string would end. The 4 is added
    // separately, because "\04" in one literal would be read as a single octal escape.
    cases[4].text = Replaced(kForecast, "PRN: 14", std::string("PRN: 1\0", 7) + "4");
    // 1900 was not a leap year, so JDAY 350 and 16 December agree, and the year is the only thing
    // to object to.
    cases[5].text =
        Nanu("FCSTDV", "2026210", 14, "350", "0900", "16 DEC 1900", "350", "2100", "16 DEC 1900");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied a = Apply(c.text);
        EXPECT_FALSE(a.report.ok) << a.context;
        EXPECT_TRUE(a.ledger.entries.empty()) << a.context;
        // The reason may belong to any of the outcomes, as a text can hold readable messages
        // before or after the refused one.
        bool found = false;
        for (const NoticeOutcome& m : a.report.messages) {
            if (m.refused && m.text.find(c.reason) != std::string::npos) {
                found = true;
                EXPECT_EQ(m.line, c.refusedLine) << a.context;
            }
        }
        EXPECT_TRUE(found) << a.context;
        // Nothing was read as PRN 1 or as PRN 17 from the first message.
        for (const NoticeUnit& u : ReadOutageNotices(c.text)) {
            // Catches a message that is both refused and read, such as a damaged PRN field that
            // gives a refusal and a window for PRN 1 from the same line.
            if (!u.refused && u.notice.line == c.refusedLine) {
                ADD_FAILURE() << "the refused message also gave " << u.notice.id;
            }
        }
    }
}

TEST(ReadOutageNotices, HugeMessagesAreRefusedWithoutCrashing) {
    // One word of 30,000 characters. Together with the text of many short words below, it covers
    // both long tokens and long runs of tokens.
    const std::string filler(30000, 'X');
    const std::string spaced = [] {
        std::string s;
        // 6,000 words of five characters with their blank, which is again 30,000 characters.
        for (int i = 0; i < 6000; ++i)
            s += "WORD ";
        return s;
    }();
    // The first NOTAM has a PRN and valid times, so its size is what sets it apart from the
    // readable ones. The last text is 2 MiB of a single letter with no message in it.
    for (const std::string& text :
         {"(A0099/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS PRN 14 " + filler + ")",
          "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026300\nSUBJ: " + spaced + "\n",
          "!GPS 12/050 GPS PRN 14 " + spaced, std::string(2u << 20, 'A')}) {
        const std::vector<NoticeUnit> units = ReadOutageNotices(text);
        // The oversized text must stay one refused unit: not dropped, and not split into pieces
        // that might be read separately.
        ASSERT_EQ(units.size(), 1u);
        EXPECT_TRUE(units[0].refused);
        EXPECT_FALSE(units[0].reason.empty());
    }
}

TEST(ReadOutageNotices, CancellationsInALaterTextActOnTheLedger) {
    // The ledger after this holds NANU 2026123 alone, and the cases below start from it.
    const Applied first = Apply(kForecast);
    ASSERT_TRUE(first.report.ok);
    struct Case {
        const char* name;
        std::string text;
        // For the refused cases this is the window the ledger held before, which shows that a
        // refusal leaves the earlier entry untouched.
        std::vector<Expected> windows;
        bool ok;
        const char* outcome;
    } cases[] = {
        {"cancelled",
         Nanu("FCSTCANC", "2026124", 14, "", "", "", "", "", "", "2026123"),
         {},
         true,
         "cancels PRN 14"},
        {"rescheduled",
         Nanu("FCSTRESCD", "2026140", 14, "351", "0800", "17 DEC 2026", "351", "1200",
              "17 DEC 2026", "2026123"),
         {{14, "2026-12-17T08:00:00Z", "2026-12-17T12:00:00Z"}},
         true,
         "reschedules"},
        {"a cancellation naming another PRN is refused",
         Nanu("FCSTCANC", "2026124", 7, "", "", "", "", "", "", "2026123"),
         {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}},
         false,
         "names PRN 7, but NANU 2026123 is for PRN 14"},
        {"the same NANU with other times is refused",
         Nanu("FCSTDV", "2026123", 14, "350", "1000", "16 DEC 2026", "350", "2100", "16 DEC 2026"),
         {{14, "2026-12-16T09:00:00Z", "2026-12-16T21:00:00Z"}},
         false,
         "with other times"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Apply copies first.ledger, so the cancellation in the first case does not remove the
        // forecast for the cases after it.
        const Applied a = Apply(c.text, first.ledger);
        EXPECT_EQ(a.report.ok, c.ok) << a.context;
        ExpectWindows(ActiveWindows(a.ledger), c.windows, a.context);
        // Looks through the whole context, which holds the outcomes of both accepted and refused
        // messages.
        EXPECT_NE(a.context.find(c.outcome), std::string::npos) << a.context;
    }
    // A cancellation that arrives before its NANU cancels it when it comes.
    const Applied early = Apply(Nanu("FCSTCANC", "2026124", 14, "", "", "", "", "", "", "2026123"));
    // A cancellation for a NANU that the ledger does not hold is accepted and kept in the ledger,
    // not refused.
    ASSERT_TRUE(early.report.ok) << early.context;
    // The ledger has to be passed on here, since the waiting cancellation lives in it and not in
    // the reader.
    const Applied late = Apply(kForecast, early.ledger);
    ASSERT_TRUE(late.report.ok) << late.context;
    EXPECT_TRUE(ActiveWindows(late.ledger).empty()) << late.context;
    // The waiting cancellation is used up once its NANU has come, so it cannot act a second time.
    EXPECT_TRUE(late.ledger.pendingCancels.empty());
}

// Every message of a text gives exactly one unit, read or refused.
TEST(ReadOutageNotices, EveryMessageGivesOneUnit) {
    // Good and bad messages of the three layouts follow each other without separators beyond their
    // line ends, so a message that took in part of its neighbour would change the count, the
    // numbers or the lines.
    const std::string text =
        kForecast + "!GPS 12/034 GPS PRN 14 OTS WEF 2612160600-2612161800\n" +
        "(A0067/26 NOTAMN B) 2612160600 C) 2612161800 E) GPS PRN 4 U/S)\n" +
        "!GPS 12/035 GPS PRN 15 OTS\n" +
        Nanu("FCSTMX", "2026124", 5, "351", "1000", "17 DEC 2026", "351", "1130", "17 DEC 2026");
    const std::vector<NoticeUnit> units = ReadOutageNotices(text);
    // Stops before the loop, which indexes two arrays of five by the number of units.
    ASSERT_EQ(units.size(), 5u);
    const char* ids[] = {"NANU 2026123", "NOTAM GPS 12/034", "NOTAM A0067/26", "NOTAM GPS 12/035",
                         "NANU 2026124"};
    const int lines[] = {1, kAfterForecast, kAfterForecast + 1, kAfterForecast + 2,
                         kAfterForecast + 3};
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].notice.id, ids[i]);
        EXPECT_EQ(units[i].notice.line, lines[i]) << ids[i];
        // Index 3 is !GPS 12/035, which names PRN 15 but gives no times. It is refused and still
        // carries its own number and line, so the user can find it.
        EXPECT_EQ(units[i].refused, i == 3) << ids[i] << ": " << units[i].reason;
    }
}

}  // namespace
}  // namespace orvane
