// The ledger's file: one reader and one set of rules whichever way the file arrives, and a
// writer that never writes what the reader refuses.

#include "files/outage_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/iso_time.h"
#include "support/test_support.h"

namespace orvane {
namespace {

// The times in this file leave out the seconds, which the parser accepts. The result is
// dereferenced unchecked, so the literal must be valid.
DateTime At(const char* iso) {
    std::string error;
    return *ParseIsoUtc(iso, &error);
}

// One entry for each case the file has to carry: a rescheduled window with an estimated end, one
// without an end, and a cancelled one that stays listed.
OutageLedger SampleLedger() {
    OutageLedger ledger;
    ledger.entries.push_back(
        LedgerEntry{OutageWindow{14, At("2026-12-17T08:00Z"), false, At("2026-12-17T12:00Z"), true,
                                 "NANU 2026123"},
                    false,
                    {OutageChange{"rescheduled", "NANU 2026140",
                                  "2026-12-16T09:00:00Z/2026-12-16T21:00:00Z"}}});
    // The comma and the quotes in the source would split or break the field unless the writer
    // quotes it.
    ledger.entries.push_back(
        LedgerEntry{OutageWindow{9, At("2026-12-18T00:00Z"), true, {}, false, "typed, \"by hand\""},
                    false,
                    {}});
    ledger.entries.push_back(
        LedgerEntry{OutageWindow{3, At("2026-12-19T06:00Z"), false, At("2026-12-19T18:00Z"), false,
                                 "NOTAM A0067/26"},
                    true,
                    {OutageChange{"cancelled", "NOTAM A0070/26", ""}}});
    ledger.pendingCancels.push_back({"NANU 2026150", "NANU 2026151"});
    // Blanks at a field's ends, where the reader trims a line: a pending cancel once came back
    // without the tab its canceller ended with.
    ledger.pendingCancels.push_back({"\tNANU 2026152", "NANU 2026153\t"});
    ledger.archiveNanu[2026] = 151;
    return ledger;
}

// Turns a ledger into text so that two can be compared, with a readable difference on failure. The
// estimated end is added by hand, and entries appear in their stored order, so a change of order
// also shows. Seen and skipped numbers are left out, and SampleLedger sets none.
std::string Entries(const OutageLedger& ledger) {
    std::string text;
    for (const LedgerEntry& e : ledger.entries)
        text += DescribeLedgerEntry(e) + (e.window.endEstimated ? " est" : "") + "\n";
    for (const auto& [message, by] : ledger.pendingCancels)
        text += message + " by " + by + "\n";
    for (const auto& [year, number] : ledger.archiveNanu)
        text += std::to_string(year) + ":" + std::to_string(number) + "\n";
    return text;
}

TEST(OutageFile, WritesWhatItReadsBack) {
    const OutageLedger ledger = SampleLedger();
    const std::string text = OutageCsvText(ledger);
    const OutageFileResult back = ParseOutageCsv(text);
    ASSERT_TRUE(back.ok) << back.error << "\n" << text;
    EXPECT_EQ(Entries(back.ledger), Entries(ledger));
    // What the writer produces must also be recognised as a ledger, not taken for a pasted notice.
    EXPECT_TRUE(LooksLikeOutageCsv(text));
}

TEST(OutageFile, OneSetOfRulesForEveryLayout) {
    const std::string header = "prn,start_utc,end_utc,source\n";
    // Ends in LF, which the CRLF and lone CR cases cut off before they add their own ending.
    const std::string row = "14,2026-12-16T09:00:00Z,2026-12-16T21:00:00Z,NANU 2026123\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"the older four columns with LF", header + row},
        {"CRLF", "prn,start_utc,end_utc,source\r\n" + row.substr(0, row.size() - 1) + "\r\n"},
        {"lone CR", "prn,start_utc,end_utc,source\r" + row.substr(0, row.size() - 1) + "\r"},
        {"a byte-order mark", "\xEF\xBB\xBF" + header + row},
        {"no header", row},
        {"comments and blank lines first", "# my outages\n\n" + header + row},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(LooksLikeOutageCsv(c.text));
        const OutageFileResult r = ParseOutageCsv(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.ledger.entries.size(), 1u);
        EXPECT_EQ(r.ledger.entries[0].window.prn, 14);
        EXPECT_EQ(r.ledger.entries[0].window.source, "NANU 2026123");
        // Four columns have no status, so the window counts as active.
        EXPECT_FALSE(r.ledger.entries[0].cancelled);
    }
    // Notices in their own formats must not pass as CSV, even though the second one also begins
    // with a PRN and times.
    EXPECT_FALSE(LooksLikeOutageCsv("NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026123\n"));
    EXPECT_FALSE(LooksLikeOutageCsv("GPS PRN 14 OTS WEF 2612160600-2612161800"));
}

TEST(OutageFile, ABadLineRefusesTheWholeFileWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    } bad[] = {
        {"prn,start_utc,end_utc,source\n40,2026-12-16T09:00Z,,x\n", "line 2: PRN 40 is outside"},
        {"14,2026-12-16T09:00Z,2026-12-16T08:00Z,x\n", "line 1: the end"},
        {"14,2026-02-30T09:00Z,,x\n", "line 1: start:"},
        {"14,2026-12-16T09:00Z\n", "line 1: expected"},
        {"14,2026-12-16T09:00Z,,x,gone\n", "line 1: status \"gone\""},
        {"14,2026-12-16T09:00Z,,x,active,moved by NANU 1\n", "line 1: \"moved by NANU 1\""},
        {"\r\r14,2026-12-16T09:00Z,,x,active,,maybe\r", "line 3: end_estimated"},
        {"#archive,26,1\n", "line 1: expected #archive"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        const OutageFileResult refused = ParseOutageCsv(c.text);
        EXPECT_FALSE(refused.ok);
        // One bad line leaves no entries at all, so a caller cannot go on with part of a ledger.
        EXPECT_TRUE(refused.ledger.entries.empty());
        // Searching backwards from position 0 matches just at the start, so this checks that the
        // error begins with the expected text.
        EXPECT_EQ(refused.error.rfind(c.error, 0), 0u) << refused.error;
    }
    std::string error;
    OutageWindow w;
    // The slash after the start is required even when no end follows. The next argument has it, so
    // there the PRN of 0 is what is refused, and error then holds that reason.
    EXPECT_FALSE(ParseOutageArgument("14@2026-12-16T09:00Z", &w, &error));
    EXPECT_FALSE(ParseOutageArgument("0@2026-12-16T09:00Z/", &w, &error));
    EXPECT_NE(error.find("outside 1..32"), std::string::npos) << error;
}

TEST(OutageFile, TheWriterNeverWritesWhatTheReaderRefuses) {
    testing::TempWorkDir dir;
    const OutageLedger good = SampleLedger();
    std::string error;
    ASSERT_TRUE(WriteOutageFile(kOutageFileName, good, &error)) << error;
    // Kept to show at the end that neither refused write touched the file.
    const std::string before = testing::ReadFileBytes(kOutageFileName);

    OutageLedger tooMany;
    // The <= gives 4097 windows, one more than allowed.
    for (size_t i = 0; i <= kMaxLedgerWindows; ++i) {
        // PRNs run from 1 to 32 and months from 1 to 12, so each window is valid by itself and
        // their number is the one reason to refuse. Repeats count too, as this gives just 96
        // different pairs.
        tooMany.entries.push_back(
            LedgerEntry{OutageWindow{1 + int32_t(i % 32),
                                     DateTime(2026, 1 + int32_t(i % 12), 1, 0, 0, 0),
                                     true,
                                     {},
                                     false,
                                     "typed"},
                        false,
                        {}});
    }
    EXPECT_FALSE(WriteOutageFile(kOutageFileName, tooMany, &error));
    EXPECT_NE(error.find("more than the 4096"), std::string::npos) << error;

    OutageLedger tooLong = good;
    // A single window, so the limit on windows cannot be what refuses this ledger; its history
    // alone makes the file too long.
    tooLong.entries.resize(1);
    for (int i = 0; i < 15000; ++i)
        tooLong.entries[0].changes.push_back(
            OutageChange{"rescheduled", "NANU 2026" + std::to_string(100 + i % 800),
                         "2026-12-16T09:00:00Z/2026-12-16T21:00:00Z"});
    // Confirms that the ledger really passes the limit before the refusal is tested. The
    // 41-character periods alone come to 615,000 bytes.
    EXPECT_GT(OutageCsvText(tooLong).size(), kOutageFileMaxBytes);
    EXPECT_FALSE(WriteOutageFile(kOutageFileName, tooLong, &error));
    EXPECT_NE(error.find("bytes, more than"), std::string::npos) << error;
    EXPECT_EQ(testing::ReadFileBytes(kOutageFileName), before) << "the old file stays";

    // The reader's own limits hold on what it is given.
    std::string many = std::string(kOutageFileHeader) + "\n";
    // Again 4097 rows, built as text because the writer would refuse to produce them.
    for (size_t i = 0; i <= kMaxLedgerWindows; ++i)
        many += "1,2026-01-01T00:00:00Z,,typed\n";
    const OutageFileResult refused = ParseOutageCsv(many);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("more than 4096 windows"), std::string::npos) << refused.error;
}

TEST(OutageFile, TheLedgerLivesBesideTheRoute) {
    // A bare file name has no folder part, so "." stands in for it. Paths compare part by part, so
    // "outages.csv" alone would not be equal.
    EXPECT_EQ(OutageFileFor("Orvane.dat"), std::filesystem::path(".") / "outages.csv");
    EXPECT_EQ(OutageFileFor("/plans/nat/Orvane.dat"),
              std::filesystem::path("/plans/nat/outages.csv"));
}

// Edits made on a ledger another program has written since go onto what it wrote: its new
// window stays, the edit's new window is added, the window the edit removed is gone, and
// what either read of the archive stays read.
TEST(OutageFile, EditsGoOntoWhatAnotherWriterWrote) {
    const OutageLedger base = SampleLedger();
    OutageLedger mine = base;
    // PRN 9, the second entry of the sample. It is still in theirs, and only the comparison with
    // base tells a removal here from an addition there.
    mine.entries.erase(mine.entries.begin() + 1);  // the typed window removed here
    mine.entries.push_back(
        LedgerEntry{OutageWindow{21, At("2026-12-20T00:00Z"), false, At("2026-12-20T02:00Z"),
                                 false, "typed"},
                    false,
                    {}});
    // Drops the cancel waiting for NANU 2026150, so the one with the tabs should remain.
    mine.pendingCancels.erase(mine.pendingCancels.begin());
    OutageLedger theirs = base;
    theirs.entries.push_back(
        LedgerEntry{OutageWindow{5, At("2026-12-21T00:00Z"), false, At("2026-12-21T01:00Z"), false,
                                 "NANU 2026160"},
                    false,
                    {}});
    theirs.archiveNanu[2026] = 160;
    theirs.seenNanu[2026][160] = "archive";
    mine.seenNanu[2026][155] = "text";

    const OutageLedger merged = MergeLedgerEdits(base, mine, theirs);
    std::string prns;
    for (const LedgerEntry& e : merged.entries)
        prns += std::to_string(e.window.prn) + " ";
    // The other writer's order comes first, without the removed PRN 9, and the window added here
    // goes to the end.
    EXPECT_EQ(prns, "14 3 5 21 ");
    ASSERT_EQ(merged.pendingCancels.size(), 1u);
    EXPECT_EQ(merged.pendingCancels[0].first, "\tNANU 2026152");
    // The higher of the two positions, 151 and 160, wins.
    EXPECT_EQ(merged.archiveNanu.at(2026), 160);
    // Both 155, noted here, and 160, noted there, are kept.
    EXPECT_EQ(merged.seenNanu.at(2026).size(), 2u);
    // Nothing written elsewhere: the edits alone.
    EXPECT_EQ(OutageCsvText(MergeLedgerEdits(base, mine, base)), OutageCsvText(mine));
}

}  // namespace
}  // namespace orvane
