// The YUMA reader on records written here, field by field and in the layouts seen in the wild.

#include "formats/yuma_almanac.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "support/yuma_records.h"

namespace orvane {
namespace {

using testing::Prn;
using testing::Record;
using testing::Records;
using testing::RecordValues;

// Expected values are float literals compared for exact equality, so the reader must round each
// decimal to the same float the compiler does; a detour that loses digits fails here. The week is
// checked twice because it is read from two places: headerWeek from the line of asterisks and
// entry.week from the record's own last field.
TEST(ParseYumaAlmanac, ReadsEveryFieldOfARecord) {
    const YumaParseResult r = ParseYumaAlmanac(Record(Prn(1)));
    ASSERT_FALSE(r.corrupt) << DescribeParseError(r);
    EXPECT_EQ(r.headerWeek, 384);
    ASSERT_EQ(r.records.size(), 1u);
    const AlmanacEntry& e = r.records[0].entry;
    EXPECT_EQ(r.records[0].prn, 1u);
    EXPECT_EQ(e.health, 0);
    EXPECT_EQ(e.eccentricity, 0.1882553101E-002f);
    EXPECT_EQ(e.toa, 147456.0f);
    EXPECT_EQ(e.inclination, 0.9570146609f);
    EXPECT_EQ(e.rightAscensionRate, -0.8011762293E-008f);
    EXPECT_EQ(e.sqrtA, 5153.545410f);
    EXPECT_EQ(e.rightAscension, 0.1283903720f);
    EXPECT_EQ(e.argOfPerigee, 0.173181038f);
    EXPECT_EQ(e.meanAnomaly, 0.3661083337f);
    EXPECT_EQ(e.af0, 0.1945495605E-003f);
    EXPECT_EQ(e.af1, -0.1091393642E-010f);
    EXPECT_EQ(e.week, 384);
}

// Each layout must give the same two records. The checks look at the last record, since that is
// the one a misread separator, label or header would lose or damage.
TEST(ParseYumaAlmanac, LayoutVariantsLoadInStep) {
    const std::string two = Records({Prn(1), Prn(2)});
    std::string crlf;
    // Puts a carriage return before every newline, so that each line, blank ones included, ends in
    // CRLF.
    for (char c : two) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    RecordValues longLabel = Prn(2);
    std::string longLabelText = Record(Prn(1)) + "\n" + Record(longLabel);
    // The label is swapped in the second record only: rfind takes the last match, and the loop
    // below checks the last record. If the fixture's label text changes, rfind returns npos and
    // replace throws, so the case cannot pass without its longer label. The new label also moves
    // the value to another column and has a comma and parentheses before the colon.
    const std::string from = "Mean Anom(rad):             ";
    const size_t at = longLabelText.rfind(from);
    longLabelText.replace(at, from.size(), "Mean Anomaly (radians), as broadcast:   ");

    struct Case {
        const char* name;
        std::string text;
        size_t records;
    } cases[] = {
        {"two records", two, 2},
        {"CRLF line ends", crlf, 2},
        {"extra blank lines between records", Record(Prn(1)) + "\n\n\n   \n" + Record(Prn(2)), 2},
        {"no blank line between records", Record(Prn(1)) + Record(Prn(2)), 2},
        {"trailing blank lines", two + "\n\n\n", 2},
        {"trailing text", two + "end of almanac\n", 2},
        {"trailing header without record", two + "******** Week 384 almanac ********\n", 2},
        {"no final newline", two.substr(0, two.size() - 2), 2},
        {"a longer label", longLabelText, 2},
        // Text between records is skipped while another ID line follows.
        {"a comment line between records",
         Record(Prn(1)) + "Remark: provided by the almanac service\n" + Record(Prn(2)), 2},
        {"several lines of text between records",
         Record(Prn(1)) + "\nnote one\n\nnote two: with a colon\n*** Week 384 ***\n" +
             Record(Prn(2)).substr(Record(Prn(2)).find("ID:")),
         2},
        {"byte-order mark before the header", "\xEF\xBB\xBF" + two, 2},
        {"byte-order mark before a headerless record",
         "\xEF\xBB\xBF" + Record(Prn(1)).substr(Record(Prn(1)).find("ID:")) + "\n" + Record(Prn(2)),
         2},
        {"header missing before a record",
         Record(Prn(1)) + "\n" + Record(Prn(2)).substr(Record(Prn(2)).find("ID:")), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const YumaParseResult r = ParseYumaAlmanac(c.text);
        EXPECT_FALSE(r.corrupt) << DescribeParseError(r);
        // An ASSERT, because back() on an empty list would be undefined behaviour.
        ASSERT_EQ(r.records.size(), c.records);
        EXPECT_EQ(r.records.back().prn, 2u);
        EXPECT_EQ(r.records.back().entry.meanAnomaly, 0.3661083337f);
    }
}

// Limits are tested on both sides: PRN 1 to 32, SQRT(A) 4000 to 6000, week 0 to 1024 and health 0
// to 255, ends included. The other cases cover text that a lenient number conversion would accept
// in part, such as "0,7673263550E-002" read as 0 up to the comma.
TEST(ParseYumaAlmanac, PlausibilityBounds) {
    struct Case {
        const char* name;
        RecordValues values;
        bool corrupt;
    };
    // Starts from a fresh good record each time, so a case differs from a loadable one in a single
    // field and a refusal can only come from that field.
    auto with = [](auto change) {
        RecordValues v = Prn(5);
        change(v);
        return v;
    };
    // "3.1415927" rounds to the float nearest pi, which is slightly above pi itself, so the
    // perigee limit has to admit that float while refusing 3.1416. Health is stored in eight bits,
    // where 256 would become 0, the value for a healthy satellite; the range must therefore be
    // checked before narrowing.
    const Case cases[] = {
        {"ID 0", with([](auto& v) { v.id = "0"; }), true},
        {"ID 33", with([](auto& v) { v.id = "33"; }), true},
        {"ID 32", with([](auto& v) { v.id = "32"; }), false},
        {"SQRT(A) 4000", with([](auto& v) { v.sqrtA = "4000.0"; }), false},
        {"SQRT(A) 6000", with([](auto& v) { v.sqrtA = "6000.0"; }), false},
        {"SQRT(A) 3999.9", with([](auto& v) { v.sqrtA = "3999.9"; }), true},
        {"SQRT(A) 6000.1", with([](auto& v) { v.sqrtA = "6000.1"; }), true},
        {"perigee +pi", with([](auto& v) { v.perigee = "3.1415927"; }), false},
        {"perigee -pi", with([](auto& v) { v.perigee = "-3.1415927"; }), false},
        {"perigee above pi", with([](auto& v) { v.perigee = "3.1416"; }), true},
        {"week 1024", with([](auto& v) { v.week = "1024"; }), false},
        {"week 1025", with([](auto& v) { v.week = "1025"; }), true},
        {"week -1", with([](auto& v) { v.week = "-1"; }), true},
        {"week 0", with([](auto& v) { v.week = "0"; }), false},
        {"health 255", with([](auto& v) { v.health = "255"; }), false},
        {"health 256 would wrap to healthy", with([](auto& v) { v.health = "256"; }), true},
        {"health -1", with([](auto& v) { v.health = "-1"; }), true},
        {"decimal comma", with([](auto& v) { v.eccentricity = "0,7673263550E-002"; }), true},
        {"stray word", with([](auto& v) { v.af0 = "0.19E-003 s"; }), true},
        {"empty value", with([](auto& v) { v.toa = ""; }), true},
        {"not a number", with([](auto& v) { v.meanAnomaly = "nan"; }), true},
        {"infinite", with([](auto& v) { v.af1 = "inf"; }), true},
        {"hexadecimal week", with([](auto& v) { v.week = "0x180"; }), true},
        {"out of float range", with([](auto& v) { v.rate = "1E+99"; }), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const YumaParseResult r = ParseYumaAlmanac(Record(c.values));
        EXPECT_EQ(r.corrupt, c.corrupt) << DescribeParseError(r);
        // The text holds one record, so a refusal leaves the list empty; the faulty record is not
        // returned half filled.
        EXPECT_EQ(r.records.size(), c.corrupt ? 0u : 1u);
        if (c.corrupt) {
            EXPECT_GT(r.errorLine, 0);
        }
    }
}

// Leading zeros are padding. With the base guessed from the prefix, as strtol does for base 0,
// "063" would give 51, "010" would give 8, "008" would stop at the 8 and give 0, and the week
// "0384" would give 3.
TEST(ParseYumaAlmanac, HealthAndWeekAreDecimalNotOctal) {
    struct Case {
        const char* health;
        uint8_t expected;
    } cases[] = {{"000", 0}, {"063", 63}, {"008", 8}, {"010", 10}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        RecordValues v = Prn(3);
        v.health = c.health;
        v.week = "0384";
        const YumaParseResult r = ParseYumaAlmanac(Record(v));
        // Stops the test before records[0] is read from an empty list.
        ASSERT_EQ(r.records.size(), 1u) << DescribeParseError(r);
        EXPECT_EQ(r.records[0].entry.health, c.expected);
        EXPECT_EQ(r.records[0].entry.week, 384);
    }
}

TEST(ParseYumaAlmanac, BadRecordIsLeftOutAndEarlierRecordsStay) {
    RecordValues bad = Prn(3);
    // A decimal comma makes the third record unreadable at its eccentricity, while the record for
    // PRN 4 after it is good.
    bad.eccentricity = "0,0046";
    const YumaParseResult r = ParseYumaAlmanac(Records({Prn(1), Prn(2), bad, Prn(4)}));
    EXPECT_TRUE(r.corrupt);
    EXPECT_EQ(r.errorLine, 2 * 15 + 4);
    // Two records and not three: reading ends at the bad one, so PRN 4 is not picked up even
    // though its text is sound.
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[1].prn, 2u);
}

TEST(ParseYumaAlmanac, TruncatedRecordIsCorrupt) {
    const std::string full = Records({Prn(1), Prn(2)});
    // Cut the second record after its Health line, and after its ID line.
    for (const char* cutAfter :
         {"Health:                     000\n", "ID:                         02\n"}) {
        SCOPED_TRACE(cutAfter);
        // The search for the cut starts at the second record's header, because the same Health
        // line also stands in the first record and would be found there.
        const size_t second = full.find("PRN-02");
        // Adding the length of the text keeps the matched line and its newline, so the input ends
        // cleanly between two lines and only the missing fields can make it corrupt.
        const size_t cut = full.find(cutAfter, second) + std::string(cutAfter).size();
        const YumaParseResult r = ParseYumaAlmanac(full.substr(0, cut));
        EXPECT_TRUE(r.corrupt);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records[0].prn, 1u);
    }
}

// Text without a single record counts as corrupt, even when no line in it is malformed, so a
// caller can tell an empty download from a loaded almanac by the flag alone.
TEST(ParseYumaAlmanac, EmptyOrRecordlessTextIsCorrupt) {
    for (const char* text : {"", "\n\n", "******** Week 384 almanac ********\n", "garbage"}) {
        SCOPED_TRACE(text);
        const YumaParseResult r = ParseYumaAlmanac(text);
        EXPECT_TRUE(r.corrupt);
        EXPECT_TRUE(r.records.empty());
    }
}

// The reader does not merge or refuse a repeated PRN: both records for PRN 7 are returned in file
// order, then PRN 8. A caller that stores them by PRN in that order ends up with the later one.
TEST(ParseYumaAlmanac, DuplicatePrnLaterWinsAndReadingGoesOn) {
    RecordValues second = Prn(7);
    second.meanAnomaly = "1.0";
    const YumaParseResult r = ParseYumaAlmanac(Records({Prn(7), second, Prn(8)}));
    ASSERT_FALSE(r.corrupt);
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[2].prn, 8u);
}

TEST(ParseYumaAlmanac, VeryLongLinesAreReadSafely) {
    RecordValues v = Prn(9);
    // The 100000 spaces follow the value, so this also shows that trailing blanks do not count as
    // a stray word, however many there are.
    v.rightAscension = "0.1283903720E+000" + std::string(100000, ' ');
    // The record's own header is cut off at "ID:" and replaced by one with 5000 asterisks, so the
    // week 384 expected below can only come from the long line.
    std::string text =
        std::string(5000, '*') + " Week 384\n" + Record(v).substr(Record(v).find("ID:"));
    const YumaParseResult r = ParseYumaAlmanac(text);
    EXPECT_FALSE(r.corrupt) << DescribeParseError(r);
    EXPECT_EQ(r.headerWeek, 384);
    // The first line is 1048576 characters without a week, and the proper header comes second. The
    // expected headerWeek of 0 shows that this later header does not supply it.
    const YumaParseResult junk =
        ParseYumaAlmanac(std::string(1 << 20, 'x') + "\n" + Record(Prn(1)));
    EXPECT_EQ(junk.headerWeek, 0);
}

// Values no orbit has once loaded without a word, and a converted file then held "-INF".
TEST(ParseYumaAlmanac, ValuesNoAlmanacFieldCarriesAreRefusedWithTheirLineAndRange) {
    struct Case {
        const char* name;
        RecordValues values;
        int line;  // of the field, the ID line being line 2
        const char* error;
    };
    auto with = [](auto change) {
        RecordValues v = Prn(5);
        change(v);
        return v;
    };
    // Messages quote the value after conversion to float, with up to nine significant digits: 1.57
    // appears as 1.57000005 and 999999999 as 1e+09. Changing the stored type or the print format
    // changes these texts.
    const Case cases[] = {
        {"eccentricity 1.5", with([](auto& v) { v.eccentricity = "1.5"; }), 4,
         "Eccentricity 1.5 is outside 0..0.03125"},
        {"negative eccentricity", with([](auto& v) { v.eccentricity = "-0.001"; }), 4,
         "Eccentricity -0.00100000005 is outside"},
        {"time of applicability beyond the week", with([](auto& v) { v.toa = "999999999"; }), 5,
         "Time of Applicability 1e+09 is outside 0..604799 s"},
        {"inclination of a polar orbit", with([](auto& v) { v.inclination = "1.57"; }), 6,
         "Orbital Inclination 1.57000005 is outside 0.746..1.139 rad"},
        {"node rate 1e30", with([](auto& v) { v.rate = "1E+30"; }), 7,
         "Rate of Right Ascension 1.00000002e+30 is outside"},
        {"right ascension beyond pi", with([](auto& v) { v.rightAscension = "4.0"; }), 9,
         "Right Ascension at Week 4 is outside -pi..pi"},
        {"mean anomaly beyond pi", with([](auto& v) { v.meanAnomaly = "-3.2"; }), 11,
         "Mean Anomaly -3.20000005 is outside -pi..pi"},
        {"clock bias 1e30", with([](auto& v) { v.af0 = "1E+30"; }), 12, "Af0 1.00000002e+30"},
        {"clock drift 1e-6", with([](auto& v) { v.af1 = "1E-6"; }), 13, "Af1 9.99999997e-07"},
        {"infinite drift", with([](auto& v) { v.af1 = "-inf"; }), 13, "is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good record goes first, so each case also shows that the failure keeps what was read
        // before it and that lines are counted from the start of the file.
        const YumaParseResult r = ParseYumaAlmanac(Records({Prn(4), c.values}));
        EXPECT_TRUE(r.corrupt);
        ASSERT_EQ(r.records.size(), 1u) << "the record before it stays";
        EXPECT_EQ(r.errorLine, 15 + c.line) << DescribeParseError(r);
        // Only a part of the message is compared, which lets a case leave out the range where the
        // value and field name are enough.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << DescribeParseError(r);
    }
    // Every real almanac lies within the ranges.
    for (const char* file :
         {"yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt",
          "yuma/astrolabe_almanac.yuma.week0261.txt", "yuma-extra/girdstar_almanac.week0963.txt",
          "yuma-extra/orekit_current.week0862.crlf.alm"}) {
        const YumaParseResult real = ParseYumaAlmanac(
            testing::ReadFileBytes(testing::TestDataPath(std::string("almanacs/") + file)));
        EXPECT_FALSE(real.corrupt) << file << ": " << DescribeParseError(real);
    }
}

// A record whose ID line was damaged was once skipped as text between records: the file loaded
// with a satellite fewer and no word.
TEST(ParseYumaAlmanac, ARecordWithADamagedIdLineIsCorrupt) {
    std::string damaged = Record(Prn(2));
    // The replacement has the same length and leaves the line count alone; only the label is no
    // longer recognised.
    damaged.replace(damaged.find("ID:"), 3, "IX:");
    const YumaParseResult r =
        ParseYumaAlmanac(Records({Prn(1)}) + damaged + "\n" + Records({Prn(3)}));
    EXPECT_TRUE(r.corrupt);
    EXPECT_EQ(r.errorLine, 18) << DescribeParseError(r);
    EXPECT_NE(r.error.find("\"Health:                     000\" is a record's field outside any "
                           "record: its ID line is missing or damaged"),
              std::string::npos)
        << DescribeParseError(r);
    // A provider's remark between records is still only text.
    const YumaParseResult remark = ParseYumaAlmanac(Records({Prn(1)}) +
                                                    "Updated weekly; see the "
                                                    "service's notes.\n" +
                                                    Records({Prn(2)}));
    EXPECT_FALSE(remark.corrupt) << DescribeParseError(remark);
    EXPECT_EQ(remark.records.size(), 2u);
}

}  // namespace
}  // namespace orvane
