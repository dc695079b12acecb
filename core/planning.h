#pragma once
// Planning on top of the prediction: a window of departures across the speed band, the
// earliest GO departure, and the loss of any one satellite.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/prediction.h"

namespace orvane {

/// Departures from `from` to `to` (UTC, both included) every stepS seconds.
struct DepartureWindow {
    DateTime from;
    DateTime to;
    int32_t stepS = 300;
};

/// Departures of a window; empty when to is before from or the step is not positive.
std::vector<DateTime> WindowDepartures(const DepartureWindow& window);

/// The departures a scan runs: the window's, and the planned departure in its place in time
/// when the window's steps do not fall on it, so that the planned departure's verdict is
/// always its own and never a neighbour's.
std::vector<DateTime> ScanDepartures(const DepartureWindow& window, const DateTime& planned);

/// A stretch of consecutive GO departures (first and last departure of the stretch).
struct GoStretch {
    DateTime first;
    DateTime last;
};

struct WindowSummary {
    int32_t plannedIndex = -1;  // the planned departure (the first at or after it if not run)
    bool plannedOnGrid = true;  // the window's steps fall on the planned departure
    bool plannedGo = false;
    int32_t earliestGoAtOrAfter = -1;  // index, -1: none in the window
    int32_t latestGoBefore = -1;
    std::vector<GoStretch> goStretches;
};

struct WindowScan {
    int32_t stepS = 0;  // the window's step
    std::vector<DateTime> departures;
    std::vector<PredictionResults> runs;  // one per departure, in order
    WindowSummary summary;
    bool cancelled = false;
};

/// GO for a run: FDE available over the whole band (the run's verdict).
inline bool IsGo(const PredictionResults& run) {
    return run.pointsTested && run.fde.available != 0;
}

/// The index in the band of the pass a run's longest FDE outage belongs to (the first pass
/// whose own longest outage it is, as the run keeps ties); without an outage, the pass nearest
/// the planned speed. Passes are told apart by index: a speed converted to m/s and back is not
/// the pass's speed to the last bit.
int32_t LongestFdeOutagePass(const PredictionResults& run, float plannedSpeedKt);

/// The function a verdict is about: FDE (the run's GO or STOP) or GPS itself.
enum class IntegrityFunction { Fde, Gps };

/// The function available over the whole band of a run.
inline bool IsAvailable(const PredictionResults& run, IntegrityFunction function) {
    return function == IntegrityFunction::Fde ? IsGo(run)
                                              : run.pointsTested && run.gps.available != 0;
}

/// The summary of runs over departures, around the planned departure: "GO" in it is the
/// function available over the whole band (FDE unless said). A stretch of GO departures joins
/// only departures stepS apart (the window's step; 0: any neighbours in the list), so that a
/// planned departure run off the window's grid stands alone and no time between two computed
/// departures far apart is ever counted as GO.
WindowSummary SummariseWindow(const std::vector<DateTime>& departures,
                              const std::vector<PredictionResults>& runs, const DateTime& planned,
                              IntegrityFunction function = IntegrityFunction::Fde,
                              int32_t stepS = 0);

/// One prediction per departure of ScanDepartures (inputs.departure ignored), on `jobs` workers
/// (0: one per core), each with its own engine state. The runs are the same whatever the
/// number of workers. cancel stops promptly (the scan is then marked cancelled and its runs
/// incomplete); done counts finished departures.
WindowScan ScanDepartureWindow(const PredictionInputs& inputs, const DepartureWindow& window,
                               const DateTime& planned, int32_t jobs,
                               const std::atomic<bool>* cancel = nullptr,
                               std::atomic<int64_t>* done = nullptr);

/// The run with one more satellite lost.
struct SatelliteLoss {
    int32_t prn;
    PredictionResults results;
    bool turnsGoToStop;  // the baseline is GO and this loss makes it STOP
};

/// A satellite of the almanac whose loss was not tried, and why.
enum class NotUsedReason {
    Unhealthy,  // the almanac marks it unhealthy
    LeftOut,    // left out for the whole run (--exclude, de-selected)
    NeverUsed,  // healthy, but in the measurement set at no point (below the mask, or out
                // under an outage window) at no point of any pass
};
struct SatelliteNotUsed {
    int32_t prn;
    NotUsedReason reason;
};

struct RobustnessReport {
    PredictionResults baseline;
    std::vector<SatelliteLoss> losses;      // one per satellite the baseline used, by PRN
    std::vector<SatelliteNotUsed> notUsed;  // the almanac's other satellites, by PRN
    bool cancelled = false;
};

/// "unhealthy in the almanac", "left out for the whole run", "never in the measurement set".
const char* DescribeNotUsedReason(NotUsedReason reason);

/// The satellites not used, one group per reason (in the order of the reasons), PRNs ascending.
struct NotUsedGroup {
    NotUsedReason reason;
    std::vector<int32_t> prns;
};
std::vector<NotUsedGroup> GroupNotUsed(const std::vector<SatelliteNotUsed>& notUsed);

/// One prediction per entry of runs (each its own route, departure, speed, limits), on `jobs`
/// workers (0: one per core); the results are the same whatever the number of workers.
std::vector<PredictionResults> PredictMany(const std::vector<PredictionInputs>& runs, int32_t jobs,
                                           const std::atomic<bool>* cancel = nullptr,
                                           std::atomic<int64_t>* done = nullptr);

/// Near an airport the barometric weight is that of 1500 ft above the field, an approach's
/// height; a field whose elevation is not known is taken at sea level.
constexpr float kApproachAltitudeM = 457.2f;
constexpr double kMetresPerFoot = 0.3048;

/// The altitude (m) a place is checked at: its field elevation (ft; NaN: not known, sea level)
/// plus the approach's 1500 ft.
float PlaceAltitudeM(double elevationFt);
constexpr int64_t kMaxPlaceWindowS = 72 * 3600;

/// The function (FDE, or FD as the receiver says) at one place and time, checked as a run
/// checks a point: the run's almanac and exclusions, the outage windows holding then and the
/// receiver's settings.
struct PlaceSample {
    DateTime at;
    bool available = false;
    int32_t satellitesUsed = 0;
    float protectionLevelM = 0.0f;  // NaN when none was formed
    int32_t nic = 0, nacp = 0;      // the ADS-B check's (inputs.check Adsb): available is both held
};

/// A stretch of samples without the function: from the first unavailable sample to the first
/// available one after it, or to the last sample when none is.
struct UnavailableInterval {
    DateTime start;
    DateTime end;
    bool toLastSample = false;  // still unavailable at the last sample
    int32_t fewestSatellites = 0;
    int32_t lowestNic = 11, lowestNacp = 11;  // of the ADS-B check
    double Minutes() const { return double(SecondsBetween(start, end)) / 60.0; }
};

/// from, from + stepS, ... up to and including to (and to itself when the steps miss it).
std::vector<DateTime> PlaceTimes(const DateTime& from, const DateTime& to, int32_t stepS);

/// Each time checked at the place (degrees) with the inputs' almanac, exclusions, outage
/// windows, receiver and altitude (their route, departure and speeds are not used), on `jobs`
/// workers; the same whatever the number of workers.
std::vector<PlaceSample> CheckPlace(const PredictionInputs& inputs, double latDeg, double lonDeg,
                                    const std::vector<DateTime>& times, int32_t jobs);

/// The stretches of samples without the function, in order.
std::vector<UnavailableInterval> UnavailableIntervals(const std::vector<PlaceSample>& samples);

/// The arrival time of each pass of a run: the time of its last tested point, the arrival at
/// the route's last waypoint. In pass order, with each pass's speed.
std::vector<std::pair<float, DateTime>> PassArrivals(const PredictionInputs& inputs);

/// The arrival check: at each pass's arrival time, FD for a non-precision approach (0.3 NM,
/// with the receiver's mask, aiding and sigma) every minute across arrival +- window at the
/// destination and, each at its own arrival (the destination's plus its delay), each
/// alternate; every place at its field elevation plus 1500 ft.
struct ArrivalPlace {
    std::string name;
    double latDeg = 0.0;
    double lonDeg = 0.0;
    double elevationFt = std::nan("");  // not known: checked as at sea level
    int32_t delayS = 0;  // arrival there after the destination's (an alternate's diversion)
};
struct ArrivalPass {
    float speedKt = 0.0f;
    DateTime arrival;
    std::vector<std::vector<UnavailableInterval>> gaps;  // one list per place, in order
    bool available = false;                              // at every place throughout
};
struct ArrivalCheck {
    ReceiverSettings receiver;  // as checked: non-precision approach, FD
    int32_t windowMin = 15;
    std::vector<ArrivalPlace> places;  // the destination first
    std::vector<ArrivalPass> passes;   // one per pass of the band
    bool available = false;            // every pass, every place: the arrival verdict GO
};
constexpr int32_t kDefaultArrivalWindowMin = 15;
constexpr int32_t kMaxArrivalWindowMin = 120;

/// The receiver an arrival is checked with: the run's own mask, aiding and sigma, for FD at
/// the non-precision approach limit.
ReceiverSettings ApproachReceiver(const ReceiverSettings& enRoute);

ArrivalCheck CheckArrivals(const PredictionInputs& inputs, const std::vector<ArrivalPlace>& places,
                           int32_t windowMin, int32_t jobs);

/// Seconds (rounded) to fly from one place to another along the great circle at the speed
/// (kt): an alternate's arrival after the destination's.
int32_t DiversionSeconds(const ArrivalPlace& from, const ArrivalPlace& to, float speedKt);

/// Satellites a run may use: listed healthy (health 0) and not left out.
std::vector<int32_t> SatellitesUsed(const PredictionInputs& inputs);

/// The baseline run, then one run per satellite it used (in its measurement set at some point)
/// with that satellite also left out; the almanac's other satellites are named with why their
/// loss could not matter.
RobustnessReport AssessSingleSatelliteLoss(const PredictionInputs& inputs, int32_t jobs,
                                           const std::atomic<bool>* cancel = nullptr,
                                           std::atomic<int64_t>* done = nullptr);

}  // namespace orvane
