#include "core/prediction.h"

#include <algorithm>
#include <cmath>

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
    SpeedBand band{kLowestFirstSpeedKt, 0};
    if (!std::isfinite(plannedSpeedKt)) {
        return band;
    }
    if (double(plannedSpeedKt) - kSpeedBandHalfWidthKt > kLowestFirstSpeedKt) {
        band.firstSpeedKt = static_cast<float>(double(plannedSpeedKt) - kSpeedBandHalfWidthKt);
    }
    const double topKt = double(plannedSpeedKt) + kSpeedBandHalfWidthKt + kPassSpeedToleranceKt;
    while (band.expectedPasses < kMaxPasses &&
           double(PassSpeedKt(band, band.expectedPasses)) <= topKt) {
        ++band.expectedPasses;
    }
    return band;
}

float PassSpeedKt(const SpeedBand& band, int32_t pass) {
    return static_cast<float>(double(band.firstSpeedKt) + double(kSpeedStepKt) * pass);
}

OutageRecord MakeOutageRecord(const OutageSpan& maximum, float maxAllowedMin) {
    OutageRecord record{};
    record.latDeg = static_cast<float>(maximum.startPos.latRad * kDegreesPerRadian);
    record.lonDeg = static_cast<float>(maximum.startPos.lonRad * kDegreesPerRadian);
    record.start = MakeDateTime(maximum.startDate, maximum.startTime);
    record.groundSpeedKt = static_cast<float>(double(maximum.groundSpeedMps) * kMpsToKnots);
    // Whole minutes of the whole length in seconds: truncating the time-of-day difference on
    // its own would add a minute to an outage that crosses midnight.
    const int64_t seconds =
        86400 * int64_t(DayNumber(maximum.endDate) - DayNumber(maximum.startDate)) +
        (SecondsOfDay(maximum.endTime) - SecondsOfDay(maximum.startTime));
    int64_t minutes = seconds / 60;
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
    run.pointsTested = false;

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

    for (int32_t pass = 0; pass < band.expectedPasses; ++pass) {
        g_flight.progressPercent.store(
            static_cast<int32_t>(double(pass) / double(band.expectedPasses) * 100.0),
            std::memory_order_relaxed);
        const float speedMps =
            static_cast<float>(double(PassSpeedKt(band, pass)) * double(kKnotsToMps));
        TraverseRoute(answers, run.route, count, departureTime, departureDate, kAircraftAltitudeM,
                      speedMps, kOceanicAlertIndex, &run.fdeMaximum, &run.gpsMaximum, observer);
        run.passes = pass + 1;
    }
    // Every pass over a route of two or more waypoints tests at least its arrival point.
    run.pointsTested = run.passes > 0 && count >= 2;

    g_flight.fde = MakeOutageRecord(run.fdeMaximum, g_flight.maxAllowedOutageMin);
    g_flight.gps = MakeOutageRecord(run.gpsMaximum, g_flight.maxAllowedOutageMin);
    if (!run.pointsTested) {
        // Nothing was checked, so nothing can be declared available.
        g_flight.fde.available = 0;
        g_flight.gps.available = 0;
    }
    g_flight.results = ResultsBasis{true, g_flight.departure, planned};
    // Last: the results are complete for whoever sees 100 (acquire).
    g_flight.progressPercent.store(100, std::memory_order_release);
}

unsigned PredictionThreadProc(void* /*unused*/) {
    static PredictionRun run;
    RunPrediction(run);
    return 0;
}

}  // namespace orvane
