#pragma once
// The outage ledger's file: outages.csv beside the route, one satellite outage window per row,
// "prn,start_utc,end_utc,source,status,changes,end_estimated" (the last three may be left out:
// an older file of four columns reads as it always did). An empty end means until further
// notice; a window a later message cancelled stays, marked cancelled, so that later messages
// can still refer to it. Lines "#archive,YEAR,NUMBER", "#seen,YEAR,FROM,NUMBERS" ("1-52 60"),
// "#skipped,NANU NUMBER,DATE" and "#pending,MESSAGE,CANCELLED BY" keep the archive position, the
// NANUs read (from the archive or a text), those passed over by hand, and cancellations of
// messages not yet seen; other '#' lines are comments.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/outage_ledger.h"

namespace orvane {

constexpr char kOutageFileName[] = "outages.csv";
constexpr char kOutageFileHeader[] = "prn,start_utc,end_utc,source,status,changes,end_estimated";
/// The largest ledger file read, and written.
constexpr size_t kOutageFileMaxBytes = 1u << 20;

struct OutageFileResult {
    bool ok = false;
    bool missing = false;  // no file: an empty ledger
    OutageLedger ledger;
    std::string error;  // "line 3: PRN 40 is outside 1..32"
};

/// Reads ledger text, whichever way it arrived (the route's file, --outages, a pipe): a UTF-8
/// byte-order mark is skipped; lines end with CRLF, LF or CR; blank lines and '#' comments are
/// skipped; the header line is optional. A bad line refuses the whole text with its number and
/// the reason, as does a text over kOutageFileMaxBytes or of more than kMaxLedgerWindows rows.
OutageFileResult ParseOutageCsv(std::string_view text);

/// Whether a text is an outages file by its content: its first line that is not blank or a
/// comment is the header or a row of one.
bool LooksLikeOutageCsv(std::string_view text);

/// The file text of a ledger, header first.
std::string OutageCsvText(const OutageLedger& ledger);

/// The ledger as it is now (theirs, written by another program since base was read) with the
/// edits that turned base into mine: rows mine added are added, rows mine dropped or changed
/// are dropped, and what either read of the archive stays read.
OutageLedger MergeLedgerEdits(const OutageLedger& base, const OutageLedger& mine,
                              const OutageLedger& theirs);

/// Reads the file (missing set, ok true and an empty ledger when there is none).
OutageFileResult ReadOutageFile(const std::filesystem::path& path);

/// Replaces the file atomically. A ledger the reader would refuse (more than kMaxLedgerWindows
/// windows, more than kOutageFileMaxBytes of text) is not written. False with the reason (the
/// old file stays).
bool WriteOutageFile(const std::filesystem::path& path, const OutageLedger& ledger,
                     std::string* error);

/// The ledger of a route: outages.csv in the route file's folder.
std::filesystem::path OutageFileFor(const std::filesystem::path& routePath);

/// "PRN@START/END" from the command line; END may be empty (until further notice).
bool ParseOutageArgument(const std::string& text, OutageWindow* window, std::string* error);

}  // namespace orvane
