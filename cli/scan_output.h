#pragma once
// What scan writes, for the commands that scan more than one route (tracks).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/planning.h"
#include "json_output.h"
#include "plan_inputs.h"

namespace orvane::cli {

/// "90" (minutes), "90m", "90min", "300s", "2h", with an optional sign ("±120" for a window).
/// False with the reason for anything else.
bool ParseDurationS(std::string text, int64_t* seconds, std::string* error);

/// The grid of longest FDE outages by departure and ground speed, coloured on a terminal.
/// With a crossing offset (a NAT track's time from its first point to 30W), the rows are
/// headed by the time at 30W, each with its entry time beside it.
void PrintGrid(const WindowScan& scan, float plannedSpeedKt, float maxAllowedMin,
               std::ostream& out, std::optional<int32_t> crossingOffsetS = std::nullopt);

/// The document `orvane scan --json` writes: program, inputs (with the window), every cell and
/// the summary.
Json ScanJson(const PlanArguments& plan, const DepartureWindow& window, const WindowScan& scan,
              const DateTime& planned, float maxAllowedMin);

/// Most passes a scan runs without --force, and with it. Every departure's results are held
/// until the scan is done (about 3 KB each): the bound keeps the work and the memory (some
/// 300 MB) within a planning machine's reach.
constexpr int64_t kMaxPassesWithoutForce = 100000;
constexpr int64_t kMaxPassesEvenWithForce = 1000000;

/// Refuses (said, exit status 2) work above the bounds: what ("the window") holds so many
/// departures and passes. kExitOk when it may run.
int CheckScanWork(const std::string& what, int64_t departures, int64_t passes, bool force);

/// The rows `orvane scan --csv` writes, with their header.
std::string ScanCsvText(const WindowScan& scan, float maxAllowedMin);

}  // namespace orvane::cli
