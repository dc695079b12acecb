#pragma once
// An availability source whose answers the test decides, recording every point asked.

#include <functional>
#include <vector>

#include "core/flight_data.h"
#include "core/traversal.h"

namespace orvane::testing {

struct AskedPoint {
    GeoPosition position;
    CalendarDate date;
    TimeOfDay time;
    int progress;  // g_flight.progressPercent when asked
};

class ScriptedSource : public AvailabilitySource {
public:
    // Decides availability from the index of the point within the whole run (from 0) and the
    // point itself; the default says yes everywhere.
    using Rule = std::function<int32_t(size_t index, const AskedPoint& point)>;

    int32_t FdeAt(const GeoPosition& position, float /*altitudeM*/, CalendarDate date,
                  TimeOfDay time, const ReceiverSettings& /*receiver*/) override {
        points.push_back({position, date, time, g_flight.progressPercent.load()});
        const size_t index = points.size() - 1;
        m_gps = gpsRule ? gpsRule(index, points.back()) : 1;
        return fdeRule ? fdeRule(index, points.back()) : 1;
    }
    int32_t Gps() override { return m_gps; }

    Rule fdeRule;
    Rule gpsRule;
    std::vector<AskedPoint> points;

private:
    int32_t m_gps = 1;
};

}  // namespace orvane::testing
