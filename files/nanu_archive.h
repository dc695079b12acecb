#pragma once
// The public NANU archive: each NANU as its own text file, one folder per year,
// BASE/YYYY/YYYYNNN.nnu (NNN the number of the NANU in its year, from 001). The ledger is kept
// current by reading the NANUs it does not hold yet, in number order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "core/outage_ledger.h"

namespace orvane {

/// The public archive (the U.S. Coast Guard Navigation Center's NANU folders); users may set
/// another (--url, the setting outages/url).
constexpr char kDefaultNanuArchiveUrl[] =
    "https://www.navcen.uscg.gov/sites/default/files/gps/nanu/";

/// The least time between two requests to a server that is not on this machine.
constexpr int32_t kNanuLeastIntervalMs = 1000;

/// Numbers in a row that do not exist before the archive of a year counts as read to its end.
constexpr int32_t kNanuMissesToStop = 3;

struct NanuUpdateOptions {
    std::string baseUrl = kDefaultNanuArchiveUrl;  // with or without the final slash
    DateTime nowUtc;                               // "this year", and January's look back
    std::vector<std::string> skip;                 // NANU numbers ("2026123") not to read
    int32_t intervalMs = 1000;                     // from one request's start to the next's
    long connectTimeoutS = 15;
    long totalTimeoutS = 60;
    size_t maxBodyBytes = 1u << 20;
    std::string caFile;  // extra trust anchor (tests)
    // Called before each request with the NANU asked for and how many were asked so far.
    std::function<void(const std::string& nanu, int32_t requests)> progress;
    const std::atomic<bool>* cancel = nullptr;  // stops between and during requests
};

/// A NANU of the archive that could not be read or applied: its number ("2022004"), where it
/// is, its text as served (for a person to read before passing it over) and why.
struct UnreadNanu {
    std::string number;
    std::string url;
    std::string text;
    std::string reason;
};

/// A NANU as fetched from the archive.
struct FetchedNanu {
    int32_t year = 0;
    int32_t number = 0;
    std::string url;
    std::string text;
};

struct NanuUpdateResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;                    // what failed; the ledger given stays as it was
    std::vector<UnreadNanu> unread;       // every NANU fetched that could not be read or applied
    std::vector<FetchedNanu> fetched;     // what was fetched, to apply again with passes over
    std::vector<std::string> read;        // NANUs read from the archive, in number order
    std::vector<std::string> skipped;     // numbers passed over as asked
    std::vector<std::string> gaps;        // numbers not found below one that exists ("2026004")
    std::vector<NoticeOutcome> messages;  // what each message of them did
    OutageLedger ledger;                  // the ledger with them applied (when ok)
    int32_t requests = 0;
};

/// The archive address of a NANU: BASE/YYYY/YYYYNNN.nnu.
std::string NanuArchiveUrl(const std::string& baseUrl, int32_t year, int32_t number);

/// Whether the ledger holds a NANU: read from the archive or a text, or passed over by hand.
/// A ledger written before it kept the numbers it read counts every number up to its archive
/// position as read.
bool LedgerHoldsNanu(const OutageLedger& ledger, int32_t year, int32_t number);

/// Reads every NANU of this year (and in January last year's too) that the ledger does not
/// hold, whatever was pasted or imported before: numbers from 1 upward, one request at a time
/// and options.intervalMs apart, until kNanuMissesToStop numbers in a row are neither held nor
/// published (HTTP 404). Then ApplyFetchedNanus. A network failure or a status other than 2xx
/// or 404 leaves nothing changed and names the NANU, as does an archive in which none of the
/// numbers asked exists while the ledger holds none of those years (a wrong address). Numbers
/// not found below one that exists are listed in gaps.
NanuUpdateResult UpdateLedgerFromArchive(const OutageLedger& ledger,
                                         const NanuUpdateOptions& options);

/// Reads every fetched NANU (each must be the NANU its address names), then applies them to a
/// copy of the ledger in number order, passing over the numbers in skip (each remembered in the
/// ledger with the date of nowUtc). Every NANU that cannot be read or applied is listed in
/// unread, and then nothing is changed; otherwise the ledger records each number read as
/// seen from the archive.
NanuUpdateResult ApplyFetchedNanus(const OutageLedger& ledger,
                                   const std::vector<FetchedNanu>& fetched,
                                   const std::vector<std::string>& skip, const DateTime& nowUtc);

}  // namespace orvane
