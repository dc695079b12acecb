#pragma once
// The prediction run: the route flown once for each ground speed of a band around the planned
// speed, the longest FDE and GPS outages over all passes turned into the results of g_flight.

#include <atomic>
#include <bitset>
#include <cstdint>

#include "base/satellite_outage.h"
#include "core/flight_data.h"
#include "core/interference_area.h"
#include "core/traversal.h"
#include "geometry/engine_state.h"

namespace orvane {

constexpr float kDegreesPerRadianF = 57.29578f;          // float nearest 180/pi: route in
constexpr double kDegreesPerRadian = 57.29577951308232;  // outage positions out
constexpr float kKnotsToMps = 0.51444447f;               // float of 1852/3600
constexpr float kMpsToKnots = 1.9438444f;                // float of 3600/1852
constexpr float kSpeedBandHalfWidthKt = 100.0f;
constexpr float kLowestFirstSpeedKt = 20.0f;
constexpr float kSpeedStepKt = 20.0f;
constexpr int32_t kMaxPasses = 11;  // (2 x 100 kt) / 20 kt + 1: no band holds more
// What the front ends accept as a plan: a planned ground speed in knots and a maximum allowed
// outage in minutes (a day).
constexpr float kMinPlannedSpeedKt = 1.0f;
constexpr float kMaxPlannedSpeedKt = 1500.0f;
constexpr int32_t kMaxAllowedOutageLimitMin = 1440;
// A pass speed may exceed P + 100 kt by this much (float rounding of first + 20 i) and still
// be flown, so rounding never drops the band's top pass.
constexpr double kPassSpeedToleranceKt = 0.001;
constexpr float kAircraftAltitudeM = 7315.0f;  // 24000 ft, for the barometric weight
constexpr int32_t kOceanicAlertIndex = 3;      // 4 NM horizontal alert limit

/// The pass speeds flown for a planned speed P (kt): the first is P - 100 kt but never below
/// 20 kt; pass i flies at first + 20 i kt (formed in double, stored as float) while that does
/// not exceed P + 100 kt by more than kPassSpeedToleranceKt, at most kMaxPasses passes. P = 450
/// gives 350 .. 550 (11 passes), P = 80 gives 20 .. 180 (9), P = 101 gives 20 .. 200 (10).
/// P + 100 below 20 kt, or a P that is not a number, gives no pass.
struct SpeedBand {
    float firstSpeedKt;
    int32_t expectedPasses;
};
SpeedBand SpeedBandFor(float plannedSpeedKt);

/// Speed (kt) of pass i (from 0) of a band.
float PassSpeedKt(const SpeedBand& band, int32_t pass);

/// Everything one prediction reads. Nothing else is read: runs with their own inputs and
/// engine states go side by side.
struct PredictionInputs {
    const RouteWaypoint* waypoints = nullptr;  // in flight order, degrees
    int32_t waypointCount = 0;                 // fewer than 2: nothing is tested
    const AlmanacEntry* almanac = nullptr;     // 33 entries by PRN; health 0 = usable
    uint32_t excludedPrns = 0;                 // bit prn - 1: left out for the whole run
    DateTime departure;                        // UTC
    float plannedSpeedKt = 0.0f;
    // An explicit list of pass speeds (kt) in place of the planned speed's band.
    const float* passSpeedsKt = nullptr;
    int32_t passSpeedCount = 0;
    float maxAllowedOutageMin = 0.0f;
    int32_t gpsWeek = 0;        // the week counted as now (mod 1024): the engine week
    ReceiverSettings receiver;  // the installed receiver; the defaults are the oceanic one
    float altitudeM = kAircraftAltitudeM;
    // Satellites left out only while their window holds. More than kMaxOutageWindows: the run
    // tests nothing (outagesRefused), so nothing is declared available.
    const SatelliteOutage* outages = nullptr;
    int32_t outageCount = 0;
    // What each point is asked; with Adsb the run's "fde" outages are those of NIC 7 and its
    // "gps" outages those of NACp 8.
    PointCheck check = PointCheck::Integrity;
    // Interference areas, tested along every pass at the cruise level. With interferenceCounts
    // every second inside an area in force is an outage of both kinds, merged with the
    // engine's own outages; without it the stays are reported beside the verdicts.
    const InterferenceArea* areas = nullptr;
    int32_t areaCount = 0;
    double cruiseLevelFt = kDefaultCruiseLevelFt;
    bool interferenceCounts = false;
};


/// The smallest margin of the worst subset protection level to the alert limit along a route.
struct ProtectionMargin {
    bool formed = false;   // a protection level was formed at some point
    float marginM = 0.0f;  // alert limit - protection level (m); negative: beyond it
    float protectionLevelM = 0.0f;
    GeoPosition position{};      // where, radians
    DateTime when;               // UTC
    int32_t satellitesUsed = 0;  // at that point
    float passSpeedKt = 0.0f;
};

/// One pass of the band.
struct PassResult {
    float speedKt;
    OutageRecord fde;  // longest FDE outage of this pass and its verdict
    OutageRecord gps;
    ProtectionMargin margin;
};

struct PredictionResults {
    int32_t passes = 0;
    bool pointsTested = false;  // without a tested point nothing is "available"
    OutageRecord fde{};         // longest over all passes, with the verdict
    OutageRecord gps{};
    PassResult pass[kMaxPasses]{};
    ProtectionMargin margin;   // smallest over all passes
    float headroomMin = 0.0f;  // maximum allowed outage - longest FDE outage
    bool cancelled = false;
    bool outagesRefused = false;      // more outage windows than a run takes: nothing was tested
    uint32_t satellitesUsedMask = 0;  // bit prn - 1: in the measurement set at some point
    // outageApplied[i]: window i of the inputs left its satellite out at one point or more.
    std::bitset<kMaxOutageWindows> outageApplied;
    InterferenceExposure interference;
};

/// What a run may report to, and how it may be stopped; all optional.
struct RunHooks {
    AvailabilitySource* source = nullptr;             // the answers; the engine state when null
    PointObserver* observer = nullptr;                // sees every tested point
    std::atomic<int32_t>* progressPercent = nullptr;  // trunc(pass / passes x 100) per pass
    const std::atomic<bool>* cancel = nullptr;        // checked before each pass
};

/// The prediction as a plain function: flies the route once for each pass speed, keeps the
/// longest FDE and GPS outage of each pass and of the run, and the smallest protection
/// margin. engine is the caller's own state (one per concurrent run); nothing is allocated.
PredictionResults Predict(const PredictionInputs& inputs, EngineState& engine,
                          const RunHooks& hooks = RunHooks());

/// The almanac table a run loads: the inputs' entries by PRN, with PRN 0, the satellites left
/// out and every entry of a run without an almanac deselected.
void RunAlmanacTable(const PredictionInputs& inputs, AlmanacEntry (&table)[33]);

/// Every stay inside an interference area of every pass of the run, pass by pass in the
/// order flown, each pass's in time order: what a report lists.
std::vector<AreaCrossing> InterferenceStays(const PredictionInputs& inputs);

/// Inputs from the process's flight data: g_waypoints, g_almanac (de-selected satellites have
/// their health set), g_flight's departure, planned speed and maximum outage, g_gpsWeek and
/// g_satelliteOutages, and g_interferenceAreas at g_flight's cruise level.
PredictionInputs InputsFromFlightData();

/// Working state of one run. Large and fixed-size: keep one per concurrent run, not on a
/// small stack.
struct PredictionRun {
    EngineState engine;
    PredictionResults results;
    int32_t passes;     // passes flown
    bool pointsTested;  // at least one point was asked; without one nothing is "available"
};

/// Turns a run's longest outage into a result: position in degrees, start, speed in knots,
/// duration in whole minutes of the total seconds (truncated) raised to a multiple of 5, and
/// the verdict against maxAllowedMin.
OutageRecord MakeOutageRecord(const OutageSpan& maximum, float maxAllowedMin);

/// The whole run over g_flight, g_waypoints and g_almanac with g_gpsWeek as the engine week:
/// Predict on InputsFromFlightData. Writes g_flight.fde, g_flight.gps, g_flight.results and
/// g_flight.progressPercent (100, with release ordering, as its very last action). source: where
/// the answers come from (the run's own engine when null); observer: sees every tested point.
void RunPrediction(PredictionRun& run, AvailabilitySource* source = nullptr,
                   PointObserver* observer = nullptr);

/// Worker thread entry: RunPrediction on the process's run state. The argument is unused.
unsigned PredictionThreadProc(void* unused);

}  // namespace orvane
