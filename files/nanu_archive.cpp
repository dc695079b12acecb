#include "files/nanu_archive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "files/http_fetch.h"
#include "formats/outage_notices.h"

namespace orvane {
namespace {

std::string NanuNumber(int32_t year, int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%03d", year, number);
    return text;
}

// The year and number of "NANU yyyynnn"; false for anything else.
bool SplitNanuId(const std::string& id, int32_t* year, int32_t* number) {
    if (id.size() != 12 || id.rfind("NANU ", 0) != 0)
        return false;
    for (size_t i = 5; i < 12; ++i) {
        if (id[i] < '0' || id[i] > '9')
            return false;
    }
    *year = std::stoi(id.substr(5, 4));
    *number = std::stoi(id.substr(9, 3));
    return true;
}

bool Cancelled(const NanuUpdateOptions& options) {
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

// Waits until the time, returning early (false) when cancelled.
bool WaitUntil(std::chrono::steady_clock::time_point when, const NanuUpdateOptions& options) {
    while (std::chrono::steady_clock::now() < when) {
        if (Cancelled(options))
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(50), when - std::chrono::steady_clock::now()));
    }
    return !Cancelled(options);
}

struct Fetched {
    int32_t year;
    int32_t number;
    std::string text;
};

}  // namespace

std::string NanuArchiveUrl(const std::string& baseUrl, int32_t year, int32_t number) {
    std::string base = baseUrl;
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + std::to_string(year) + "/" + NanuNumber(year, number) + ".nnu";
}

int32_t FirstNanuToRead(const OutageLedger& ledger, int32_t year) {
    int32_t highest = 0;
    const auto held = ledger.archiveNanu.find(year);
    if (held != ledger.archiveNanu.end())
        highest = held->second;
    auto note = [&](const std::string& id) {
        int32_t y = 0, n = 0;
        if (SplitNanuId(id, &y, &n) && y == year)
            highest = std::max(highest, n);
    };
    for (const LedgerEntry& e : ledger.entries) {
        note(e.window.source);
        for (const OutageChange& c : e.changes)
            note(c.by);
    }
    for (const auto& [message, by] : ledger.pendingCancels) {
        note(message);
        note(by);
    }
    return highest + 1;
}

NanuUpdateResult UpdateLedgerFromArchive(const OutageLedger& ledger,
                                         const NanuUpdateOptions& options) {
    NanuUpdateResult result;
    std::vector<int32_t> years;
    if (options.nowUtc.GetMonth() == 1)
        years.push_back(options.nowUtc.GetYear() - 1);
    years.push_back(options.nowUtc.GetYear());

    HttpRequest request;
    request.connectTimeoutS = options.connectTimeoutS;
    request.totalTimeoutS = options.totalTimeoutS;
    request.maxBodyBytes = options.maxBodyBytes;
    request.caFile = options.caFile;
    request.progress = [&options](int64_t, int64_t) { return !Cancelled(options); };

    std::vector<Fetched> fetched;
    std::map<int32_t, int32_t> lastExisting;
    auto nextRequest = std::chrono::steady_clock::now();
    for (int32_t year : years) {
        int32_t misses = 0;
        for (int32_t number = FirstNanuToRead(ledger, year);
             number <= 999 && misses < kNanuMissesToStop; ++number) {
            const std::string name = NanuNumber(year, number);
            if (std::find(options.skip.begin(), options.skip.end(), name) != options.skip.end()) {
                result.skipped.push_back("NANU " + name);
                lastExisting[year] = number;
                misses = 0;
                continue;
            }
            if (!WaitUntil(nextRequest, options)) {
                result.cancelled = true;
                result.error = "the update was cancelled";
                return result;
            }
            nextRequest = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::max(0, options.intervalMs));
            if (options.progress)
                options.progress("NANU " + name, result.requests);
            request.url = NanuArchiveUrl(options.baseUrl, year, number);
            const HttpReply reply = HttpGet(request);
            ++result.requests;
            if (reply.outcome == HttpReply::Outcome::Answered && reply.status == 404) {
                ++misses;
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
            lastExisting[year] = number;
            fetched.push_back(Fetched{year, number, reply.body});
        }
    }

    // Everything is read before anything is applied.
    std::vector<std::vector<OutageNotice>> notices;
    for (const Fetched& f : fetched) {
        const std::string id = "NANU " + NanuNumber(f.year, f.number);
        const std::vector<NoticeUnit> units = ReadOutageNotices(f.text);
        const std::string pass =
            "; read it yourself and pass it over with --skip " + NanuNumber(f.year, f.number);
        for (const NoticeUnit& u : units) {
            if (u.refused) {
                result.error =
                    id + " from the archive cannot be read (" + DescribeRefusal(u) + ")" + pass;
                return result;
            }
            if (u.notice.id != id) {
                result.error = "the archive's file of " + id + " holds " +
                               (u.notice.id.empty() ? "a message without a number" : u.notice.id) +
                               pass;
                return result;
            }
        }
        notices.push_back(NoticesOf(units));
        result.read.push_back(id);
    }
    OutageLedger trial = ledger;
    for (const std::vector<OutageNotice>& batch : notices) {
        for (NoticeOutcome& o : ApplyOutageNotices(trial, batch)) {
            if (o.refused) {
                result.error = o.id + " from the archive cannot be applied: " + o.text +
                               "; read it yourself and pass it over with --skip " +
                               o.id.substr(o.id.find(' ') + 1);
                return result;
            }
            result.messages.push_back(o);
        }
    }
    for (const auto& [year, number] : lastExisting)
        trial.archiveNanu[year] = std::max(trial.archiveNanu[year], number);
    result.ledger = trial;
    result.ok = true;
    return result;
}

}  // namespace orvane
