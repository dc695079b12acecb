/*
 * Brings an outage ledger up to date from a web archive that keeps one numbered notice at each
 * address. UpdateLedgerFromArchive walks the numbers, asks LedgerHoldsNanu which to pass over,
 * downloads the rest at a limited pace and hands the texts to ApplyFetchedNanus. That step reads
 * them all first, then applies them to a trial copy, which becomes the result's ledger only when
 * nothing was refused. A result without ok carries a default ledger, so callers must test ok
 * before they use it.
 */
#include "files/nanu_archive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "base/iso_time.h"
#include "files/http_fetch.h"
#include "formats/outage_notices.h"

namespace orvane {
namespace {

// Zero-padded to a fixed width: 2026 and 4 give "2026004". Skip lists and the ledger's skipped
// entries are compared with this text, so "20264" would match nothing.
std::string NanuNumber(int32_t year, int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%03d", year, number);
    return text;
}

bool Cancelled(const NanuUpdateOptions& options) {
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// Waits until the time, returning early (false) when cancelled.
bool WaitUntil(std::chrono::steady_clock::time_point when, const NanuUpdateOptions& options) {
    while (std::chrono::steady_clock::now() < when) {
        if (Cancelled(options))
            return false;
        // Sleeps at most 50 ms at a time, so a cancel is noticed soon even in a long wait. The
        // last slice is what remains: 120 ms goes as about 50, 50 and 20.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(50), when - std::chrono::steady_clock::now()));
    }
    // Asked once more because a time already past skips the loop, and a cancel must still stop the
    // next request.
    return !Cancelled(options);
}

}  // namespace

std::string NanuArchiveUrl(const std::string& baseUrl, int32_t year, int32_t number) {
    std::string base = baseUrl;
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + std::to_string(year) + "/" + NanuNumber(year, number) + ".nnu";
}

bool LedgerHoldsNanu(const OutageLedger& ledger, int32_t year, int32_t number) {
    const std::string name = NanuNumber(year, number);
    // A number passed over by hand counts as held whatever the other two records say.
    if (std::any_of(ledger.skippedNanu.begin(), ledger.skippedNanu.end(),
                    [&](const auto& s) { return s.first == name; }))
        return true;
    const auto seen = ledger.seenNanu.find(year);
    // Once a year has a list of seen numbers, that list alone decides and the archive position is
    // ignored. With 1, 2 and 5 seen and the position at 5, number 3 is not held and is asked for
    // again; going by the position would hide it.
    if (seen != ledger.seenNanu.end())
        return seen->second.count(number) > 0;
    const auto position = ledger.archiveNanu.find(year);
    return position != ledger.archiveNanu.end() && number <= position->second;
}

NanuUpdateResult UpdateLedgerFromArchive(const OutageLedger& ledger,
                                         const NanuUpdateOptions& options) {
    NanuUpdateResult result;
    std::vector<int32_t> years;
    // Last year goes in first, so that the fetched list, which is applied in the order it is
    // given, runs in number order across both years.
    if (options.nowUtc.GetMonth() == 1)
        years.push_back(options.nowUtc.GetYear() - 1);
    years.push_back(options.nowUtc.GetYear());

    HttpRequest request;
    request.connectTimeoutS = options.connectTimeoutS;
    request.totalTimeoutS = options.totalTimeoutS;
    request.maxBodyBytes = options.maxBodyBytes;
    request.caFile = options.caFile;
    request.progress = [&options](int64_t, int64_t) { return !Cancelled(options); };

    std::vector<FetchedNanu> fetched;
    std::map<int32_t, std::vector<int32_t>> notFound;  // numbers answered 404, by year
    std::map<int32_t, int32_t> highest;               // the highest number held or found
    bool heldAny = false;
    auto nextRequest = std::chrono::steady_clock::now();
    // A short interval is for a server on this machine: once a request is redirected off it,
    // the public pace holds for the rest of the update.
    int32_t paceMs = std::max(0, options.intervalMs);
    for (int32_t year : years) {
        // Counted afresh for each year, or the misses that ended last year would cut this year
        // short.
        int32_t misses = 0;
        for (int32_t number = 1; number <= 999 && misses < kNanuMissesToStop; ++number) {
            const std::string name = NanuNumber(year, number);
            const bool skip =
                std::find(options.skip.begin(), options.skip.end(), name) != options.skip.end();
            // A held or skipped number costs neither a request nor a wait. It counts as existing,
            // so it ends the run of misses and raises highest, which the gap list at the end
            // depends on.
            if (skip || LedgerHoldsNanu(ledger, year, number)) {
                misses = 0;
                heldAny = true;
                highest[year] = number;
                continue;
            }
            if (!WaitUntil(nextRequest, options)) {
                result.cancelled = true;
                result.error = "the update was cancelled";
                return result;
            }
            const auto started = std::chrono::steady_clock::now();
            // The interval runs from start to start: at 1000 ms, a reply that took 300 ms is
            // followed by a wait of 700 ms, and one that took 1500 ms by none.
            nextRequest = started + std::chrono::milliseconds(paceMs);
            if (options.progress)
                options.progress("NANU " + name, result.requests);
            request.url = NanuArchiveUrl(options.baseUrl, year, number);
            const HttpReply reply = HttpGet(request);
            ++result.requests;
            // The address that answered decides the pace, not the one asked. The next time is
            // worked out again from the same start, because the shorter interval was already added
            // above and the very next request would still go early.
            if (paceMs < kNanuLeastIntervalMs && !reply.effectiveUrl.empty() &&
                !IsLoopbackUrl(reply.effectiveUrl)) {
                paceMs = kNanuLeastIntervalMs;
                nextRequest = started + std::chrono::milliseconds(paceMs);
            }
            // Tested before DescribeHttpFailure, which reports a 404 as a failure and would end
            // the update at the first unpublished number.
            if (reply.outcome == HttpReply::Outcome::Answered && reply.status == 404) {
                ++misses;
                notFound[year].push_back(number);
                continue;
            }
            const std::string failure = DescribeHttpFailure(reply, options.maxBodyBytes);
            if (!failure.empty()) {
                result.cancelled = reply.outcome == HttpReply::Outcome::Cancelled;
                result.error =
                    "NANU " + name + " from " + RedactedUrl(request.url) + ": " + failure;
                return result;
            }
            misses = 0;
            highest[year] = number;
            fetched.push_back(FetchedNanu{year, number, RedactedUrl(request.url), reply.body});
        }
    }
    // An address that answers "not found" for every number is a wrong or moved archive, not a
    // quiet year: with nothing held either, the ledger would look current and be empty.
    if (fetched.empty() && !heldAny) {
        result.error = "the archive " + RedactedUrl(options.baseUrl) +
                       " has none of the first NANUs of " + std::to_string(years.back()) +
                       (years.size() > 1 ? " or " + std::to_string(years.front()) : "") +
                       " (every address asked answered \"not found\"): check the address";
        return result;
    }
    // The assignment below replaces the whole result, with requests back at 0, so the count is
    // carried across it.
    const int32_t requests = result.requests;
    result = ApplyFetchedNanus(ledger, fetched, options.skip, options.nowUtc);
    result.requests = requests;
    // A number not found below one that exists is a gap in the archive: said, and (not being
    // held) asked for again by the next update.
    for (const auto& [year, numbers] : notFound) {
        for (int32_t number : numbers) {
            // With 42 the highest found and 41, 43, 44 and 45 answered 404, only 41 is a gap; the
            // other three are the end of the year so far. A year with nothing found has highest 0,
            // so none of its misses is listed.
            if (number < highest[year])
                result.gaps.push_back(NanuNumber(year, number));
        }
    }
    return result;
}

NanuUpdateResult ApplyFetchedNanus(const OutageLedger& ledger,
                                   const std::vector<FetchedNanu>& fetched,
                                   const std::vector<std::string>& skip, const DateTime& nowUtc) {
    NanuUpdateResult result;
    result.fetched = fetched;
    // All changes go to this copy, so a refusal halfway leaves nothing to undo.
    OutageLedger trial = ledger;
    const std::string today = FormatIsoUtc(nowUtc).substr(0, 10);
    for (const std::string& name : skip) {
        // A number already recorded keeps its first date and does not get a second entry.
        if (std::none_of(trial.skippedNanu.begin(), trial.skippedNanu.end(),
                         [&](const auto& s) { return s.first == name; }))
            trial.skippedNanu.emplace_back(name, today);
        result.skipped.push_back("NANU " + name);
    }

    // Everything is read before anything is applied, and every NANU that cannot be read is
    // named, so that one run says all there is to mend.
    struct Read {
        const FetchedNanu* source;
        std::vector<OutageNotice> notices;
    };
    std::vector<Read> reads;
    std::map<int32_t, int32_t> lastExisting;
    auto unread = [&](const FetchedNanu& f, const std::string& reason) {
        result.unread.push_back(UnreadNanu{NanuNumber(f.year, f.number), f.url,
                                           f.text.substr(0, kMaxNoticeMessageBytes), reason});
    };
    for (const FetchedNanu& f : fetched) {
        // Counted before the skip test, so a number passed over still moves the archive position
        // on.
        lastExisting[f.year] = std::max(lastExisting[f.year], f.number);
        const std::string name = NanuNumber(f.year, f.number);
        if (std::find(skip.begin(), skip.end(), name) != skip.end())
            continue;
        const std::string id = "NANU " + name;
        const std::vector<NoticeUnit> units = ReadOutageNotices(f.text);
        std::string problem;
        for (const NoticeUnit& u : units) {
            if (u.refused) {
                problem = DescribeRefusal(u);
                break;
            }
            // One message with another number refuses the whole file, so the address of 2026004
            // cannot bring in 2026005.
            if (u.notice.id != id) {
                problem = "the file holds " +
                          (u.notice.id.empty() ? std::string("a message without a number")
                                               : u.notice.id);
                break;
            }
        }
        if (!problem.empty()) {
            unread(f, problem);
            continue;
        }
        reads.push_back(Read{&f, NoticesOf(units)});
    }
    for (const Read& r : reads) {
        bool applied = true;
        for (NoticeOutcome& o : ApplyOutageNotices(trial, r.notices)) {
            if (o.refused) {
                unread(*r.source, "it cannot be applied: " + o.text);
                // The loops go on after a refusal to gather the others too. The trial may be
                // partly changed by then, but it is dropped below once unread has an entry.
                applied = false;
            }
            result.messages.push_back(o);
        }
        if (applied) {
            NoteNanusSeen(trial, r.notices, kSeenFromArchive);
            // front() needs at least one notice, so an empty list is named by its number instead.
            result.read.push_back(r.notices.empty() ? "NANU " + NanuNumber(r.source->year,
                                                                            r.source->number)
                                                    : r.notices.front().id);
        }
    }
    if (!result.unread.empty()) {
        std::string numbers;
        for (const UnreadNanu& u : result.unread)
            numbers += (numbers.empty() ? "" : " ") + u.number;
        result.error = std::to_string(result.unread.size()) +
                       (result.unread.size() == 1 ? " NANU" : " NANUs") +
                       " of the archive could not be read or applied (" + numbers +
                       "); read each yourself and pass it over, or wait for a version of Orvane "
                       "that reads it";
        // result.fetched is already filled, so a caller can add the named numbers to skip and
        // apply again without a new download.
        return result;
    }
    // The position does not move back: at 12, fetching the missing number 5 leaves it at 12. A
    // year not yet there starts from 0.
    for (const auto& [year, number] : lastExisting)
        trial.archiveNanu[year] = std::max(trial.archiveNanu[year], number);
    result.ledger = trial;
    result.ok = true;
    return result;
}

}  // namespace orvane
