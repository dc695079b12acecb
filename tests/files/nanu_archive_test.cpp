// Keeping the ledger current from a NANU archive served by a real HTTP server on this machine,
// laid out as the public one is (BASE/YYYY/YYYYNNN.nnu), with gaps, a cancellation and faults.

#include "files/nanu_archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/iso_time.h"
#include "formats/outage_notices.h"
#include "support/http_test_server.h"

namespace orvane {
namespace {

using testing::HttpResponse;
using testing::HttpTestServer;

// A NANU as the archive holds it.
std::string ArchiveNanu(const std::string& number, const std::string& type, int prn,
                        const std::string& day, const std::string& reference = "N/A") {
    // The number goes into both the title and the NANU NUMBER line. The SVN stays 70 whatever the
    // PRN, as the tests tell satellites apart by PRN alone.
    std::string t = "NOTICE ADVISORY TO NAVSTAR USERS (NANU) " + number + "\n";
    t += "SUBJ: SVN70 (PRN" + std::to_string(prn) + ") " + type + "\n\n";
    // The day is cut after its first blank, so "20 DEC 2026" gives a DTG of "010000Z DEC 2026".
    t += "1. NANU TYPE: " + type + "\nNANU NUMBER: " + number + "\nNANU DTG: 010000Z " +
         day.substr(day.find(' ') + 1) + "\nREFERENCE NANU: " + reference +
         "\nREF NANU DTG: N/A\nSVN: 70\nPRN: " + std::to_string(prn) + "\n";
    // A cancellation carries no times of its own; it acts through the NANU named in its reference
    // line.
    if (type != "FCSTCANC") {
        t += "START TIME ZULU: 0900\nSTART CALENDAR DATE: " + day +
             "\nSTOP TIME ZULU: 1500\nSTOP CALENDAR DATE: " + day + "\n";
    }
    t += "\n2. CONDITION: GPS SATELLITE SVN70 (PRN" + std::to_string(prn) +
         ") WILL BE UNUSABLE.\n\n3. POC: CIVILIAN - NAVCEN\n";
    return t;
}

// The parse result is dereferenced unchecked, so the literal must be a valid time.
DateTime At(const char* iso) {
    std::string error;
    return *ParseIsoUtc(iso, &error);
}

// Each test gets a new server, so the routes and the request log start empty.
class NanuArchiveTest : public ::testing::Test {
protected:
    // The first four digits give the year's folder: 2026001 is served at /nanu/2026/2026001.nnu.
    // Serving a number again replaces its answer, and a number not served counts as a miss in the
    // archive.
    void Serve(const std::string& number, const std::string& text, int status = 200) {
        server.Route("/nanu/" + number.substr(0, 4) + "/" + number + ".nnu",
                     HttpResponse(status, text));
    }

    // The default time is in December, so just the current year is read; January brings in the
    // year before as well.
    NanuUpdateOptions Options(const char* now = "2026-12-16T12:00:00Z") {
        NanuUpdateOptions o;
        o.baseUrl = server.Url("/nanu/");
        std::string error;
        o.nowUtc = *ParseIsoUtc(now, &error);
        // No pause between requests, to keep the tests quick; the spacing has a test of its own.
        o.intervalMs = 0;
        return o;
    }

    // The log grows over the whole test, so the requests of a single run are the difference
    // between two calls.
    int Requests() { return int(server.Requests().size()); }

    HttpTestServer server;
};

TEST_F(NanuArchiveTest, ReadsAfterTheLedgerInNumberOrderAcrossGapsUntilThreeMisses) {
    Serve("2026001", ArchiveNanu("2026001", "FCSTDV", 3, "20 DEC 2026"));
    Serve("2026002", ArchiveNanu("2026002", "FCSTDV", 14, "21 DEC 2026"));
    Serve("2026003", ArchiveNanu("2026003", "FCSTMX", 21, "22 DEC 2026"));
    // 2026004 was never published.
    Serve("2026005", ArchiveNanu("2026005", "FCSTCANC", 14, "21 DEC 2026", "2026002"));

    // An empty ledger starts the year at 001. The gap at 004 is one miss, and finding 005 starts
    // the count afresh; otherwise the run would stop at 007 after 7 requests.
    const NanuUpdateResult first = UpdateLedgerFromArchive(OutageLedger(), Options());
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.read, (std::vector<std::string>{"NANU 2026001", "NANU 2026002", "NANU 2026003",
                                                    "NANU 2026005"}));
    EXPECT_EQ(first.requests, 8) << "001 to 005, then 006, 007 and 008 missing";
    const std::vector<OutageWindow> windows = ActiveWindows(first.ledger);
    // Four NANUs leave three entries, because 005 adds no window but cancels that of 002 for PRN
    // 14. Two remain active.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].prn, 3);
    EXPECT_EQ(windows[1].prn, 21);
    // The position is the highest number read, not the last one asked for, so 006 to 008 are tried
    // again next time.
    EXPECT_EQ(first.ledger.archiveNanu.at(2026), 5);
    ASSERT_EQ(first.ledger.entries.size(), 3u);
    EXPECT_TRUE(first.ledger.entries[1].cancelled) << "the cancelled window stays, marked";

    // Next time only what the ledger has not read is asked for: the gap (it may be published
    // late) and what follows the highest number.
    Serve("2026006", ArchiveNanu("2026006", "FCSTDV", 9, "23 DEC 2026"));
    const int before = Requests();
    const NanuUpdateResult second = UpdateLedgerFromArchive(first.ledger, Options());
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.read, std::vector<std::string>{"NANU 2026006"});
    // 004, then 006, which is found, then 007, 008 and 009 missing.
    EXPECT_EQ(Requests() - before, 5);
    // The log counts from zero, so index before is the first request of the second run.
    const std::vector<std::string> requests = server.Requests();
    EXPECT_NE(requests[size_t(before)].find("GET /nanu/2026/2026004.nnu "), std::string::npos)
        << requests[size_t(before)];
    EXPECT_NE(requests[size_t(before) + 1].find("GET /nanu/2026/2026006.nnu "), std::string::npos)
        << requests[size_t(before) + 1];
    EXPECT_EQ(ActiveWindows(second.ledger).size(), 3u);
}

TEST_F(NanuArchiveTest, APastedNanuDoesNotHideTheArchivesEarlierOnes) {
    Serve("2026001", ArchiveNanu("2026001", "FCSTDV", 3, "20 DEC 2026"));
    Serve("2026002", ArchiveNanu("2026002", "FCSTDV", 14, "21 DEC 2026"));
    Serve("2026123", ArchiveNanu("2026123", "FCSTDV", 21, "22 DEC 2026"));
    // NANU 2026123 came by e-mail and was pasted.
    OutageLedger ledger;
    const std::vector<NoticeUnit> pasted =
        ReadOutageNotices(ArchiveNanu("2026123", "FCSTDV", 21, "22 DEC 2026"));
    ApplyOutageNotices(ledger, NoticesOf(pasted));
    // This notes the number as read from text and leaves the archive position alone. If it moved
    // the position to 123, the run below would not ask for 001 and 002.
    NoteNanusSeen(ledger, NoticesOf(pasted), kSeenFromText);

    const NanuUpdateResult r = UpdateLedgerFromArchive(ledger, Options());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.read, (std::vector<std::string>{"NANU 2026001", "NANU 2026002"}));
    // The pasted window is counted once, beside the two from the archive.
    EXPECT_EQ(ActiveWindows(r.ledger).size(), 3u);
    EXPECT_EQ(r.ledger.seenNanu.at(2026).at(1), kSeenFromArchive);
    EXPECT_EQ(r.ledger.seenNanu.at(2026).at(123), kSeenFromText);
    for (const std::string& request : server.Requests())
        EXPECT_EQ(request.find("2026123.nnu"), std::string::npos) << "it was read already";
}

// A NANU that cannot be read does not stop the run: it goes on past 001 to find 003 as well, so
// the user can deal with both at once.
TEST_F(NanuArchiveTest, EveryUnreadableNanuIsNamedInOneRunAndAPassOverIsRemembered) {
    Serve("2026001", ArchiveNanu("2026001", "FCSTDV", 40, "20 DEC 2026"));
    Serve("2026002", ArchiveNanu("2026002", "FCSTDV", 14, "21 DEC 2026"));
    Serve("2026003", "NOTICE ADVISORY TO NAVSTAR USERS (NANU) 2026003\nNANU TYPE: NEWKIND\n");
    NanuUpdateResult r = UpdateLedgerFromArchive(OutageLedger(), Options());
    ASSERT_FALSE(r.ok);
    ASSERT_EQ(r.unread.size(), 2u) << r.error;
    EXPECT_EQ(r.unread[0].number, "2026001");
    EXPECT_NE(r.unread[0].reason.find("PRN 40"), std::string::npos) << r.unread[0].reason;
    // The full text is handed back with the reason, so the user can read the message before
    // passing over it.
    EXPECT_NE(r.unread[0].text.find("NANU NUMBER: 2026001"), std::string::npos);
    EXPECT_EQ(r.unread[1].number, "2026003");
    EXPECT_NE(r.error.find("2026001 2026003"), std::string::npos) << r.error;

    // Passed over without fetching again, as the desktop does once the user has read them.
    r = ApplyFetchedNanus(OutageLedger(), r.fetched, {"2026001", "2026003"}, At("2026-12-17T08:00:00Z"));
    ASSERT_TRUE(r.ok) << r.error;
    // 2026002 was readable from the start, but is taken only now, since the failed run applied
    // nothing.
    EXPECT_EQ(r.read, std::vector<std::string>{"NANU 2026002"});
    ASSERT_EQ(r.ledger.skippedNanu.size(), 2u);
    // The day is that of the time passed in, without the hour.
    EXPECT_EQ(r.ledger.skippedNanu[0], (std::pair<std::string, std::string>{"2026001",
                                                                           "2026-12-17"}));
    // A later update does not ask for them again.
    const int before = Requests();
    // No skip list is given here: the ledger remembers both numbers, and together with 002 that
    // puts the first request at 004.
    r = UpdateLedgerFromArchive(r.ledger, Options());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Requests() - before, 3) << "004, 005 and 006 only";
}

TEST_F(NanuArchiveTest, AnyFailureKeepsTheLedgerAndNamesTheNanu) {
    // The same ledger goes into every run of this test and is never replaced by a result, so each
    // run starts again at 011.
    OutageLedger ledger;
    ledger.archiveNanu[2026] = 10;
    Serve("2026011", ArchiveNanu("2026011", "FCSTDV", 3, "20 DEC 2026"));
    // A server error is not a miss. Taken as a gap, 012 would be stepped over and its outage lost
    // without a word.
    Serve("2026012", "<html>Service unavailable</html>", 500);
    NanuUpdateResult r = UpdateLedgerFromArchive(ledger, Options());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("NANU 2026012"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("HTTP status 500"), std::string::npos) << r.error;

    // A published message that cannot be read: named, with the way past it.
    Serve("2026012", ArchiveNanu("2026012", "FCSTDV", 40, "21 DEC 2026"));
    r = UpdateLedgerFromArchive(ledger, Options());
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.unread.size(), 1u) << r.error;
    EXPECT_EQ(r.unread[0].number, "2026012");
    EXPECT_NE(r.unread[0].reason.find("PRN 40 is outside 1..32"), std::string::npos)
        << r.unread[0].reason;

    NanuUpdateOptions skipping = Options();
    // The skip list takes the bare number, while read and skipped in the result carry the "NANU "
    // prefix.
    skipping.skip = {"2026012"};
    r = UpdateLedgerFromArchive(ledger, skipping);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.read, std::vector<std::string>{"NANU 2026011"});
    EXPECT_EQ(r.skipped, std::vector<std::string>{"NANU 2026012"});
    ASSERT_EQ(r.ledger.skippedNanu.size(), 1u);
    EXPECT_EQ(r.ledger.skippedNanu[0].first, "2026012");

    // A file that holds another NANU than its address names.
    Serve("2026012", ArchiveNanu("2026013", "FCSTDV", 4, "21 DEC 2026"));
    // The text itself is valid, PRN 4 included, so the mismatch between address and content is the
    // sole reason it is refused.
    r = UpdateLedgerFromArchive(ledger, Options());
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.unread.size(), 1u) << r.error;
    EXPECT_NE(r.unread[0].reason.find("holds NANU 2026013"), std::string::npos)
        << r.unread[0].reason;

    // Nothing listening at all.
    NanuUpdateOptions nowhere = Options();
    nowhere.baseUrl = "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/nanu";
    r = UpdateLedgerFromArchive(ledger, nowhere);
    EXPECT_FALSE(r.ok);
    // With no server to answer there is no HTTP status, so the error has to name the network
    // instead.
    EXPECT_NE(r.error.find("network error"), std::string::npos) << r.error;
}

TEST_F(NanuArchiveTest, JanuaryAlsoReadsLastYearsAndRequestsAreSpaced) {
    Serve("2026150", ArchiveNanu("2026150", "FCSTDV", 3, "30 DEC 2026"));
    Serve("2027001", ArchiveNanu("2027001", "FCSTDV", 4, "5 JAN 2027"));
    OutageLedger ledger;
    // Puts the first request for 2026 at 150.
    ledger.archiveNanu[2026] = 149;
    NanuUpdateOptions options = Options("2027-01-03T12:00:00Z");
    options.intervalMs = 150;
    const auto start = std::chrono::steady_clock::now();
    const NanuUpdateResult r = UpdateLedgerFromArchive(ledger, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.read, (std::vector<std::string>{"NANU 2026150", "NANU 2027001"}));
    // Three misses end each year separately: 2026150 and three misses, then 2027001 and three
    // misses.
    EXPECT_EQ(r.requests, 8);
    // One request at a time, never closer than the interval.
    EXPECT_GE(elapsed, std::chrono::milliseconds(150 * (r.requests - 1)));
}

TEST_F(NanuArchiveTest, CancellingKeepsTheLedger) {
    Serve("2026001", ArchiveNanu("2026001", "FCSTDV", 3, "20 DEC 2026"));
    Serve("2026002", ArchiveNanu("2026002", "FCSTDV", 4, "20 DEC 2026"));
    std::atomic<bool> cancel{false};
    NanuUpdateOptions options = Options();
    options.cancel = &cancel;
    // The flag is raised from inside the run, when 002 is reported, so 001 has already been dealt
    // with by then.
    options.progress = [&](const std::string& nanu, int32_t) {
        if (nanu == "NANU 2026002")
            cancel = true;
    };
    const NanuUpdateResult r = UpdateLedgerFromArchive(OutageLedger(), options);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    // Although 001 was readable, its window is absent: a cancelled run gives back the ledger it
    // was given, not a half-updated one.
    EXPECT_TRUE(r.ledger.entries.empty());
}

// The number is padded to three digits, 7 to 007, and a base with or without its final slash gives
// the same form.
TEST(NanuArchiveUrl, FollowsThePublicLayout) {
    EXPECT_EQ(NanuArchiveUrl("https://example.org/gps/nanu/", 2026, 7),
              "https://example.org/gps/nanu/2026/2026007.nnu");
    EXPECT_EQ(NanuArchiveUrl("https://example.org/gps/nanu", 2027, 123),
              "https://example.org/gps/nanu/2027/2027123.nnu");
}

TEST(LedgerHoldsNanu, ByWhatItReadOrElseByAnOlderLedgersArchivePosition) {
    OutageLedger older;
    // A ledger with a position but no list of numbers counts everything up to 12 of that year as
    // held, and nothing of a year without a position.
    older.archiveNanu[2026] = 12;
    EXPECT_TRUE(LedgerHoldsNanu(older, 2026, 12));
    EXPECT_FALSE(LedgerHoldsNanu(older, 2026, 13));
    EXPECT_FALSE(LedgerHoldsNanu(older, 2025, 1));

    OutageLedger ledger = older;
    // Once the year has a list, the list decides and the position of 12, copied from the older
    // ledger, no longer counts.
    ledger.seenNanu[2026] = {{1, kSeenFromArchive}, {3, kSeenFromArchive}, {123, kSeenFromText}};
    // A number passed over counts as held, or each update would fetch it again.
    ledger.skippedNanu.emplace_back("2026002", "2026-12-17");
    for (int32_t number : {1, 2, 3, 123})
        EXPECT_TRUE(LedgerHoldsNanu(ledger, 2026, number)) << number;
    // 4 and 12 lie within the old position and 122 below a pasted number, yet none was read, so
    // they must still be asked for.
    for (int32_t number : {4, 12, 122})
        EXPECT_FALSE(LedgerHoldsNanu(ledger, 2026, number)) << number;
}

}  // namespace
}  // namespace orvane
