#pragma once
// The inputs of a plan written out for the flight file: the route with its legs, the almanac and
// how it was identified, the satellites left out, the outage windows with their sources, the
// limit and the band's speeds, and which program made the record and when.

#include <string>
#include <vector>

#include "core/flight_data.h"

namespace orvane {

/// What the record cannot read from the flight data: the files, how old the almanac is, when.
struct RecordSources {
    std::string routeFile;
    std::string routeSha256;
    std::string almanacFile;
    std::string almanacSha256;
    double almanacAgeDays = 0.0;  // negative: its time of applicability is still ahead
    DateTime madeAt;              // UTC
    std::string programVersion;
};

/// The record's lines, top to bottom, for a fixed-pitch font. Reads the route, almanac,
/// satellite status and outage windows of the flight data.
std::vector<std::string> PlanningRecordLines(const FlightSetup& flight,
                                             const RecordSources& sources);

}  // namespace orvane
