// libFuzzer target: the receiver profiles file and a place as typed, on any text. A profiles
// file is read whole or refused with why; every profile read is within its ranges, named once,
// after the default. A place is a known name or a position on the globe, or refused.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/receiver_profiles.h"
#include "formats/route_import.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::string Upper(const std::string& s) {
    std::string u;
    for (char c : s)
        u += char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ReceiverProfiles read = ParseReceiverProfiles(text, "profiles.json");
    Require(read.ok == read.error.empty());
    Require(!read.profiles.empty() && read.profiles.front().name == kDefaultProfileName);
    if (read.ok) {
        for (size_t i = 0; i < read.profiles.size(); ++i) {
            const ReceiverProfile& p = read.profiles[i];
            Require(CheckReceiverProfile(p).empty());
            Require(!p.name.empty());
            const ReceiverSettings s = SettingsOf(p);
            Require(s.maskSin >= 0.0f && s.maskSin < 0.26f);
            for (size_t j = 0; j < i; ++j)
                Require(Upper(read.profiles[j].name) != Upper(p.name));
        }
    }

    NamedPoints named;
    named["EGLL"] = {51.47, -0.4543};
    Place place;
    std::string error;
    if (ResolvePlace(std::string(text), named, &place, &error)) {
        Require(std::isfinite(place.latDeg) && std::fabs(place.latDeg) <= 90.0);
        Require(std::isfinite(place.lonDeg) && std::fabs(place.lonDeg) <= 180.0);
    } else {
        Require(!error.empty());
    }
    return 0;
}
