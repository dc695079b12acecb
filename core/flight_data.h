#pragma once
// The shared description of the flight being planned and of the latest results: one flight
// data object, the route, the Route Space, the current GPS week and two decision flags. They
// are process-wide objects read and written directly by the parts of the program that use them.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/almanac_entry.h"
#include "base/calendar.h"
#include "base/date_time.h"
#include "base/geo_position.h"
#include "base/satellite_outage.h"
#include "core/interference_area.h"
#include "core/receiver_profile.h"

namespace orvane {

/// One result: the longest predicted outage of one kind and the verdict for that kind.
struct OutageRecord {
    int32_t available;    // 1 when durationMin <= maxAllowedOutageMin (also with no outage)
    float latDeg;         // outage's first point, degrees, north positive
    float lonDeg;         // outage's first point, degrees, east positive
    float durationMin;    // whole multiple of 5 after a run; 0 = no outage
    float groundSpeedKt;  // ground speed of the pass in which the outage occurred
    DateTime start;       // date and time (UTC) of the outage's first point
};

/// What the latest results were calculated for. Results read from an older saved file that
/// does not record it have known false.
struct ResultsBasis {
    bool known = false;
    DateTime departure;           // UTC
    float plannedSpeedKt = 0.0f;  // the speed the band was built around, knots
    // The maximum allowed outage (min) the verdicts were judged against; NaN: not recorded
    // (results read from the saved file).
    float maxAllowedOutageMin = std::numeric_limits<float>::quiet_NaN();
    // SHA-256 (hex) of the route file the results were calculated for; empty: not recorded.
    std::string routeSha256 = {};
};

/// The flight data object. Constructed once, before anything else runs.
class FlightSetup {
public:
    FlightSetup();
    virtual ~FlightSetup();
    FlightSetup(const FlightSetup&) = delete;
    FlightSetup& operator=(const FlightSetup&) = delete;

    int32_t almanacWeek = 0;  // week of the loaded almanac as its file states it; -12 = no file
    // 0 before a run, 0..99 while it runs, 100 when the worker has finished, 101 once the
    // progress dialog has seen the finish. The worker's final store is a release, the
    // dialog's loads are acquires, so results are complete once 100 is seen.
    std::atomic<int32_t> progressPercent{0};
    DateTime departure;          // UTC
    float groundSpeedKt = 0.0f;  // planned ground speed, knots
    OutageRecord fde{};          // fault detection and exclusion result
    float maxAllowedOutageMin = 0.0f;
    OutageRecord gps{};    // GPS result
    ResultsBasis results;  // departure and planned speed of fde and gps
    // Which of g_satelliteOutages left a satellite out somewhere in the latest run (not saved).
    std::bitset<kMaxOutageWindows> outagesApplied;
    // The level the flight cruises at, where interference areas are tested, and whether a
    // stay inside one counts as an outage of FDE and GPS (neither saved).
    double cruiseLevelFt = kDefaultCruiseLevelFt;
    bool interferenceCounts = false;
    InterferenceExposure interference;  // of the latest run
    std::vector<InterferenceArea> interferenceAreas;  // the areas the latest run tested
};

/// One waypoint as the route file gives it.
struct RouteWaypoint {
    char ident[6];  // at most 5 characters and a terminating zero
    char type[6];   // the same
    float latDeg;   // north positive
    float lonDeg;   // east positive
};

/// Working record of one outage during the route traversal, also the run's maximum of a kind.
/// A span whose groundSpeedMps is exactly 0.0 is empty.
struct OutageSpan {
    CalendarDate startDate;
    GeoPosition startPos;
    TimeOfDay startTime;
    CalendarDate endDate;
    GeoPosition endPos;
    TimeOfDay endTime;
    float groundSpeedMps;
};

constexpr int32_t kRouteCapacity = 50;
constexpr float kDefaultRouteSpaceNm = 10.0f;       // Route Space when none is saved
constexpr double kSixSevenths = 0.857142857142857;  // Route Space (NM) at 70 kt -> minutes

struct SatelliteStatus {
    int32_t selected;  // 1 when the satellite is to be used
    int32_t listed;    // 1 when the last load read a record for this PRN
};

extern FlightSetup g_flight;
/// The loaded almanac and the satellites' status, indexed by PRN 1..32; index 0 is never filled.
extern AlmanacEntry g_almanac[33];
extern SatelliteStatus g_satelliteStatus[33];
/// Satellites left out while their window holds (scheduled and announced outages).
extern std::vector<SatelliteOutage> g_satelliteOutages;
/// Areas of announced interference every run tests (the ledger's, with the run's own).
extern std::vector<InterferenceArea> g_interferenceAreas;
extern int32_t g_gpsWeek;  // GPS week modulo 1024 of the UTC date at process start
extern RouteWaypoint g_waypoints[kRouteCapacity];
extern int32_t g_waypointCount;
extern float g_routeSpaceNm;
extern uint8_t g_updateAlmanacChosen;
extern uint8_t g_printRequested;
/// The installed receiver's settings for every run of the process; the oceanic default.
extern ReceiverProfile g_receiver;

/// Stores the GPS week of the current UTC date (from the clock source) in g_gpsWeek.
void ComputeGpsWeek();

/// Default results and Route Space, used when no saved results exist: both functions
/// available, no outage, start 1900-01-01 00:00:00, Route Space 10 NM, no recorded departure.
void SetDefaultResults();

/// The start-up default of the maximum allowed outage: Route Space x 6/7, unrounded.
float DefaultMaxAllowedOutageMin(float routeSpaceNm);

}  // namespace orvane
