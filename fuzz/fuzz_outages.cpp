// libFuzzer target: the outages file (the route's ledger) on any text. A file is refused whole
// with its line named, or read into windows a prediction can use, which the writer writes
// back as text the reader reads to the same ledger.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/outage_file.h"

namespace {

std::string Describe(const orvane::OutageLedger& ledger) {
    std::string text;
    for (const orvane::LedgerEntry& e : ledger.entries)
        text += orvane::DescribeLedgerEntry(e) + (e.window.endEstimated ? " est\n" : "\n");
    for (const auto& [message, by] : ledger.pendingCancels)
        text += message + "|" + by + "\n";
    for (const auto& [year, number] : ledger.archiveNanu)
        text += std::to_string(year) + ":" + std::to_string(number) + "\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const OutageFileResult r = ParseOutageCsv(text);
    if (!r.ok) {
        if (!r.ledger.entries.empty() || r.error.empty())
            std::abort();
        return 0;
    }
    if (r.ledger.entries.size() > kMaxLedgerWindows)
        std::abort();
    for (const LedgerEntry& e : r.ledger.entries) {
        if (!CheckOutageWindow(e.window).empty())
            std::abort();
    }
    // The writer never writes what the reader refuses, and nothing is lost on the way.
    const OutageFileResult back = ParseOutageCsv(OutageCsvText(r.ledger));
    if (!back.ok || Describe(back.ledger) != Describe(r.ledger))
        std::abort();
    return 0;
}
