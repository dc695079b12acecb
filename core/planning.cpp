/*
 * Runs the prediction many times with one input varied (departure, place and time, or a satellite
 * left out) and condenses the runs into verdicts, stretches and gaps. The parallel runs share one
 * pattern: results are sized first, each worker uses its own engine, and each item writes only its
 * own slot, so order does not depend on scheduling. Arrival checks build on the rest: one run
 * gives each pass's arrival time, then every place is sampled around that time and the samples are
 * folded into gaps. Inputs hold pointers to the caller's almanac and route, which must stay
 * unchanged until a call returns.
 */
#include "core/planning.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/parallel.h"
#include "core/sharing_engine.h"
#include "geometry/leg.h"

namespace orvane {

// Works in whole seconds so that steps cross midnight and month ends without calendar arithmetic.
// With a step of 300, 10:00 to 10:12 gives 10:00, 10:05 and 10:10: the end is included only when a
// step lands on it.
std::vector<DateTime> WindowDepartures(const DepartureWindow& window) {
    std::vector<DateTime> departures;
    // A step of zero would never end the loop below, and a negative one would become a huge
    // unsigned value.
    if (window.stepS <= 0 || !window.from.IsValid() || !window.to.IsValid()) {
        return departures;
    }
    const uint32_t from = DateTimeToSeconds(DateOf(window.from), TimeOf(window.from));
    const uint32_t to = DateTimeToSeconds(DateOf(window.to), TimeOf(window.to));
    if (to < from) {
        return departures;
    }
    // The counter is 64 bits wide because a 32-bit one could wrap past its maximum near the top of
    // the range and never exceed the end.
    for (uint64_t t = from; t <= to; t += uint64_t(window.stepS)) {
        CalendarDate date;
        TimeOfDay time;
        SecondsToDateTime(uint32_t(t), &date, &time);
        departures.push_back(MakeDateTime(date, time));
    }
    return departures;
}

// Keeps the list ascending and free of a duplicate of the planned departure. A planned departure
// outside the window is also added, at the front or the back, but an empty window stays empty.
std::vector<DateTime> ScanDepartures(const DepartureWindow& window, const DateTime& planned) {
    std::vector<DateTime> departures = WindowDepartures(window);
    if (!planned.IsValid() || departures.empty())
        return departures;
    const uint32_t plannedS = DateTimeToSeconds(DateOf(planned), TimeOf(planned));
    auto at = departures.begin();
    while (at != departures.end() && DateTimeToSeconds(DateOf(*at), TimeOf(*at)) < plannedS)
        ++at;
    // The search stopped at the first departure not before the planned one, so only that element
    // can equal it. Inserting there keeps the time order that the summary relies on.
    if (at == departures.end() || !(*at == planned))
        departures.insert(at, planned);
    return departures;
}

// One pass over departures in ascending order. Indexes refer to the departures list, and -1
// remains where nothing qualified.
WindowSummary SummariseWindow(const std::vector<DateTime>& departures,
                              const std::vector<PredictionResults>& runs, const DateTime& planned,
                              IntegrityFunction function, int32_t stepS) {
    WindowSummary summary;
    const uint32_t plannedS = DateTimeToSeconds(DateOf(planned), TimeOf(planned));
    // Taking the shorter length keeps both lists in range if they differ.
    const size_t n = std::min(departures.size(), runs.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t t = DateTimeToSeconds(DateOf(departures[i]), TimeOf(departures[i]));
        const bool go = IsAvailable(runs[i], function);
        // The index test keeps the first match; without it each later departure would overwrite
        // it.
        if (t >= plannedS && summary.plannedIndex < 0) {
            summary.plannedIndex = int32_t(i);
            summary.plannedGo = go;
        }
        if (go && t >= plannedS && summary.earliestGoAtOrAfter < 0) {
            summary.earliestGoAtOrAfter = int32_t(i);
        }
        // Has no "not yet set" test on purpose: each later GO overwrites the earlier one, which
        // leaves the last before the planned departure.
        if (go && t < plannedS) {
            summary.latestGoBefore = int32_t(i);
        }
        if (go) {
            // With a step of 300 and GO at 10:00, 10:02 and 10:05, the gaps are 120 s and 180 s,
            // so three separate stretches result. With a step of 0 the same runs form one stretch
            // from 10:00 to 10:05.
            const bool extends =
                i > 0 && IsAvailable(runs[i - 1], function) && !summary.goStretches.empty() &&
                (stepS <= 0 || SecondsBetween(departures[i - 1], departures[i]) == stepS);
            if (extends) {
                summary.goStretches.back().last = departures[i];
            } else {
                summary.goStretches.push_back(GoStretch{departures[i], departures[i]});
            }
        }
    }
    return summary;
}

WindowScan ScanDepartureWindow(const PredictionInputs& inputs, const DepartureWindow& window,
                               const DateTime& planned, int32_t jobs,
                               const std::atomic<bool>* cancel, std::atomic<int64_t>* done) {
    WindowScan scan;
    scan.stepS = window.stepS;
    scan.departures = ScanDepartures(window, planned);
    // Sized before the workers start, so that each can assign its own element without a lock and
    // no reallocation moves the others.
    scan.runs.resize(scan.departures.size());
    ParallelFor<SharingEngine>(
        int64_t(scan.departures.size()), WorkerCount(jobs), MakeSharingEngine,
        [&](int64_t item, SharingEngine& worker) {
            // Each item gets its own copy because the departure is changed; the data its pointers
            // refer to is shared by all workers.
            PredictionInputs run = inputs;
            run.departure = scan.departures[size_t(item)];
            RunHooks hooks;
            hooks.cancel = cancel;
            scan.runs[size_t(item)] = Predict(run, worker.engine, hooks);
        },
        cancel, done);
    // The flag alone is not enough: a run may itself report that it was cancelled, so both sources
    // are combined.
    scan.cancelled = cancel && cancel->load();
    for (const PredictionResults& r : scan.runs) {
        scan.cancelled = scan.cancelled || r.cancelled;
    }
    scan.summary = SummariseWindow(scan.departures, scan.runs, planned, IntegrityFunction::Fde,
                                   window.stepS);
    // Must follow the assignment of the summary, which would reset it. The lists differ in length
    // exactly when the planned departure had to be inserted.
    scan.summary.plannedOnGrid = WindowDepartures(window).size() == scan.departures.size();
    return scan;
}

// Results keep the order of the entries. No overall cancelled flag is returned, so a caller that
// passes cancel has to look at it, or at the results, before using them.
std::vector<PredictionResults> PredictMany(const std::vector<PredictionInputs>& runs, int32_t jobs,
                                           const std::atomic<bool>* cancel,
                                           std::atomic<int64_t>* done) {
    std::vector<PredictionResults> results(runs.size());
    ParallelFor<SharingEngine>(
        int64_t(runs.size()), WorkerCount(jobs), MakeSharingEngine,
        [&](int64_t item, SharingEngine& worker) {
            RunHooks hooks;
            hooks.cancel = cancel;
            results[size_t(item)] = Predict(runs[size_t(item)], worker.engine, hooks);
        },
        cancel, done);
    return results;
}

// For 10:00:00 to 10:02:30 with a step of 60 the times are 10:00:00, 10:01:00, 10:02:00 and then
// 10:02:30, so the last interval may be shorter than the step. Equal ends give one time; reversed
// ends or a step that is not positive give none.
std::vector<DateTime> PlaceTimes(const DateTime& from, const DateTime& to, int32_t stepS) {
    std::vector<DateTime> times;
    const int64_t spanS = SecondsBetween(from, to);
    if (spanS < 0 || stepS <= 0)
        return times;
    const uint32_t fromS = DateTimeToSeconds(DateOf(from), TimeOf(from));
    for (int64_t offset = 0; offset <= spanS; offset += stepS) {
        CalendarDate d;
        TimeOfDay t;
        SecondsToDateTime(uint32_t(int64_t(fromS) + offset), &d, &t);
        times.push_back(MakeDateTime(d, t));
    }
    // The list cannot be empty here: the span is not negative, so the loop ran at least for offset
    // 0.
    if (!(times.back() == to))
        times.push_back(to);
    return times;
}

namespace {

// Keeps what the run's one tested point gave.
class SampleKeeper : public PointObserver {
public:
    // Every point overwrites the previous one, so the keeper suits only a run with a single tested
    // point. If no point is reported, the defaults stand and the place counts as unavailable.
    explicit SampleKeeper(PointCheck check) : m_check(check) {}
    void OnPoint(const PointSample& sample) override {
        // The ADS-B check holds where both categories do: NIC 7 and NACp 8.
        available = sample.fde != 0 && (m_check != PointCheck::Adsb || sample.gps != 0);
        satellitesUsed = sample.diagnostics.satellitesUsed;
        protectionLevelM = sample.diagnostics.worstProtectionLevelM;
        nic = sample.diagnostics.nic;
        nacp = sample.diagnostics.nacp;
    }
    PointCheck m_check;
    int32_t nic = 0, nacp = 0;
    bool available = false;
    int32_t satellitesUsed = 0;
    float protectionLevelM = 0.0f;
};

}  // namespace

// Turns the route prediction into a point check, so a place is judged by the same code as a point
// en route. Samples come back in the order of the times, one for each.
std::vector<PlaceSample> CheckPlace(const PredictionInputs& inputs, double latDeg, double lonDeg,
                                    const std::vector<DateTime>& times, int32_t jobs) {
    // A route of the place twice: a leg of no length, so that its one tested point is the
    // place at the departure.
    RouteWaypoint place[2] = {};
    // Both waypoints must be identical; any difference would give the leg a length and could add
    // tested points. The array is shared by the workers and outlives them, since the parallel call
    // returns before it goes out of scope.
    for (RouteWaypoint& w : place) {
        w.latDeg = static_cast<float>(latDeg);
        w.lonDeg = static_cast<float>(lonDeg);
    }
    static const float kOneSpeedKt = 100.0f;
    std::vector<PlaceSample> samples(times.size());
    ParallelFor<SharingEngine>(
        int64_t(times.size()), WorkerCount(jobs), MakeSharingEngine,
        [&](int64_t item, SharingEngine& worker) {
            PredictionInputs run = inputs;
            run.waypoints = place;
            run.waypointCount = 2;
            run.departure = times[size_t(item)];
            // A single speed means a single pass, and so one sample; a whole band would report the
            // same place once per speed.
            run.passSpeedsKt = &kOneSpeedKt;
            run.passSpeedCount = 1;
            // Local to the item, so that workers never write to the same observer.
            SampleKeeper keeper(inputs.check);
            RunHooks hooks;
            hooks.observer = &keeper;
            Predict(run, worker.engine, hooks);
            PlaceSample& s = samples[size_t(item)];
            s.nic = keeper.nic;
            s.nacp = keeper.nacp;
            s.at = times[size_t(item)];
            s.available = keeper.available;
            s.satellitesUsed = keeper.satellitesUsed;
            s.protectionLevelM = keeper.protectionLevelM;
        },
        nullptr, nullptr);
    return samples;
}

// Samples must be in time order. Available at 10:00, unavailable at 10:01 and 10:02, available at
// 10:03 gives one interval from 10:01 to 10:03, that is 2 minutes.
std::vector<UnavailableInterval> UnavailableIntervals(const std::vector<PlaceSample>& samples) {
    std::vector<UnavailableInterval> intervals;
    bool open = false;
    for (const PlaceSample& s : samples) {
        if (!s.available) {
            if (!open) {
                // The satellite count starts from this sample, because the field's default of 0
                // would win every minimum below.
                intervals.push_back(UnavailableInterval{s.at, s.at, false, s.satellitesUsed});
                open = true;
            }
            intervals.back().fewestSatellites =
                std::min(intervals.back().fewestSatellites, s.satellitesUsed);
            intervals.back().lowestNic = std::min(intervals.back().lowestNic, s.nic);
            intervals.back().lowestNacp = std::min(intervals.back().lowestNacp, s.nacp);
            // Moves the end along with each unavailable sample, so that it is right if the samples
            // run out before the function returns.
            intervals.back().end = s.at;
        } else if (open) {
            intervals.back().end = s.at;
            open = false;
        }
    }
    // If only the last sample is unavailable, start equals end and the length is 0 minutes, so
    // test for an interval's presence and not for its length.
    if (open)
        intervals.back().toLastSample = true;
    return intervals;
}

namespace {

// A change of speed marks the start of the next pass, which relies on points arriving pass by
// pass. Within a pass the time is overwritten until the last point's remains.
class ArrivalKeeper : public PointObserver {
public:
    void OnPoint(const PointSample& sample) override {
        if (arrivals.empty() || arrivals.back().first != sample.speedMps)
            arrivals.push_back({sample.speedMps, MakeDateTime(sample.date, sample.time)});
        else
            arrivals.back().second = MakeDateTime(sample.date, sample.time);
    }
    std::vector<std::pair<float, DateTime>> arrivals;  // pass speed (m/s), last point's time
};

}  // namespace

// Pairs passes with arrivals by index and takes the speed from the results, since the observer
// sees it in m/s. The loop stops at the shorter list, so a pass without a reported point gets no
// arrival.
std::vector<std::pair<float, DateTime>> PassArrivals(const PredictionInputs& inputs) {
    auto engine = std::make_unique<EngineState>();
    ArrivalKeeper keeper;
    RunHooks hooks;
    hooks.observer = &keeper;
    const PredictionResults results = Predict(inputs, *engine, hooks);
    std::vector<std::pair<float, DateTime>> arrivals;
    for (int32_t p = 0; p < results.passes && size_t(p) < keeper.arrivals.size(); ++p)
        arrivals.push_back({results.pass[p].speedKt, keeper.arrivals[size_t(p)].second});
    return arrivals;
}

// Only the alert limit and the detection mode change; everything else is carried over from the
// copy.
ReceiverSettings ApproachReceiver(const ReceiverSettings& enRoute) {
    ReceiverSettings approach = enRoute;
    approach.alertIndex = 0;
    approach.detectionOnly = true;
    return approach;
}

// One knot is 1852 m per 3600 s. At 120 kt that is about 61.73 m/s, so 60 NM (111120 m) takes 1800
// s.
int32_t DiversionSeconds(const ArrivalPlace& from, const ArrivalPlace& to, float speedKt) {
    // Written as a negation so that NaN is caught too; it would pass a test for "less than or
    // equal to zero".
    if (!(speedKt > 0.0f))
        return 0;
    float lengthM = 0.0f, courseRad = 0.0f;
    ComputeLeg(GeoPosition{from.latDeg / kDegreesPerRadian, from.lonDeg / kDegreesPerRadian},
               GeoPosition{to.latDeg / kDegreesPerRadian, to.lonDeg / kDegreesPerRadian},
               &lengthM, &courseRad);
    return int32_t(std::lround(double(lengthM) / (double(speedKt) * 1852.0 / 3600.0)));
}

// A field at 1000 ft gives 304.8 + 457.2 = 762 m. NaN has to be replaced before the sum, or it
// would carry through to the altitude.
float PlaceAltitudeM(double elevationFt) {
    const double fieldM = std::isnan(elevationFt) ? 0.0 : elevationFt * kMetresPerFoot;
    return float(fieldM + double(kApproachAltitudeM));
}

// The en-route run, with the original receiver, only supplies the arrival times; the places are
// then checked with the approach receiver. Passes and places are taken one after another, and the
// workers share out the times of one place.
ArrivalCheck CheckArrivals(const PredictionInputs& inputs, const std::vector<ArrivalPlace>& places,
                           int32_t windowMin, int32_t jobs) {
    ArrivalCheck check;
    check.receiver = ApproachReceiver(inputs.receiver);
    check.windowMin = windowMin;
    check.places = places;
    PredictionInputs atPlace = inputs;
    atPlace.receiver = check.receiver;
    check.available = true;
    for (const auto& [speedKt, arrival] : PassArrivals(inputs)) {
        ArrivalPass pass;
        pass.speedKt = speedKt;
        pass.arrival = arrival;
        pass.available = true;
        const int64_t windowS = int64_t(windowMin) * 60;
        for (const ArrivalPlace& place : places) {
            // The delay belongs to the place and is the same for every pass, although the passes
            // arrive at different times.
            const uint32_t arrivalS =
                DateTimeToSeconds(DateOf(arrival), TimeOf(arrival)) + uint32_t(place.delayS);
            CalendarDate d;
            TimeOfDay t;
            // Computed in signed 64 bits and held at 0, because an unsigned subtraction would wrap
            // to a far later time.
            SecondsToDateTime(uint32_t(std::max<int64_t>(0, int64_t(arrivalS) - windowS)), &d,
                              &t);
            const DateTime from = MakeDateTime(d, t);
            SecondsToDateTime(uint32_t(int64_t(arrivalS) + windowS), &d, &t);
            const DateTime to = MakeDateTime(d, t);
            atPlace.altitudeM = PlaceAltitudeM(place.elevationFt);
            // Sampled each minute, a window of 15 gives 31 times, from 15 minutes before to 15
            // after. An empty list is stored for a place without gaps, so that gaps and places
            // keep the same indexes.
            pass.gaps.push_back(UnavailableIntervals(CheckPlace(
                atPlace, place.latDeg, place.lonDeg, PlaceTimes(from, to, 60), jobs)));
            pass.available = pass.available && pass.gaps.back().empty();
        }
        check.available = check.available && pass.available;
        check.passes.push_back(std::move(pass));
    }
    // The verdict started as true, so without this a run that yields no pass would count as
    // available.
    check.available = check.available && !check.passes.empty();
    return check;
}

// The almanac is indexed by PRN from 1, while the exclusion mask uses bit prn - 1: PRN 5 is bit 4.
// Without an almanac the list is empty.
std::vector<int32_t> SatellitesUsed(const PredictionInputs& inputs) {
    std::vector<int32_t> prns;
    for (int32_t prn = 1; prn <= 32 && inputs.almanac; ++prn) {
        if (inputs.almanac[prn].health == 0 && !((inputs.excludedPrns >> (prn - 1)) & 1u)) {
            prns.push_back(prn);
        }
    }
    return prns;
}

const char* DescribeNotUsedReason(NotUsedReason reason) {
    switch (reason) {
        case NotUsedReason::Unhealthy:
            return "unhealthy in the almanac";
        case NotUsedReason::LeftOut:
            return "left out for the whole run";
        case NotUsedReason::NeverUsed:
            return "never in the measurement set (below the mask or under an outage window)";
    }
    // Reached only for a value outside the enumeration; the switch has no default, which lets a
    // compiler warn when a new reason is not handled.
    return "";
}

// The outer loop fixes the order of the groups whatever the order of the input. Reasons that no
// satellite has produce no group, and a new reason must be added to this list to appear.
std::vector<NotUsedGroup> GroupNotUsed(const std::vector<SatelliteNotUsed>& notUsed) {
    std::vector<NotUsedGroup> groups;
    for (NotUsedReason reason :
         {NotUsedReason::Unhealthy, NotUsedReason::LeftOut, NotUsedReason::NeverUsed}) {
        NotUsedGroup group{reason, {}};
        for (const SatelliteNotUsed& n : notUsed)
            if (n.reason == reason)
                group.prns.push_back(n.prn);
        std::sort(group.prns.begin(), group.prns.end());
        if (!group.prns.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

// The baseline has to finish first, because its mask of used satellites decides which loss runs
// are made.
RobustnessReport AssessSingleSatelliteLoss(const PredictionInputs& inputs, int32_t jobs,
                                           const std::atomic<bool>* cancel,
                                           std::atomic<int64_t>* done) {
    RobustnessReport report;
    {
        auto engine = std::make_unique<EngineState>();
        RunHooks hooks;
        hooks.cancel = cancel;
        report.baseline = Predict(inputs, *engine, hooks);
        // The baseline counts as one step, so a complete assessment adds the number of used
        // satellites plus one.
        if (done)
            done->fetch_add(1, std::memory_order_relaxed);
    }
    // Only a satellite the baseline used can change it by its loss.
    std::vector<int32_t> used;
    for (int32_t prn : SatellitesUsed(inputs)) {
        if ((report.baseline.satellitesUsedMask >> (prn - 1)) & 1u)
            used.push_back(prn);
    }
    // Goes through the PRNs in ascending order, which keeps the list sorted. PRNs without a record
    // are skipped, as are those that get a loss run.
    for (int32_t prn = 1; prn <= 32 && inputs.almanac; ++prn) {
        const AlmanacEntry& e = inputs.almanac[prn];
        const bool excluded = (inputs.excludedPrns >> (prn - 1)) & 1u;
        if (e.health == kHealthNoRecord || std::find(used.begin(), used.end(), prn) != used.end())
            continue;
        // The order of the tests matters: a de-selected entry also has a non-zero health and would
        // otherwise be called unhealthy. An excluded satellite is reported as left out even if it
        // is unhealthy as well.
        const NotUsedReason reason = excluded || e.health == kHealthDeselected
                                         ? NotUsedReason::LeftOut
                                     : e.health != 0 ? NotUsedReason::Unhealthy
                                                     : NotUsedReason::NeverUsed;
        report.notUsed.push_back(SatelliteNotUsed{prn, reason});
    }
    std::vector<PredictionResults> runs(used.size());
    ParallelFor<SharingEngine>(
        int64_t(runs.size()), WorkerCount(jobs), MakeSharingEngine,
        [&](int64_t item, SharingEngine& worker) {
            PredictionInputs run = inputs;
            // Adds to the exclusions already in force instead of replacing them. PRNs of 1 to 32
            // give shifts of 0 to 31, which fit the 32-bit mask.
            run.excludedPrns |= 1u << (used[size_t(item)] - 1);
            RunHooks hooks;
            hooks.cancel = cancel;
            runs[size_t(item)] = Predict(run, worker.engine, hooks);
        },
        cancel, done);
    report.cancelled = (cancel && cancel->load()) || report.baseline.cancelled;
    const bool baselineGo = IsGo(report.baseline);
    for (size_t i = 0; i < used.size(); ++i) {
        report.cancelled = report.cancelled || runs[i].cancelled;
        // A loss is marked only when the baseline was GO; if that was already STOP, no satellite
        // can be said to have caused it.
        report.losses.push_back(SatelliteLoss{used[i], runs[i], baselineGo && !IsGo(runs[i])});
    }
    return report;
}

// Finds the owner by matching the run's overall longest outage against each pass's own.
int32_t LongestFdeOutagePass(const PredictionResults& run, float plannedSpeedKt) {
    if (run.fde.durationMin > 0.0f) {
        for (int32_t p = 0; p < run.passes; ++p) {
            const OutageRecord& own = run.pass[p].fde;
            // Duration alone could match several passes, so start and position are compared too;
            // the first match is returned.
            if (own.durationMin == run.fde.durationMin && own.start == run.fde.start &&
                own.latDeg == run.fde.latDeg && own.lonDeg == run.fde.lonDeg)
                return p;
        }
    }
    // Also used when no pass matched. The strict comparison keeps the earlier pass on a tie: with
    // 95 and 105 kt around a planned 100, the one with the lower index wins. A run without passes
    // gives 0 as well, so check the number of passes before using the index.
    int32_t nearest = 0;
    for (int32_t p = 1; p < run.passes; ++p) {
        if (std::fabs(double(run.pass[p].speedKt) - double(plannedSpeedKt)) <
            std::fabs(double(run.pass[nearest].speedKt) - double(plannedSpeedKt)))
            nearest = p;
    }
    return nearest;
}

}  // namespace orvane
