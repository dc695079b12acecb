#pragma once
// Planning on top of the prediction: a window of departures across the speed band, the
// earliest GO departure, and the loss of any one satellite.

#include <atomic>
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

/// A stretch of consecutive GO departures (first and last departure of the stretch).
struct GoStretch {
    DateTime first;
    DateTime last;
};

struct WindowSummary {
    int32_t plannedIndex = -1;  // the departure nearest the planned one, at or after it
    bool plannedGo = false;
    int32_t earliestGoAtOrAfter = -1;  // index, -1: none in the window
    int32_t latestGoBefore = -1;
    std::vector<GoStretch> goStretches;
};

struct WindowScan {
    std::vector<DateTime> departures;
    std::vector<PredictionResults> runs;  // one per departure, in order
    WindowSummary summary;
    bool cancelled = false;
};

/// GO for a run: FDE available over the whole band (the run's verdict).
inline bool IsGo(const PredictionResults& run) {
    return run.pointsTested && run.fde.available != 0;
}

/// The summary of runs over departures, around the planned departure.
WindowSummary SummariseWindow(const std::vector<DateTime>& departures,
                              const std::vector<PredictionResults>& runs, const DateTime& planned);

/// One prediction per departure of the window (inputs.departure ignored), on `jobs` workers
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

struct RobustnessReport {
    PredictionResults baseline;
    std::vector<SatelliteLoss> losses;  // one per satellite the baseline used, by PRN
    bool cancelled = false;
};

/// Satellites a run uses: listed healthy (health 0) and not left out.
std::vector<int32_t> SatellitesUsed(const PredictionInputs& inputs);

/// The baseline run, then one run per satellite it used with that satellite also left out.
RobustnessReport AssessSingleSatelliteLoss(const PredictionInputs& inputs, int32_t jobs,
                                           const std::atomic<bool>* cancel = nullptr,
                                           std::atomic<int64_t>* done = nullptr);

}  // namespace orvane
