// libFuzzer target: the CSV route reader on any text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "route_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckImportedRoute(
        orvane::ImportCsvRoute(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
