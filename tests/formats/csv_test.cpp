#include "formats/csv.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A report's text cell never reaches a spreadsheet as a formula; plain text and our own
// files' fields are written as before.
TEST(SpreadsheetCsvField, FormulaStartsBecomeText) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"BAW1", "BAW1"},
        {"", ""},
        {"a,b", "\"a,b\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpreadsheetCsvField(c.in), c.out) << c.in;
    EXPECT_EQ(CsvField("-2"), "-2") << "our own files keep their fields";
    // What is written reads back as the text, apostrophe and all.
    const CsvReading read = ReadCsv(SpreadsheetCsvField("=1+2,3") + "\n");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.records[0].fields[0], "'=1+2,3");
}

}  // namespace
}  // namespace orvane
