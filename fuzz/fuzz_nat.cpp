// libFuzzer target: the NAT track message reader and the page extraction on any text. A message
// is read whole or refused with a line; every track read is usable as a route or refused.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/calendar.h"
#include "formats/nat_tracks.h"
#include "require.h"
#include "route_invariants.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DateTime now(2026, 12, 16, 12, 0, 0);
    for (const std::string& input : {std::string(text), NatTextFromPage(text)}) {
        const NatMessage m = ParseNatMessage(input, now);
        if (!m.ok) {
            Require(m.error.rfind("line ", 0) == 0);
            Require(m.tracks.empty());
            continue;
        }
        Require(!m.tracks.empty() && m.messages >= 1 && !m.partsRead.empty());
        for (const NatTrack& t : m.tracks) {
            Require(t.points.size() >= 2 && t.id.size() == 1);
            Require(SecondsBetween(t.validFrom, t.validTo) > 0);
            Require(SecondsBetween(m.validFrom, t.validFrom) >= 0);
            Require(SecondsBetween(t.validTo, m.validTo) >= 0);
            for (const NatTrackPoint& p : t.points) {
                if (!p.named)
                    Require(p.latDeg >= -90.0 && p.latDeg <= 90.0 && p.lonDeg >= -180.0 &&
                            p.lonDeg <= 180.0);
            }
            const RouteImport route = NatTrackRoute(t, {{"PIKIL", {56.0, -15.0}}});
            if (route.ok)
                CheckImportedRoute(route);
            else
                Require(!route.error.empty());
        }
    }
    return 0;
}
