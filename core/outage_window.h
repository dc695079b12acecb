#pragma once
// A satellite outage as the user sees it: a PRN, a start, an end (or until further notice) and
// where the window came from.

#include <cstdint>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/satellite_outage.h"

namespace orvane {

struct OutageWindow {
    int32_t prn = 0;
    DateTime start;             // UTC, inclusive
    bool open = false;          // until further notice: end is not used
    DateTime end;               // UTC, exclusive
    bool endEstimated = false;  // the notice gave the end as an estimate
    std::string source;         // "typed", "NANU 2026123", "NOTAM A0067/26"
};

/// The windows in the form the prediction checks (seconds after 1989-12-31 UTC).
std::vector<SatelliteOutage> ToSatelliteOutages(const std::vector<OutageWindow>& windows);

/// Why a window cannot be used (PRN outside 1..32, a date that does not exist, an end that is
/// not after the start); empty when it can.
std::string CheckOutageWindow(const OutageWindow& window);

/// "PRN 14 from 2026-12-16T09:00:00Z to 2026-12-16T21:00:00Z (NANU 2026123)", with "until
/// further notice" or "(estimated)" where they apply.
std::string DescribeOutageWindow(const OutageWindow& window);

/// Same PRN, start, end and openness (the source may differ).
bool SameOutage(const OutageWindow& a, const OutageWindow& b);

/// The windows of the desktop application's plan, as the Satellite Outages dialog edits them.
extern std::vector<OutageWindow> g_outageWindows;

/// Sets g_outageWindows and, from them, g_satelliteOutages.
void SetOutageWindows(const std::vector<OutageWindow>& windows);

}  // namespace orvane
