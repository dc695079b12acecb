#include "core/prediction.h"

#include <algorithm>
#include <cmath>

#include "files/almanac_file.h"
#include "geometry/almanac_engine.h"

namespace orvane {
namespace {

OutageSpan EmptySpan() {
    OutageSpan span{};
    span.startDate = span.endDate = CalendarDate{1, 1, 1900};
    span.startTime = span.endTime = TimeOfDay{0, 0, 0};
    span.startPos = span.endPos = GeoPosition{0.0, 0.0};
    span.groundSpeedMps = 0.0f;
    return span;
}

}  // namespace

SpeedBand SpeedBandFor(float plannedSpeedKt) {
    if (plannedSpeedKt <= kSpeedBandHalfWidthKt) {
        const double whole = std::trunc(std::max(double(plannedSpeedKt), -1.0e6));
        return SpeedBand{kLowestFirstSpeedKt, static_cast<int32_t>(whole) / 20 + 5};
    }
    return SpeedBand{static_cast<float>(double(plannedSpeedKt) - kSpeedBandHalfWidthKt), 11};
}

OutageRecord MakeOutageRecord(const OutageSpan& maximum, float maxAllowedMin) {
    OutageRecord record{};
    record.latDeg = static_cast<float>(maximum.startPos.latRad * kDegreesPerRadian);
    record.lonDeg = static_cast<float>(maximum.startPos.lonRad * kDegreesPerRadian);
    record.start = MakeDateTime(maximum.startDate, maximum.startTime);
    record.groundSpeedKt = static_cast<float>(double(maximum.groundSpeedMps) * kMpsToKnots);
    // Whole days and whole minutes of the seconds difference (truncated toward zero).
    int64_t minutes = 1440 * int64_t(DayNumber(maximum.endDate) - DayNumber(maximum.startDate)) +
                      (SecondsOfDay(maximum.endTime) - SecondsOfDay(maximum.startTime)) / 60;
    const int64_t remainder = minutes % 5;
    if (remainder != 0) {
        minutes += 5 - remainder;
    }
    record.durationMin = static_cast<float>(minutes);
    record.available = record.durationMin <= maxAllowedMin ? 1 : 0;
    return record;
}

void RunPrediction(PredictionRun& run, AvailabilitySource* source, PointObserver* observer) {
    run.fdeMaximum = EmptySpan();
    run.gpsMaximum = EmptySpan();
    run.passes = 0;

    const int32_t count = g_waypointCount < 0                ? 0
                          : g_waypointCount > kRouteCapacity ? kRouteCapacity
                                                             : g_waypointCount;
    for (int32_t i = 0; i < count; ++i) {
        run.route[i].latRad = double(g_waypoints[i].latDeg) / double(kDegreesPerRadianF);
        run.route[i].lonRad = double(g_waypoints[i].lonDeg) / double(kDegreesPerRadianF);
    }
    const CalendarDate departureDate = DateOf(g_flight.departure);
    const TimeOfDay departureTime = TimeOf(g_flight.departure);

    const float planned = g_flight.groundSpeedKt;
    const SpeedBand band = SpeedBandFor(planned);

    SetEngineWeek(run.engine, g_gpsWeek);
    LoadHealthyEntries(run.engine, g_almanac);
    EngineAvailability engine(run.engine);
    AvailabilitySource& answers = source ? *source : engine;

    float speedKt = band.firstSpeedKt;
    // The expected count is never below the passes flown; bounding by it also ends the loop
    // for a speed so large that adding 20 kt no longer changes the float.
    for (int32_t pass = 0;
         double(speedKt) <= double(planned) + kSpeedBandHalfWidthKt && pass < band.expectedPasses;
         ++pass) {
        g_flight.progressPercent.store(
            static_cast<int32_t>(double(pass) / double(band.expectedPasses) * 100.0),
            std::memory_order_relaxed);
        const float speedMps = static_cast<float>(double(speedKt) * kKnotsToMps);
        TraverseRoute(answers, run.route, count, departureTime, departureDate, kAircraftAltitudeM,
                      speedMps, kOceanicAlertIndex, &run.fdeMaximum, &run.gpsMaximum, observer);
        run.passes = pass + 1;
        speedKt = static_cast<float>(double(speedKt) + kSpeedStepKt);
    }

    g_flight.fde = MakeOutageRecord(run.fdeMaximum, g_flight.maxAllowedOutageMin);
    g_flight.gps = MakeOutageRecord(run.gpsMaximum, g_flight.maxAllowedOutageMin);
    // Last: the results are complete for whoever sees 100 (acquire).
    g_flight.progressPercent.store(100, std::memory_order_release);
}

unsigned PredictionThreadProc(void* /*unused*/) {
    static PredictionRun run;
    RunPrediction(run);
    return 0;
}

}  // namespace orvane
