/*
 * Flies a route once per pass speed and reduces each pass to its longest outages and smallest
 * protection margin, then the passes to one verdict. Predict does the work on the inputs and
 * engine state it is given: it picks a source of answers, has TraverseRoute fill the pass's spans,
 * merges in the stays inside interference areas where those count, and keeps the longest.
 * RunPrediction wraps it for the global flight data, where progress reaching 100 tells readers
 * that the results are complete.
 */
#include "core/prediction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/windowed_availability.h"
#include "geometry/almanac_engine.h"
#include "integrity/availability.h"
#include "integrity/fde.h"
#include "integrity/gps.h"

namespace orvane {
namespace {

// The starting value for a search for the longest outage. Start and end are equal, so it measures
// 0 minutes, and its zero ground speed is the mark Predict reads as "no outage found".
OutageSpan EmptySpan() {
    OutageSpan span{};
    span.startDate = span.endDate = CalendarDate{1, 1, 1900};
    span.startTime = span.endTime = TimeOfDay{0, 0, 0};
    span.startPos = span.endPos = GeoPosition{0.0, 0.0};
    span.groundSpeedMps = 0.0f;
    return span;
}

}  // namespace

// The first speed is clamped before passes are counted. For P = 110 the lower end, 10, is raised
// to 20 while the top stays at 210, so the band runs 20 to 200 in 10 passes, not 11. Infinities
// are turned away along with NaN.
SpeedBand SpeedBandFor(float plannedSpeedKt) {
    SpeedBand band{kLowestFirstSpeedKt, 0};
    if (!std::isfinite(plannedSpeedKt)) {
        return band;
    }
    if (double(plannedSpeedKt) - kSpeedBandHalfWidthKt > kLowestFirstSpeedKt) {
        band.firstSpeedKt = static_cast<float>(double(plannedSpeedKt) - kSpeedBandHalfWidthKt);
    }
    const double topKt = double(plannedSpeedKt) + kSpeedBandHalfWidthKt + kPassSpeedToleranceKt;
    // The count so far doubles as the index of the next pass to try. The cap also ends the loop
    // for a speed so large that a float no longer resolves the 20 kt steps.
    while (band.expectedPasses < kMaxPasses &&
           double(PassSpeedKt(band, band.expectedPasses)) <= topKt) {
        ++band.expectedPasses;
    }
    return band;
}

// Each speed is formed from the first one and rounded once, so errors do not build up from pass to
// pass. Predict, InterferenceStays and the planning record call this for the band's speeds, which
// keeps them identical.
float PassSpeedKt(const SpeedBand& band, int32_t pass) {
    return static_cast<float>(double(band.firstSpeedKt) + double(kSpeedStepKt) * pass);
}

// Position and start are those of the outage's beginning; the end serves only for the duration.
OutageRecord MakeOutageRecord(const OutageSpan& maximum, float maxAllowedMin) {
    OutageRecord record{};
    record.latDeg = static_cast<float>(maximum.startPos.latRad * kDegreesPerRadian);
    record.lonDeg = static_cast<float>(maximum.startPos.lonRad * kDegreesPerRadian);
    record.start = MakeDateTime(maximum.startDate, maximum.startTime);
    record.groundSpeedKt = static_cast<float>(double(maximum.groundSpeedMps) * kMpsToKnots);
    // Whole minutes of the whole length in seconds: truncating the time-of-day difference on
    // its own would add a minute to an outage that crosses midnight.
    const int64_t seconds =
        86400 * int64_t(DayNumber(maximum.endDate) - DayNumber(maximum.startDate)) +
        (SecondsOfDay(maximum.endTime) - SecondsOfDay(maximum.startTime));
    // Two roundings in opposite directions: seconds are cut to whole minutes, then minutes raised
    // to a multiple of 5. 59 s gives 0, 60 s gives 5, 359 s still gives 5, and 360 s gives 10.
    int64_t minutes = seconds / 60;
    const int64_t remainder = minutes % 5;
    if (remainder != 0) {
        minutes += 5 - remainder;
    }
    record.durationMin = static_cast<float>(minutes);
    // The verdict compares the rounded duration, so an outage of 6 minutes counts as 10 and fails
    // a limit of 7. Equal to the limit passes.
    record.available = record.durationMin <= maxAllowedMin ? 1 : 0;
    return record;
}

namespace {

// Follows the smallest protection margin of a pass and passes every point on.
class MarginTracker : public PointObserver {
public:
    MarginTracker(float alertLimitM, float speedKt, PointObserver* next)
        : m_alertLimitM(alertLimitM), m_speedKt(speedKt), m_next(next) {}

    // A level that is not finite sets no margin, yet the point still adds its satellites and is
    // passed on. The strict comparison keeps the earliest of equal margins. A level beyond the
    // limit gives a negative margin, which counts as smaller: limit 1000 and level 1200 give -200.
    void OnPoint(const PointSample& s) override {
        const float level = s.diagnostics.worstProtectionLevelM;
        if (std::isfinite(level)) {
            const float margin = static_cast<float>(double(m_alertLimitM) - double(level));
            if (!m_margin.formed || margin < m_margin.marginM) {
                m_margin.formed = true;
                m_margin.marginM = margin;
                m_margin.protectionLevelM = level;
                m_margin.position = s.position;
                m_margin.when = MakeDateTime(s.date, s.time);
                m_margin.satellitesUsed = s.diagnostics.satellitesUsed;
                m_margin.passSpeedKt = m_speedKt;
            }
        }
        m_usedSlots |= s.diagnostics.usedSlots;
        if (m_next) {
            m_next->OnPoint(s);
        }
    }
    const ProtectionMargin& margin() const { return m_margin; }
    uint32_t usedSlots() const { return m_usedSlots; }

private:
    uint32_t m_usedSlots = 0;
    float m_alertLimitM;
    float m_speedKt;
    // Not owned, and may be null; it has to outlive the tracker, which Predict creates anew for
    // each pass.
    PointObserver* m_next;
    ProtectionMargin m_margin;
};

// Every outage of a pass, for merging with the stays inside interference areas.
class OutageCollector : public OutageSink {
public:
    void OnOutage(Kind kind, const OutageSpan& span) override { m_spans[kind].push_back(span); }
    void Clear() {
        m_spans[Fde].clear();
        m_spans[Gps].clear();
    }
    const std::vector<OutageSpan>& spans(Kind kind) const { return m_spans[kind]; }

private:
    // Indexed directly by Kind, so Fde and Gps have to stay the values 0 and 1.
    std::vector<OutageSpan> m_spans[2];
};

// Puts a stay into the form of an engine outage, degrees turned to radians, so the two can be
// sorted and joined together. The speed matters beyond display: a span with speed 0 would be taken
// by Predict for no outage.
OutageSpan SpanOfCrossing(const AreaCrossing& c, float speedMps) {
    OutageSpan span{};
    span.startDate = DateOf(c.enter);
    span.startTime = TimeOf(c.enter);
    span.startPos = GeoPosition{c.enterLatDeg / kDegreesPerRadian, c.enterLonDeg / kDegreesPerRadian};
    span.endDate = DateOf(c.leave);
    span.endTime = TimeOf(c.leave);
    span.endPos = GeoPosition{c.leaveLatDeg / kDegreesPerRadian, c.leaveLonDeg / kDegreesPerRadian};
    span.groundSpeedMps = speedMps;
    return span;
}

// The longest outage of a pass once every second inside an area counts as one: the engine's
// outages and the stays joined where they meet or overlap, the longest kept as the pass keeps
// its own (in time order, ties to the earlier).
OutageSpan LongestWithStays(const std::vector<OutageSpan>& outages,
                            const std::vector<AreaCrossing>& stays, float speedMps) {
    std::vector<OutageSpan> spans = outages;
    for (const AreaCrossing& c : stays)
        spans.push_back(SpanOfCrossing(c, speedMps));
    // Times are compared as absolute seconds from date and time together, so spans that cross
    // midnight sort and join correctly.
    auto startS = [](const OutageSpan& s) { return DateTimeToSeconds(s.startDate, s.startTime); };
    auto endS = [](const OutageSpan& s) { return DateTimeToSeconds(s.endDate, s.endTime); };
    // The order is needed twice: joining looks only at the spans that follow, and ties for the
    // longest go to the earlier. Stable sorting leaves an engine outage ahead of a stay that
    // starts in the same second.
    std::stable_sort(spans.begin(), spans.end(),
                     [&](const OutageSpan& a, const OutageSpan& b) { return startS(a) < startS(b); });
    OutageSpan longest = EmptySpan();
    for (size_t i = 0; i < spans.size();) {
        OutageSpan joined = spans[i];
        size_t j = i + 1;
        // Compares with the end of the joined span as it grows, so chains are followed. Spans
        // 100-200, 200-260 and 250-255 become 100-260: touching is enough, and a span lying inside
        // does not shorten the end. One starting at 300 begins a new group.
        for (; j < spans.size() && startS(spans[j]) <= endS(joined); ++j) {
            if (endS(spans[j]) > endS(joined)) {
                joined.endDate = spans[j].endDate;
                joined.endTime = spans[j].endTime;
                joined.endPos = spans[j].endPos;
            }
        }
        KeepLongestOutage(&longest, joined);
        // Continues at the first span not absorbed; j is at least i + 1, so the loop moves on.
        i = j;
    }
    return longest;
}

// The run's longest stay: a longer one replaces it, a tie keeps the earlier pass's.
}  // namespace

void RunAlmanacTable(const PredictionInputs& inputs, AlmanacEntry (&table)[33]) {
    for (int prn = 0; prn <= 32; ++prn) {
        table[prn] = inputs.almanac ? inputs.almanac[prn] : AlmanacEntry{};
        // PRN 0 has to be tested before the shift, which would otherwise be by -1 and undefined.
        // The mark goes into the run's own copy, so the caller's almanac keeps its health values.
        if (!inputs.almanac || prn == 0 || (inputs.excludedPrns >> (prn - 1)) & 1u)
            table[prn].health = kHealthDeselected;
    }
}

// Setup comes first, then one loop turn per pass, then the verdicts. A pass takes its speed,
// traverses the route, merges stays if they count, and offers its longest outages and margin to
// the run's. Refused windows, an empty band or a short route end without a tested point, and then
// no record is left available.
PredictionResults Predict(const PredictionInputs& inputs, EngineState& engine,
                          const RunHooks& hooks) {
    PredictionResults results;
    OutageSpan fdeMaximum = EmptySpan();
    OutageSpan gpsMaximum = EmptySpan();

    const int32_t count = inputs.waypoints == nullptr             ? 0
                          : inputs.waypointCount < 0              ? 0
                          : inputs.waypointCount > kRouteCapacity ? kRouteCapacity
                                                                  : inputs.waypointCount;
    GeoPosition route[kRouteCapacity];
    for (int32_t i = 0; i < count; ++i) {
        // Divides by the float constant on the way in, while results go out through the double
        // one. Swapping it would shift every route position slightly.
        route[i].latRad = double(inputs.waypoints[i].latDeg) / double(kDegreesPerRadianF);
        route[i].lonRad = double(inputs.waypoints[i].lonDeg) / double(kDegreesPerRadianF);
    }
    const CalendarDate departureDate = DateOf(inputs.departure);
    const TimeOfDay departureTime = TimeOf(inputs.departure);

    // The passes: the planned speed's band, or the list given.
    const SpeedBand band = SpeedBandFor(inputs.plannedSpeedKt);
    // A list that is given but has a count of 0 means no passes; it does not fall back to the
    // band.
    const bool listed = inputs.passSpeedsKt != nullptr;
    const int32_t passCount =
        listed ? std::clamp(inputs.passSpeedCount, 0, kMaxPasses) : band.expectedPasses;

    AlmanacEntry table[33];
    RunAlmanacTable(inputs, table);
    SetEngineWeek(engine, inputs.gpsWeek);
    LoadHealthyEntries(engine, table);
    EngineAvailability engineAnswers(engine, inputs.check);
    // Dropping windows would make the run optimistic: too many, and nothing is tested.
    results.outagesRefused = inputs.outageCount > kMaxOutageWindows;
    const int32_t outageCount =
        results.outagesRefused || !inputs.outages ? 0 : std::max(inputs.outageCount, 0);
    WindowedAvailability windowed(engine, table, inputs.outages, outageCount,
                                  DateTimeToSeconds(departureDate, departureTime),
                                  &results.outageApplied, inputs.check);
    // A source from the hooks comes first and then replaces the outage windows too. Without one,
    // the windowed source is used if there are windows, otherwise the plain engine.
    AvailabilitySource* answersFrom = &engineAnswers;
    if (hooks.source) {
        answersFrom = hooks.source;
    } else if (inputs.outages && outageCount > 0) {
        answersFrom = &windowed;
    }
    AvailabilitySource& answers = *answersFrom;
    const int32_t alertIndex = inputs.receiver.alertIndex;
    // An index outside the table's 0 to 3 falls back to the oceanic limit. This limit serves the
    // margin alone; TraverseRoute gets the receiver settings unchanged.
    const float alertLimitM = alertIndex >= 0 && alertIndex <= 3
                                  ? AlertLimitTable[alertIndex]
                                  : AlertLimitTable[kOceanicAlertIndex];
    const int32_t areaCount =
        inputs.areas ? std::clamp(inputs.areaCount, 0, int32_t(kMaxInterferenceAreas)) : 0;
    OutageCollector collected;
    // Single outages are collected only when stays count as outages; otherwise the pass maxima are
    // all that is needed.
    OutageSink* sink = areaCount > 0 && inputs.interferenceCounts ? &collected : nullptr;

    for (int32_t pass = 0; pass < (results.outagesRefused ? 0 : passCount); ++pass) {
        // Cancelling takes effect between passes. The passes already flown stay in the results, so
        // the maxima then cover only part of the band and the cancelled flag has to be read with
        // them.
        if (hooks.cancel && hooks.cancel->load(std::memory_order_relaxed)) {
            results.cancelled = true;
            break;
        }
        if (hooks.progressPercent) {
            // Pass 3 of 11 stores 27, and the last one 90. This loop does not reach 100, which
            // RunPrediction stores once the results are written. Relaxed ordering is enough
            // because no data is published with these values.
            hooks.progressPercent->store(
                static_cast<int32_t>(double(pass) / double(passCount) * 100.0),
                std::memory_order_relaxed);
        }
        const float speedKt = listed ? inputs.passSpeedsKt[pass] : PassSpeedKt(band, pass);
        const float speedMps = static_cast<float>(double(speedKt) * double(kKnotsToMps));
        // Each pass keeps its own longest outages; offered in turn to the run's, they leave the
        // run's maxima as offering every outage to them would (ties keep the earlier).
        OutageSpan passFde = EmptySpan();
        OutageSpan passGps = EmptySpan();
        MarginTracker margin(alertLimitM, speedKt, hooks.observer);
        // Without this, outages of the previous pass would be merged with the stays of this one.
        collected.Clear();
        TraverseRoute(answers, route, count, departureTime, departureDate, inputs.altitudeM,
                      speedMps, inputs.receiver, &passFde, &passGps, &margin, sink);
        if (areaCount > 0 && count >= 2) {
            const std::vector<AreaCrossing> stays =
                CrossAreas(inputs.waypoints, count, inputs.departure, speedKt,
                           inputs.cruiseLevelFt, inputs.areas, areaCount);
            for (const AreaCrossing& stay : stays)
                NoteStay(&results.interference, stay);
            // The maximum from the traversal is not enough here: with outages of 10 and 6 minutes,
            // a stay of 8 minutes that directly follows the shorter one makes 14, the new longest.
            // So all outages of the pass are joined again, for both kinds.
            if (sink && !stays.empty()) {
                passFde = LongestWithStays(collected.spans(OutageSink::Fde), stays, speedMps);
                passGps = LongestWithStays(collected.spans(OutageSink::Gps), stays, speedMps);
            }
        }
        if (passFde.groundSpeedMps != 0.0f) {
            KeepLongestOutage(&fdeMaximum, passFde);
        }
        if (passGps.groundSpeedMps != 0.0f) {
            KeepLongestOutage(&gpsMaximum, passGps);
        }
        PassResult& r = results.pass[pass];
        r.speedKt = speedKt;
        r.fde = MakeOutageRecord(passFde, inputs.maxAllowedOutageMin);
        r.gps = MakeOutageRecord(passGps, inputs.maxAllowedOutageMin);
        r.margin = margin.margin();
        results.satellitesUsedMask |= margin.usedSlots();
        if (r.margin.formed &&
            (!results.margin.formed || r.margin.marginM < results.margin.marginM)) {
            results.margin = r.margin;
        }
        // Set at the end of the pass, so a cancelled run counts only finished ones.
        results.passes = pass + 1;
    }
    // Every pass over a route of two or more waypoints tests at least its arrival point.
    results.pointsTested = results.passes > 0 && count >= 2;
    results.fde = MakeOutageRecord(fdeMaximum, inputs.maxAllowedOutageMin);
    results.gps = MakeOutageRecord(gpsMaximum, inputs.maxAllowedOutageMin);
    // An empty span measures 0 minutes and would pass any limit from 0 up, so the verdicts are
    // withdrawn for the run and for each pass slot.
    if (!results.pointsTested) {
        // Nothing was checked, so nothing can be declared available.
        results.fde.available = 0;
        results.gps.available = 0;
        for (PassResult& r : results.pass) {
            r.fde.available = 0;
            r.gps.available = 0;
        }
    }
    // Uses the rounded FDE duration: a limit of 15 and an outage of 10 leave 5, and an outage
    // beyond the limit gives a negative value. With nothing tested it equals the whole limit, so
    // read it together with pointsTested.
    results.headroomMin =
        static_cast<float>(double(inputs.maxAllowedOutageMin) - double(results.fde.durationMin));
    return results;
}

// Waypoints, almanac, outages and areas are passed as pointers into the globals, not copied, so
// those must not be changed or resized while a run uses them. Members not set here keep their
// defaults, among them the null speed list that selects the band.
PredictionInputs InputsFromFlightData() {
    PredictionInputs inputs;
    inputs.waypoints = g_waypoints;
    inputs.waypointCount = g_waypointCount;
    inputs.almanac = g_almanac;
    inputs.departure = g_flight.departure;
    inputs.plannedSpeedKt = g_flight.groundSpeedKt;
    inputs.maxAllowedOutageMin = g_flight.maxAllowedOutageMin;
    inputs.gpsWeek = g_gpsWeek;
    inputs.outages = g_satelliteOutages.data();
    inputs.outageCount = int32_t(g_satelliteOutages.size());
    inputs.receiver = SettingsOf(g_receiver);
    inputs.areas = g_interferenceAreas.data();
    inputs.areaCount = int32_t(g_interferenceAreas.size());
    inputs.cruiseLevelFt = g_flight.cruiseLevelFt;
    inputs.interferenceCounts = g_flight.interferenceCounts;
    return inputs;
}

std::vector<AreaCrossing> InterferenceStays(const PredictionInputs& inputs) {
    std::vector<AreaCrossing> stays;
    const int32_t areaCount =
        inputs.areas ? std::clamp(inputs.areaCount, 0, int32_t(kMaxInterferenceAreas)) : 0;
    if (areaCount == 0 || !inputs.waypoints)
        return stays;
    // Chooses the passes by the same rule as Predict. The two have to change together, or a report
    // would list stays for speeds that were not flown.
    const SpeedBand band = SpeedBandFor(inputs.plannedSpeedKt);
    const bool listed = inputs.passSpeedsKt != nullptr;
    const int32_t passCount =
        listed ? std::clamp(inputs.passSpeedCount, 0, kMaxPasses) : band.expectedPasses;
    for (int32_t pass = 0; pass < passCount; ++pass) {
        const float speedKt = listed ? inputs.passSpeedsKt[pass] : PassSpeedKt(band, pass);
        const std::vector<AreaCrossing> own =
            CrossAreas(inputs.waypoints, std::clamp(inputs.waypointCount, 0, kRouteCapacity),
                       inputs.departure, speedKt, inputs.cruiseLevelFt, inputs.areas, areaCount);
        stays.insert(stays.end(), own.begin(), own.end());
    }
    return stays;
}

void RunPrediction(PredictionRun& run, AvailabilitySource* source, PointObserver* observer) {
    RunHooks hooks;
    hooks.source = source;
    hooks.observer = observer;
    hooks.progressPercent = &g_flight.progressPercent;
    // Read once, before the run. The basis stored with the results below comes from these inputs,
    // so it states the departure, speed and limit that were used.
    const PredictionInputs inputs = InputsFromFlightData();
    run.results = Predict(inputs, run.engine, hooks);
    run.passes = run.results.passes;
    run.pointsTested = run.results.pointsTested;
    g_flight.fde = run.results.fde;
    g_flight.gps = run.results.gps;
    g_flight.results =
        ResultsBasis{true, inputs.departure, inputs.plannedSpeedKt, inputs.maxAllowedOutageMin, {}};
    g_flight.outagesApplied = run.results.outageApplied;
    g_flight.interference = run.results.interference;
    g_flight.interferenceAreas = g_interferenceAreas;
    // Last: the results are complete for whoever sees 100 (acquire).
    g_flight.progressPercent.store(100, std::memory_order_release);
}

unsigned PredictionThreadProc(void* /*unused*/) {
    // Static because the engine state is large for a thread's stack. All calls share it, so a
    // second thread must not enter before the first has finished.
    static PredictionRun run;
    RunPrediction(run);
    return 0;
}

}  // namespace orvane
