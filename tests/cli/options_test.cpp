/*
 * Runs tables of literal text through the command line's value parsers, covering both what they
 * take and what they refuse. A refusal is an empty result, with the reason written through the
 * error pointer. The last two tests read a generated almanac back through the Yuma parser and
 * compare escaped terminal text byte for byte.
 */
#include "options.h"

#include <gtest/gtest.h>

#include "files/almanac_file.h"
#include "synthetic_almanac.h"

namespace orvane::cli {
namespace {

// Parts left out count as zero: 07:05Z becomes 07:05:00 and a bare date becomes midnight. A time
// without a zone is taken as UTC.
TEST(ParseUtcDateTime, AcceptsIso8601InUtc) {
    struct Case {
        const char* text;
        DateTime expected;
    } cases[] = {
        {"2026-08-17T12:00:00Z", DateTime(2026, 8, 17, 12, 0, 0)},
        {"2026-08-17T12:00:00", DateTime(2026, 8, 17, 12, 0, 0)},
        {"2026-08-17 23:59:59+00:00", DateTime(2026, 8, 17, 23, 59, 59)},
        {"2026-08-17T07:05Z", DateTime(2026, 8, 17, 7, 5, 0)},
        {"2024-02-29", DateTime(2024, 2, 29, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto value = ParseUtcDateTime(c.text, &error);
        ASSERT_TRUE(value) << error;
        EXPECT_EQ(*value, c.expected);
    }
}

// An offset other than zero is refused, not converted. 2026 is no leap year, so its 29 February
// fails where that of 2024 passes.
TEST(ParseUtcDateTime, RefusesWhatIsNotAUtcTime) {
    for (const char* text :
         {"", "2026-08-17T12:00:00+02:00", "17/08/2026", "2026-02-29", "2026-08-17T24:00:00",
          "2026-08-17T12", "1989-12-31", "2100-01-01", "2026-08-17T12:00:00.5Z", "2026-8-17"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseUtcDateTime(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ParseNumberAndPrns, RangesAndLists) {
    std::string error;
    // The fallback of -1 lies outside 1..1500, so a refused number fails the comparison instead of
    // reading an empty optional.
    EXPECT_EQ(ParseNumber("450", 1, 1500, &error).value_or(-1), 450.0);
    EXPECT_EQ(ParseNumber("+99.5", 1, 1500, &error).value_or(-1), 99.5);
    for (const char* bad : {"0", "1501", "nan", "inf", "4x", "", "1e999"}) {
        EXPECT_FALSE(ParseNumber(bad, 1, 1500, &error)) << bad;
    }
    EXPECT_EQ(ParsePrnList("3,17", &error).value_or(std::vector<int>{}), (std::vector<int>{3, 17}));
    for (const char* bad : {"", "0", "33", "3,,17", "3;17", "x"}) {
        EXPECT_FALSE(ParsePrnList(bad, &error)) << bad;
    }
}

TEST(SyntheticYumaAlmanac, LoadsAsTwentyFourHealthySatellites) {
    const YumaParseResult r = ParseYumaAlmanac(SyntheticYumaAlmanac(401, 319488));
    ASSERT_FALSE(r.corrupt) << DescribeParseError(r);
    EXPECT_EQ(r.headerWeek, 401);
    ASSERT_EQ(r.records.size(), 24u);
    for (size_t i = 0; i < r.records.size(); ++i) {
        EXPECT_EQ(r.records[i].prn, i + 1);
        EXPECT_EQ(r.records[i].entry.health, 0);
        EXPECT_EQ(r.records[i].entry.week, 401);
        EXPECT_EQ(r.records[i].entry.toa, 319488.0f);
        EXPECT_NEAR(r.records[i].entry.inclination, 0.9599311, 1e-6);
    }
}

// Text from outside reaches a terminal without any control: escapes, bells, carriage
// returns and C1 controls are written out, line breaks, tabs and other letters stay.
TEST(TerminalText, ControlCharactersAreWrittenOut) {
    // U+009B is c2 9b in UTF-8 and the degree sign is c2 b0, so the first byte alone cannot
    // decide. The literal is split before 31m because the hex escape would otherwise swallow those
    // digits.
    const struct {
        std::string in, out;
    } cases[] = {
        {"\x1b[2JCLEAR", "\\x1b[2JCLEAR"},
        {"title\x07", "title\\x07"},
        {"over\rwrite", "over\\x0dwrite"},
        {"\xc2\x9b" "31m", "\\u009b31m"},
        {"del\x7f", "del\\x7f"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"Z\xc3\xbcrich \xc2\xb0", "Z\xc3\xbcrich \xc2\xb0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orvane::cli
