#pragma once
// Proposals of the notice a service publishes for a place where the integrity function is
// predicted to be missing, in the domestic NOTAM's layout: the place, NAV, what may not be
// available and for which phase, and the times (YYMMDDHHMM-YYMMDDHHMM, EST when the gap runs
// past the last check). A proposal is text for a NOTAM office to issue: it has no number.

#include <string>
#include <vector>

#include "core/planning.h"

namespace orvane {

/// "RAIM" for a receiver of detection only, "FDE" for one that also excludes; "NPA", "TERMINAL",
/// "ENR" or "OCEANIC" for the phase (the receiver's alert limit index 0 to 3).
std::string IntegrityNotamSubject(bool detectionOnly, int32_t alertIndex);

/// One line per gap: "!EXGAN EXGAN NAV GPS RAIM MAY NOT BE AVBL FOR NPA
/// 2612161225-2612161301". The place is written upper case, letters and digits only.
std::vector<std::string> IntegrityNotamLines(const std::string& place,
                                             const std::vector<UnavailableInterval>& gaps,
                                             bool detectionOnly, int32_t alertIndex);

}  // namespace orvane
