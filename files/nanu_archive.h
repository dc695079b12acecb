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

struct NanuUpdateResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;                    // what failed; the ledger given stays as it was
    std::vector<std::string> read;        // NANUs read from the archive, in number order
    std::vector<std::string> skipped;     // numbers passed over as asked
    std::vector<NoticeOutcome> messages;  // what each message of them did
    OutageLedger ledger;                  // the ledger with them applied (when ok)
    int32_t requests = 0;
};

/// The archive address of a NANU: BASE/YYYY/YYYYNNN.nnu.
std::string NanuArchiveUrl(const std::string& baseUrl, int32_t year, int32_t number);

/// The first number to ask for in a year: one after the highest the ledger holds for it (its
/// archive position, or any NANU of that year it names), else 1.
int32_t FirstNanuToRead(const OutageLedger& ledger, int32_t year);

/// Reads this year's NANUs after the ledger's, and in January last year's too, one request at
/// a time and options.intervalMs apart, until kNanuMissesToStop numbers in a row do not exist
/// (HTTP 404). Everything fetched is read first (each must be the NANU its address names), then
/// applied to a copy of the ledger in number order; any failure (network, a status other than
/// 2xx or 404, a NANU that cannot be read or applied) leaves nothing changed and says what
/// failed, naming the NANU so that it can be passed over with skip once read by hand.
NanuUpdateResult UpdateLedgerFromArchive(const OutageLedger& ledger,
                                         const NanuUpdateOptions& options);

}  // namespace orvane
