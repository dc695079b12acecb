// The ledger's rules: how messages act on the windows of earlier ones, pruning, removing and
// merging, on notices built here.

#include "core/outage_ledger.h"

#include <gtest/gtest.h>

#include "base/iso_time.h"

namespace orvane {
namespace {

// The parse result is dereferenced unchecked, so the text must be a valid UTC time. Seconds may be
// left out, as in 2026-12-16T06:00Z.
DateTime At(const char* iso) {
    std::string error;
    return *ParseIsoUtc(iso, &error);
}

// A null start or end leaves its flag false, which is how open windows and cancellations are
// built. A cancellation passes nullptr for both to reach the reference, the id of the earlier
// message it acts on.
OutageNotice Notice(const std::string& id, NoticeAction action, std::vector<int32_t> prns,
                    const char* start = nullptr, const char* end = nullptr,
                    const std::string& reference = "") {
    OutageNotice n;
    n.id = id;
    n.type = "test";
    n.action = action;
    n.prns = std::move(prns);
    n.reference = reference;
    if (start) {
        n.hasStart = true;
        n.start = At(start);
    }
    if (end) {
        n.hasEnd = true;
        n.end = At(end);
    }
    return n;
}

// One line per entry, cancelled ones included. It serves as failure text and, in the merge test,
// as the way to compare two whole ledgers.
std::string Times(const OutageLedger& ledger) {
    std::string text;
    for (const LedgerEntry& e : ledger.entries)
        text += DescribeLedgerEntry(e) + "\n";
    return text;
}

// A notice makes one entry per PRN, and a replacement works on them one by one: 21 is changed in
// place, 14 is cancelled but kept as an entry, and 5 is added at the end. That gives three entries
// but two active windows.
TEST(OutageLedger, ReplacementsFollowTheSatellitesTheyName) {
    OutageLedger ledger;
    auto outcomes =
        ApplyOutageNotices(ledger, {Notice("NOTAM A0010/26", NoticeAction::Window, {14, 21},
                                           "2026-12-16T06:00Z", "2026-12-16T18:00Z")});
    ASSERT_FALSE(outcomes[0].refused) << outcomes[0].text;
    ASSERT_EQ(ActiveWindows(ledger).size(), 2u);
    // The replacement keeps PRN 21 with new times, drops 14 and adds 5.
    outcomes = ApplyOutageNotices(
        ledger, {Notice("NOTAM A0011/26", NoticeAction::Replace, {21, 5}, "2026-12-17T06:00Z",
                        "2026-12-17T18:00Z", "NOTAM A0010/26")});
    ASSERT_FALSE(outcomes[0].refused) << outcomes[0].text;
    const std::vector<OutageWindow> active = ActiveWindows(ledger);
    ASSERT_EQ(active.size(), 2u) << Times(ledger);
    EXPECT_EQ(active[0].prn, 21);
    EXPECT_EQ(FormatIsoUtc(active[0].start), "2026-12-17T06:00:00Z");
    EXPECT_EQ(active[1].prn, 5);
    EXPECT_EQ(active[1].source, "NOTAM A0011/26");
    EXPECT_TRUE(ledger.entries[0].cancelled) << Times(ledger);
    EXPECT_NE(DescribeLedgerEntry(ledger.entries[1]).find("replaced by NOTAM A0011/26 (was "),
              std::string::npos);
    // Applying the same replacement again changes nothing.
    outcomes = ApplyOutageNotices(
        ledger, {Notice("NOTAM A0011/26", NoticeAction::Replace, {21, 5}, "2026-12-17T06:00Z",
                        "2026-12-17T18:00Z", "NOTAM A0010/26")});
    // Applying a message twice must be harmless: the entry count stays at three instead of growing
    // by another pair.
    EXPECT_FALSE(outcomes[0].changed);
    EXPECT_EQ(ledger.entries.size(), 3u);
}

TEST(OutageLedger, AChangeToACancelledWindowIsRefused) {
    OutageLedger ledger;
    // Notices in one call act in list order, so the cancellation finds the window made just before
    // it.
    ApplyOutageNotices(ledger, {Notice("NANU 2026001", NoticeAction::Window, {3},
                                       "2026-12-16T06:00Z", "2026-12-16T18:00Z"),
                                Notice("NANU 2026002", NoticeAction::Cancel, {3}, nullptr, nullptr,
                                       "NANU 2026001")});
    const auto outcomes = ApplyOutageNotices(
        ledger, {Notice("NANU 2026003", NoticeAction::Reschedule, {3}, "2026-12-17T06:00Z",
                        "2026-12-17T18:00Z", "NANU 2026001")});
    EXPECT_TRUE(outcomes[0].refused);
    EXPECT_NE(outcomes[0].text.find("was cancelled"), std::string::npos) << outcomes[0].text;
}

TEST(OutageLedger, PruneDropsWhatEndedMoreThanThirtyDaysAgo) {
    // Thirty days before 16 December 00:00 is 16 November 00:00. PRN 3 ended one minute before
    // that and goes; PRN 4 ended one minute after and stays. PRN 5 is open, so its 2020 start does
    // not matter, while PRN 6 is open but cancelled and goes too.
    OutageLedger ledger;
    ApplyOutageNotices(
        ledger,
        {Notice("NANU 2026001", NoticeAction::Window, {3}, "2026-10-01T00:00Z",
                "2026-11-15T23:59Z"),
         Notice("NANU 2026002", NoticeAction::Window, {4}, "2026-10-01T00:00Z",
                "2026-11-16T00:01Z"),
         Notice("NANU 2026003", NoticeAction::OpenWindow, {5}, "2020-01-01T00:00Z"),
         Notice("NANU 2026004", NoticeAction::OpenWindow, {6}, "2026-01-01T00:00Z"),
         Notice("NANU 2026005", NoticeAction::Cancel, {6}, nullptr, nullptr, "NANU 2026004")});
    ledger.pendingCancels.push_back({"NANU 2024001", "NANU 2024002"});
    ledger.pendingCancels.push_back({"NANU 2025001", "NANU 2025002"});
    ledger.archiveNanu[2024] = 100;
    ledger.archiveNanu[2026] = 5;
    const int dropped = PruneLedger(ledger, At("2026-12-16T00:00:00Z"));
    // The count covers entries only; the pending cancel and the archive year that were also
    // dropped are not in it.
    EXPECT_EQ(dropped, 2) << Times(ledger);
    ASSERT_EQ(ledger.entries.size(), 2u);
    EXPECT_EQ(ledger.entries[0].window.prn, 4) << "ended 29 days 23:59 ago";
    EXPECT_EQ(ledger.entries[1].window.prn, 5) << "until further notice stays";
    ASSERT_EQ(ledger.pendingCancels.size(), 1u);
    EXPECT_EQ(ledger.pendingCancels[0].first, "NANU 2025001");
    EXPECT_EQ(ledger.archiveNanu.count(2024), 0u);
}

TEST(OutageLedger, RemoveByMessageOrByWindow) {
    OutageLedger ledger;
    ApplyOutageNotices(ledger, {Notice("NOTAM A0010/26", NoticeAction::Window, {14, 21},
                                       "2026-12-16T06:00Z", "2026-12-16T18:00Z"),
                                Notice("NANU 2026123", NoticeAction::Window, {9},
                                       "2026-12-16T06:00Z", "2026-12-16T18:00Z")});
    AddTypedWindows(ledger, {OutageWindow{2, At("2026-12-18T00:00Z"), true, {}, false, ""}});
    std::string error;
    // PRN@START picks a single window, so PRN 14 from the same notice stays. The start matches as
    // a time: it was entered without seconds and is named here with them.
    EXPECT_EQ(RemoveFromLedger(ledger, "21@2026-12-16T06:00:00Z", &error), 1);
    EXPECT_EQ(RemoveFromLedger(ledger, "2026123", &error), 1) << "a bare NANU number";
    EXPECT_EQ(RemoveFromLedger(ledger, "typed", &error), 1);
    EXPECT_EQ(RemoveFromLedger(ledger, "NOTAM A0099/26", &error), 0);
    EXPECT_NE(error.find("no window in the ledger comes from"), std::string::npos);
    // PRN 40 is out of range, so this is refused as a malformed selector, not reported as a window
    // that was not found.
    EXPECT_EQ(RemoveFromLedger(ledger, "40@2026-12-16T06:00Z", &error), 0);
    EXPECT_NE(error.find("is not PRN@START"), std::string::npos);
    ASSERT_EQ(ledger.entries.size(), 1u);
    EXPECT_EQ(ledger.entries[0].window.prn, 14);
}

TEST(OutageLedger, TypedWindowsAreNotRepeatedAndManyAreAddedQuickly) {
    OutageLedger ledger;
    std::vector<OutageWindow> windows;
    for (int i = 0; i < 100000; ++i) {
        OutageWindow w;
        w.prn = 1 + i % 32;
        // PRN, month and day count up like the digits of a number, so combinations repeat only
        // after 32 * 12 * 28 = 10752 windows. For example, i = 400 gives PRN 17 on 2 January. Days
        // stop at 28 to be valid in every month.
        w.start = DateTime(2026, 1 + (i / 32) % 12, 1 + (i / 384) % 28, 0, 0, 0);
        w.open = true;
        windows.push_back(w);
    }
    const int added = AddTypedWindows(ledger, windows);
    // The 100000 windows run through the 10752 combinations more than nine times, so repeats
    // within a single call must be dropped as well as those already in the ledger.
    EXPECT_EQ(added, 32 * 12 * 28);
    EXPECT_EQ(AddTypedWindows(ledger, windows), 0);
    EXPECT_EQ(ledger.entries.front().window.source, "typed");
}

TEST(OutageLedger, MergingKeepsTheLongerHistoryAndRefusesConflicts) {
    OutageLedger mine, theirs;
    const OutageNotice forecast =
        Notice("NANU 2026001", NoticeAction::Window, {3}, "2026-12-16T06:00Z", "2026-12-16T18:00Z");
    ApplyOutageNotices(mine, {forecast});
    ApplyOutageNotices(theirs, {forecast, Notice("NANU 2026002", NoticeAction::Cancel, {3}, nullptr,
                                                 nullptr, "NANU 2026001")});
    std::vector<std::string> conflicts;
    // Both ledgers hold the same forecast, but theirs also has its cancellation, so the one entry
    // is updated and not duplicated.
    EXPECT_EQ(MergeLedgers(mine, theirs, &conflicts), 1);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_TRUE(ActiveWindows(mine).empty()) << "the cancellation came with the other ledger";

    OutageLedger other;
    // The same id with a start of 07:00 instead of 06:00 cannot be a later state of the same
    // window, so it counts as a conflict.
    ApplyOutageNotices(other, {Notice("NANU 2026001", NoticeAction::Window, {3},
                                      "2026-12-16T07:00Z", "2026-12-16T18:00Z")});
    // Copied before the merge, so the text comparison below shows that a refused merge left the
    // entries as they were.
    OutageLedger before = mine;
    EXPECT_EQ(MergeLedgers(mine, other, &conflicts), 0);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(Times(mine), Times(before)) << "a conflict merges nothing";
}

}  // namespace
}  // namespace orvane
