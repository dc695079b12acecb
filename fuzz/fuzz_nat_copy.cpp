// libFuzzer target: the step of tracks --fetch from the page's bytes to the copy it keeps, and
// back. Whatever the page holds (any encoding, any bytes), a message read gives a copy that is
// valid UTF-8 JSON and reads back as the same text; nothing is thrown.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/calendar.h"
#include "files/nat_fetch.h"
#include "require.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const DateTime now(2026, 12, 16, 12, 0, 0);
    const NatPageRead read = ReadNatPage(page, now, "https://user@example.invalid/nat");
    if (!read.ok) {
        Require(!read.error.empty() && read.copy.empty());
        return 0;
    }
    // Valid UTF-8: a strict parse (which refuses invalid UTF-8) takes it.
    const nlohmann::json copy = nlohmann::json::parse(read.copy, nullptr, false);
    Require(!copy.is_discarded() && copy["message"].is_string());
    const NatCopyRead back = ReadNatCopy(read.copy, now);
    if (back.ok) {
        Require(back.text == read.text);
        Require(SecondsBetween(back.fetched, now) == 0);
    } else {
        // Only a message whose tracks have all ended is no stand-in.
        Require(back.error.find("no longer valid") != std::string::npos);
    }
    return 0;
}
