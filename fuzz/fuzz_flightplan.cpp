// libFuzzer target: the flight-plan route reader on any text, with a small waypoint list.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "route_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    static const NamedPoints named = {
        {"EGLL", {51.4775, -0.461389}}, {"CYYT", {47.618611, -52.751944}}, {"MAXIT", {51.0, -8.0}}};
    CheckImportedRoute(
        ImportFlightPlanRoute(std::string_view(reinterpret_cast<const char*>(data), size), named));
    return 0;
}
