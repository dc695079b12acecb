// libFuzzer target: the waypoint list reader on any text. A list is read whole or refused with
// the reason; every place it gives is a position, and an ident is either placed once or listed
// at several places, never both.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/waypoint_list.h"
#include "require.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const WaypointList list =
        ReadWaypointList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list.ok) {
        Require(!list.error.empty());
        Require(list.named.empty() && list.ambiguous.empty());
        return 0;
    }
    for (const auto& [ident, position] : list.named) {
        Require(!ident.empty() && list.ambiguous.count(ident) == 0);
        Require(position.first >= -90.0 && position.first <= 90.0);
        Require(position.second >= -180.0 && position.second <= 180.0);
    }
    for (const auto& [ident, places] : list.ambiguous) {
        Require(!ident.empty() && places.size() >= 2);
        for (const ListedPlace& p : places)
            Require(p.latDeg >= -90.0 && p.latDeg <= 90.0 && p.lonDeg >= -180.0 &&
                    p.lonDeg <= 180.0 && p.line >= 1);
    }
    Require(int(list.named.size() + list.ambiguous.size()) <= list.rows);
    return 0;
}
