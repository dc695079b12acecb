// libFuzzer target: the GPX route reader (route, track, waypoints) on any text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "route_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    if (size == 0)
        return 0;
    // The first byte chooses the waypoint list or the route and track.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckImportedRoute(ImportGpxRoute(text, (data[0] & 1) != 0));
    return 0;
}
