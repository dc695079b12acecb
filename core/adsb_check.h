#pragma once
// ADS-B Out along the route: the plan flown over the band with the ADS-B check at every tested
// point, the stretches where NIC falls below 7 or NACp below 8, and the verdict on the part of
// the route that needs ADS-B against the outage the operator allows.

#include <cstdint>
#include <vector>

#include "core/prediction.h"

namespace orvane {

struct AdsbOptions {
    int32_t fromWaypoint = -1;  // index into the route of the first waypoint needing ADS-B; -1: the first
    int32_t toWaypoint = -1;    // of the last; -1: the last
    float allowedOutageMin = 0.0f;  // 0: no outage allowed, any counted one is STOP
};

/// One stretch of one pass where NIC is below 7 (nic) or NACp below 8.
struct AdsbOutage {
    bool nic = true;
    float passSpeedKt = 0.0f;
    DateTime start;               // the first point below the bound
    DateTime end;                 // the next point that holds, or the last point tested
    int32_t durationS = 0;
    GeoPosition startPosition{};  // radians
    int32_t lowest = 0;           // the lowest NIC (or NACp) within it
    int32_t points = 0;           // tested points below the bound
    bool counted = false;         // a point of it lies on the part that needs ADS-B
};

/// The worst of one kind: the longest counted outage and the largest counted total of a pass.
struct AdsbKindSummary {
    int32_t longest = -1;      // index into AdsbReport::outages; -1: none counted
    int32_t totalS = 0;        // the largest total of counted outages over the passes
    float totalPassSpeedKt = 0.0f;
    int32_t lowest = 11;       // the lowest category at a counted point (11 when none)
};

struct AdsbReport {
    int32_t passes = 0;
    bool pointsTested = false;
    bool outagesRefused = false;  // more outage windows than a run takes: nothing tested
    std::vector<AdsbOutage> outages;  // every stretch, pass by pass, in time order
    AdsbKindSummary nic, nacp;
    bool go = false;  // points were tested and no counted outage exceeds the allowed one
};

/// True when the counted outage breaks the rule: any outage when none is allowed, else one
/// longer than allowed.
bool AdsbOutageExceeds(const AdsbOutage& outage, float allowedOutageMin);

/// The stretches of one pass's tested points (fde: NIC holds, gps: NACp holds), counted where
/// a point lies between the passings of the options' waypoints (indices into the points).
std::vector<AdsbOutage> AdsbOutagesOfPass(const std::vector<PointSample>& points,
                                          int32_t countedFrom, int32_t countedTo,
                                          float passSpeedKt);

/// Flies inputs (its check set to ADS-B) over its band and judges the ADS-B outages.
AdsbReport PredictAdsb(PredictionInputs inputs, const AdsbOptions& options, EngineState& engine);

/// The tested points of every pass of the band with the ADS-B check, pass by pass.
std::vector<std::vector<PointSample>> FlyAdsbPasses(PredictionInputs inputs, EngineState& engine);

/// The ADS-B outages of the passes flown, judged on the part that needs ADS-B. placedBy: the
/// passes whose points lie on the waypoints, index for index (the track's, for points moved
/// across it); the passes themselves when null.
AdsbReport JudgeAdsbPasses(const std::vector<std::vector<PointSample>>& passes,
                           const std::vector<RouteWaypoint>& route, const AdsbOptions& options,
                           bool pointsTested, bool outagesRefused,
                           const std::vector<std::vector<PointSample>>* placedBy = nullptr);

/// The position offsetM to the right of the course (to the left when negative), along the
/// WGS-84 geodesic at right angles to it.
GeoPosition OffsetAcrossTrack(const GeoPosition& position, double courseRad, double offsetM);

/// A pass's points moved offsetM across the track (the course at a point is the geodesic's to
/// the next point, at the last point the one from the point before), each asked again with the
/// run's almanac, exclusions and outage windows at its own time.
std::vector<PointSample> OffsetAdsbPass(const PredictionInputs& inputs,
                                        const std::vector<PointSample>& pass, double offsetM,
                                        EngineState& engine);

/// Offsets across the track (m) tested for a half-width (NM): 0, then each side evenly in
/// trunc(half-width) steps (at least one), nearest first, left before right: 7.5 NM gives 15.
std::vector<double> CrossTrackOffsetsM(double halfWidthNm);

struct AdsbDeviations {
    double crossTrackNm = 0.0;  // each side of the track; 0: the track alone
    int32_t timeSpreadMin = 0;  // departures within +- this, every minute
};

/// One departure and one offset: its own report.
struct AdsbCase {
    int32_t departureOffsetMin = 0;
    double crossTrackM = 0.0;
    AdsbReport report;
};

struct AdsbCoverage {
    std::vector<AdsbCase> cases;  // the planned departure on the track first
    int32_t worst = 0;            // the case with the longest counted outage (STOP first)
    int32_t stopCases = 0;
    int32_t departures = 1;
    std::vector<double> offsetsM;
    bool go = false;  // every case GO
};

/// The ADS-B check over the departures and offsets of the deviations, on `jobs` workers (0:
/// one per core); the same cases and reports whatever the number of workers.
AdsbCoverage PredictAdsbCovering(const PredictionInputs& inputs, const AdsbOptions& options,
                                 const AdsbDeviations& deviations, int32_t jobs);

}  // namespace orvane
