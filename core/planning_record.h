#pragma once
// The inputs of a plan written out for the flight file: the route with its legs, the almanac and
// how it was identified, the satellites left out, the outage windows with their sources, the
// limit and the band's speeds, and which program made the record and when.

#include <string>
#include <vector>

#include "core/plan_copy.h"

namespace orvane {

/// What the record cannot read from the plan: when, and by which program.
struct RecordSources {
    DateTime madeAt;  // UTC
    std::string programVersion;
};

/// The record's lines, top to bottom, for a fixed-pitch font: the inputs of computed (the plan
/// the results were calculated for). Where now is given and differs, the input now in use
/// follows the one of the results on a line marked "*", so that a record printed after a change
/// never passes the current inputs off as those of the results.
std::vector<std::string> PlanningRecordLines(const PlanCopy& computed, const RecordSources& sources,
                                             const PlanCopy* now = nullptr);

}  // namespace orvane
