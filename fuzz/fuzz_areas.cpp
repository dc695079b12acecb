// libFuzzer target: interference areas as typed (--area), given as GeoJSON (--areas) and kept
// in the ledger's file, then crossed by a pass. Whatever is read is an area a run can test; it
// survives the ledger's file unchanged; every stay of a pass lies inside the flight, in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/calendar.h"
#include "core/flight_data.h"
#include "core/interference_area.h"
#include "core/outage_ledger.h"
#include "files/outage_file.h"
#include "formats/interference_notices.h"
#include "require.h"

namespace {

using fuzz::Require;
using namespace orvane;

// A North Atlantic route of the size a plan has, flown in early afternoon.
const RouteWaypoint kRoute[] = {{"A", "", 52.7f, -8.9f},  {"B", "", 53.0f, -20.0f},
                                {"C", "", 52.0f, -40.0f}, {"D", "", 49.0f, 179.5f},
                                {"E", "", 49.0f, -179.5f}};

void CheckStays(const InterferenceArea& area) {
    const DateTime departure = area.start;
    for (float speedKt : {350.0f, 550.0f}) {
        const auto stays = CrossAreas(kRoute, 5, departure, speedKt, 35000.0, &area, 1);
        int64_t last = -1;
        for (const AreaCrossing& c : stays) {
            const int64_t in = SecondsBetween(departure, c.enter);
            const int64_t out = SecondsBetween(departure, c.leave);
            Require(in >= 0 && out > in && c.seconds == out - in && in >= last);
            Require(c.area == 0 && c.speedKt == speedKt);
            last = out;
        }
    }
}

void CheckKept(const InterferenceArea& area) {
    OutageLedger ledger;
    std::string error;
    Require(AddAreas(ledger, {area}, &error) == 1);
    const OutageFileResult back = ParseOutageCsv(OutageCsvText(ledger));
    Require(back.ok && back.ledger.areas.size() == 1);
    Require(DescribeInterferenceArea(back.ledger.areas[0].area) == DescribeInterferenceArea(area));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AreaReading typed = ParseAreaArgument(text);
    Require(typed.refused != typed.reason.empty());
    if (!typed.refused) {
        Require(CheckInterferenceArea(typed.area).empty());
        InterferenceArea named = typed.area;
        named.id = named.label = "typed area 1";
        CheckKept(named);
        CheckStays(named);
    }
    const AreaFileResult file = ReadAreaGeoJson(text, "fuzz");
    Require(file.ok == file.error.empty());
    Require(file.ok || file.areas.empty());
    for (size_t i = 0; i < file.areas.size(); ++i) {
        const InterferenceArea& a = file.areas[i];
        Require(CheckInterferenceArea(a).empty());
        if (i < 4) {  // each is flown on its own: a few show it as well as all
            CheckKept(a);
            CheckStays(a);
        }
    }
    return 0;
}
