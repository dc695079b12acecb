/*
 * Defines the process-wide flight, route, almanac and receiver data. Constructing g_flight also
 * stores the GPS week of the current UTC date, which then stays as it is until ComputeGpsWeek is
 * called again.
 */
#include "core/flight_data.h"

#include "base/clock.h"

namespace orvane {

// g_gpsWeek is constant-initialised, so it is in place before g_flight's constructor runs.
int32_t g_gpsWeek = 0;
RouteWaypoint g_waypoints[kRouteCapacity] = {};
int32_t g_waypointCount = 0;
float g_routeSpaceNm = 0.0f;
uint8_t g_updateAlmanacChosen = 0;
ReceiverProfile g_receiver;
uint8_t g_printRequested = 0;

AlmanacEntry g_almanac[33] = {};
SatelliteStatus g_satelliteStatus[33] = {};
std::vector<SatelliteOutage> g_satelliteOutages;
std::vector<InterferenceArea> g_interferenceAreas;

FlightSetup g_flight;

FlightSetup::FlightSetup() {
    ComputeGpsWeek();
}

FlightSetup::~FlightSetup() = default;

void ComputeGpsWeek() {
    g_gpsWeek = GpsWeekOfDate(DateOf(CurrentUtcDateTime()));
}

// Resets both verdicts, the Route Space and the basis of the results; the departure, planned
// speed, progress and allowed outage are left alone.
void SetDefaultResults() {
    for (OutageRecord* record : {&g_flight.fde, &g_flight.gps}) {
        record->available = 1;
        record->start.SetDateTime(1900, 1, 1, 0, 0, 0);
        record->latDeg = 0.0f;
        record->lonDeg = 0.0f;
        record->durationMin = 0.0f;
        record->groundSpeedKt = 0.0f;
    }
    g_routeSpaceNm = kDefaultRouteSpaceNm;
    g_flight.results = ResultsBasis{};
}

// A Route Space of 10 NM gives about 8.57 minutes.
float DefaultMaxAllowedOutageMin(float routeSpaceNm) {
    return static_cast<float>(static_cast<double>(routeSpaceNm) * kSixSevenths);
}

}  // namespace orvane
