/*
 * Flies a planned route, records the ADS-B result at each tested point, and turns runs of failing
 * points into outages and a go or stop verdict. PassRecorder splits the observer's stream into
 * passes, AdsbOutagesOfPass cuts a pass into stretches, and JudgeAdsbPasses weighs those that
 * touch the required part of the route. PredictAdsb does this once for the plan;
 * PredictAdsbCovering repeats it over shifted departures and sideways offsets on worker threads,
 * moving the flown points rather than flying again. The engine passed in is mutable state reloaded
 * along the way, so each worker has its own.
 */
#include "core/adsb_check.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <GeographicLib/Geodesic.hpp>
#include <bitset>
#include <memory>

#include "core/parallel.h"
#include "core/pass_trace.h"
#include "core/windowed_availability.h"
#include "geometry/almanac_engine.h"
#include "integrity/adsb.h"

namespace orvane {
namespace {

// Writes into a vector it does not own, which must outlive it. A pass is created only when a point
// is about to go in, so back().front() is valid whenever the outer vector is not empty.
class PassRecorder : public PointObserver {
public:
    explicit PassRecorder(std::vector<std::vector<PointSample>>* passes) : m_passes(passes) {}
    void OnPoint(const PointSample& s) override {
        // The passes fly at speeds of their own: a new speed starts the next pass.
        if (m_passes->empty() || m_passes->back().front().speedMps != s.speedMps)
            m_passes->emplace_back();
        m_passes->back().push_back(s);
    }

private:
    std::vector<std::vector<PointSample>>* m_passes;
};

int32_t SecondsBetween(const PointSample& a, const PointSample& b) {
    // Both times are widened to a signed 64-bit value before subtracting, so a b earlier than a
    // gives a negative result instead of an unsigned wrap.
    return int32_t(int64_t(DateTimeToSeconds(b.date, b.time)) -
                   int64_t(DateTimeToSeconds(a.date, a.time)));
}

}  // namespace

bool AdsbOutageExceeds(const AdsbOutage& outage, float allowedOutageMin) {
    // Written as a negated test so that NaN, like zero and negative allowances, means that no
    // outage is allowed, not even one lasting 0 seconds.
    if (!(allowedOutageMin > 0.0f))
        return true;
    // Exactly the allowed length still passes: with 5 minutes allowed, 300 s is accepted and 301 s
    // is not.
    return double(outage.durationS) > double(allowedOutageMin) * 60.0;
}

std::vector<AdsbOutage> AdsbOutagesOfPass(const std::vector<PointSample>& points,
                                          int32_t countedFrom, int32_t countedTo,
                                          float passSpeedKt) {
    std::vector<AdsbOutage> outages;
    // NIC and NACp are scanned separately, so one point can belong to an outage of each kind.
    for (bool nic : {true, false}) {
        const auto holds = [nic](const PointSample& s) { return (nic ? s.fde : s.gps) != 0; };
        for (size_t i = 0; i < points.size(); ++i) {
            if (holds(points[i]))
                continue;
            size_t end = i;
            while (end + 1 < points.size() && !holds(points[end + 1]))
                ++end;
            AdsbOutage o;
            o.nic = nic;
            o.passSpeedKt = passSpeedKt;
            o.start = MakeDateTime(points[i].date, points[i].time);
            // An outage lasts until the next point that holds. With points a minute apart and only
            // the second failing, it runs from 60 s to 120 s. If the pass ends while still
            // failing, its last point closes the outage, so a lone failing last point lasts 0 s.
            const PointSample& closing = points[std::min(end + 1, points.size() - 1)];
            o.end = MakeDateTime(closing.date, closing.time);
            o.durationS = SecondsBetween(points[i], closing);
            o.startPosition = points[i].position;
            // 11 is the top of both category scales, so the minimum below can only lower it.
            o.lowest = 11;
            for (size_t k = i; k <= end; ++k) {
                o.lowest = std::min(o.lowest, nic ? points[k].diagnostics.nic
                                                  : points[k].diagnostics.nacp);
                // Both bounds are inclusive, and one point inside them counts the whole outage:
                // its duration is not trimmed to the counted part.
                if (int32_t(k) >= countedFrom && int32_t(k) <= countedTo)
                    o.counted = true;
            }
            o.points = int32_t(end - i + 1);
            outages.push_back(o);
            // The loop's own increment then moves to the point after the stretch, which holds or
            // is past the end.
            i = end;
        }
    }
    // NIC outages were pushed first and the sort is stable, so a NIC outage precedes a NACp outage
    // that starts at the same moment.
    std::stable_sort(outages.begin(), outages.end(), [](const AdsbOutage& a, const AdsbOutage& b) {
        return DateTimeToSeconds(DateOf(a.start), TimeOf(a.start)) <
               DateTimeToSeconds(DateOf(b.start), TimeOf(b.start));
    });
    return outages;
}

std::vector<std::vector<PointSample>> FlyAdsbPasses(PredictionInputs inputs, EngineState& engine) {
    // inputs is a copy, so the caller's own check setting is untouched.
    inputs.check = PointCheck::Adsb;
    std::vector<std::vector<PointSample>> passes;
    PassRecorder recorder(&passes);
    RunHooks hooks;
    hooks.observer = &recorder;
    Predict(inputs, engine, hooks);
    return passes;
}

AdsbReport JudgeAdsbPasses(const std::vector<std::vector<PointSample>>& passes,
                           const std::vector<RouteWaypoint>& route, const AdsbOptions& options,
                           bool pointsTested, bool outagesRefused,
                           const std::vector<std::vector<PointSample>>* placedBy) {
    AdsbReport report;
    report.passes = int32_t(passes.size());
    report.pointsTested = pointsTested;
    report.outagesRefused = outagesRefused;
    // With 5 waypoints last is 4, so a toWaypoint of 9 or -1 gives 4. An empty route makes last
    // -1, and the last >= 0 test below then keeps these indexes from being used.
    const int32_t last = int32_t(route.size()) - 1;
    const int32_t fromIndex = options.fromWaypoint < 0 ? 0 : std::min(options.fromWaypoint, last);
    const int32_t toIndex = options.toWaypoint < 0 ? last : std::min(options.toWaypoint, last);
    for (size_t p = 0; p < passes.size(); ++p) {
        const std::vector<PointSample>& points = passes[p];
        if (points.empty())
            continue;
        // The part that needs ADS-B: from the point at one waypoint to the point at the other.
        // Every waypoint has a tested point of its own; should one be missing, the whole pass
        // counts, which can only make the verdict stricter.
        int32_t countedFrom = 0, countedTo = int32_t(points.size()) - 1;
        // The sample numbers found here index into points even when they come from placedBy, so
        // both passes must hold the same points in the same order.
        const std::vector<WaypointPassing> passings = WaypointPassings(
            placedBy && p < placedBy->size() ? (*placedBy)[p] : points, route);
        if (passings.size() == route.size() && last >= 0) {
            countedFrom = passings[size_t(fromIndex)].sample;
            countedTo = passings[size_t(toIndex)].sample;
        }
        const float speedKt =
            static_cast<float>(double(points.front().speedMps) * double(kMpsToKnots));
        // Counted seconds of this pass alone, NIC at 0 and NACp at 1. They start again for each
        // pass because the report keeps the largest single pass, not a sum over the band.
        int32_t totals[2] = {0, 0};
        for (const AdsbOutage& o : AdsbOutagesOfPass(points, countedFrom, countedTo, speedKt)) {
            // Stored before the counted test, so the report also lists outages outside the
            // required part. It also makes size() - 1 the index of this outage below.
            report.outages.push_back(o);
            if (!o.counted)
                continue;
            AdsbKindSummary& kind = o.nic ? report.nic : report.nacp;
            totals[o.nic ? 0 : 1] += o.durationS;
            kind.lowest = std::min(kind.lowest, o.lowest);
            // Ties keep the earlier outage. The longest is held as an index because the vector may
            // reallocate as it grows.
            if (kind.longest < 0 || o.durationS > report.outages[size_t(kind.longest)].durationS)
                kind.longest = int32_t(report.outages.size()) - 1;
        }
        for (int k = 0; k < 2; ++k) {
            AdsbKindSummary& kind = k == 0 ? report.nic : report.nacp;
            // A pass whose counted outages add up to 0 s leaves totalS and totalPassSpeedKt at
            // zero.
            if (totals[k] > kind.totalS) {
                kind.totalS = totals[k];
                kind.totalPassSpeedKt = speedKt;
            }
        }
    }
    // Without tested points, or with too many outage windows, the verdict is stop even if no
    // outage was found. The loop can only take go away.
    report.go = report.pointsTested && !report.outagesRefused;
    for (const AdsbOutage& o : report.outages)
        if (o.counted && AdsbOutageExceeds(o, options.allowedOutageMin))
            report.go = false;
    return report;
}

AdsbReport PredictAdsb(PredictionInputs inputs, const AdsbOptions& options, EngineState& engine) {
    const bool refused = inputs.outageCount > kMaxOutageWindows;
    const std::vector<std::vector<PointSample>> passes = FlyAdsbPasses(inputs, engine);
    // The max keeps a negative waypointCount from forming a reversed range; it gives an empty
    // route, which counts as untested.
    const std::vector<RouteWaypoint> route(inputs.waypoints,
                                           inputs.waypoints + std::max(inputs.waypointCount, 0));
    return JudgeAdsbPasses(passes, route, options, !passes.empty() && route.size() >= 2, refused);
}

// Azimuths run clockwise from north. On a course of 90 degrees, an offset of 1000 m goes out on
// 180, to the south, and -1000 m on 0, to the north; the distance itself is passed as a positive
// number.
GeoPosition OffsetAcrossTrack(const GeoPosition& position, double courseRad, double offsetM) {
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    double latDeg = 0.0, lonDeg = 0.0;
    earth.Direct(position.latRad * kDegreesPerRadian, position.lonRad * kDegreesPerRadian,
                 courseRad * kDegreesPerRadian + (offsetM >= 0.0 ? 90.0 : -90.0),
                 std::fabs(offsetM), latDeg, lonDeg);
    return GeoPosition{latDeg / kDegreesPerRadian, lonDeg / kDegreesPerRadian};
}

// Returns as many points as it was given, in the same order, with date, time and speed kept;
// JudgeAdsbPasses relies on this when placedBy is the track. The engine is reloaded, so what it
// held before is lost.
std::vector<PointSample> OffsetAdsbPass(const PredictionInputs& inputs,
                                        const std::vector<PointSample>& pass, double offsetM,
                                        EngineState& engine) {
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    // The engine as the run loads it: left-out satellites deselected, then the windows.
    AlmanacEntry table[33];
    RunAlmanacTable(inputs, table);
    SetEngineWeek(engine, inputs.gpsWeek);
    LoadHealthyEntries(engine, table);
    std::bitset<kMaxOutageWindows> applied;
    const bool refused = inputs.outageCount > kMaxOutageWindows;
    const uint32_t departureS =
        pass.empty() ? 0u : DateTimeToSeconds(pass.front().date, pass.front().time);
    // No windows are applied when there are too many, when the pointer is null or when the count
    // is negative. In the first case the refused flag still makes the verdict stop.
    WindowedAvailability answers(engine, table, inputs.outages,
                                 refused || !inputs.outages ? 0 : std::max(inputs.outageCount, 0),
                                 departureS, &applied, PointCheck::Adsb);
    std::vector<PointSample> moved = pass;
    for (size_t i = 0; i < pass.size(); ++i) {
        // The course comes from the unmoved pass, so one point's shift never bends the next. In a
        // pass of 10 points, index 3 uses points 3 and 4, while index 9 uses points 8 and 9 and
        // takes the azimuth at the far end.
        const GeoPosition& from = pass[i + 1 < pass.size() ? i : i - 1].position;
        const GeoPosition& to = pass[i + 1 < pass.size() ? i + 1 : i].position;
        double azimuth1 = 0.0, azimuth2 = 0.0;
        earth.Inverse(from.latRad * kDegreesPerRadian, from.lonRad * kDegreesPerRadian,
                      to.latRad * kDegreesPerRadian, to.lonRad * kDegreesPerRadian, azimuth1,
                      azimuth2);
        // At the last point the course is the one the pass arrives on.
        const double courseDeg = i + 1 < pass.size() ? azimuth1 : azimuth2;
        PointSample& s = moved[i];
        s.position = OffsetAcrossTrack(pass[i].position, courseDeg / kDegreesPerRadian, offsetM);
        // FdeAt must come first: Gps() and Diagnostics() take no position or time and are read for
        // the point just asked.
        s.fde = answers.FdeAt(s.position, inputs.altitudeM, s.date, s.time, inputs.receiver);
        s.gps = answers.Gps();
        s.diagnostics = answers.Diagnostics();
    }
    return moved;
}

std::vector<double> CrossTrackOffsetsM(double halfWidthNm) {
    std::vector<double> offsets = {0.0};
    // Also catches NaN, leaving only the track itself.
    if (!(halfWidthNm > 0.0))
        return offsets;
    // 7.5 NM gives 7 steps of about 1984 m, the outermost at the full 13890 m. 0.4 NM truncates to
    // 0 and is raised to one step, at 740.8 m.
    const int32_t steps = std::max(1, int32_t(halfWidthNm));
    for (int32_t k = 1; k <= steps; ++k) {
        const double offsetM = halfWidthNm * kMetresPerNm * double(k) / double(steps);
        offsets.push_back(-offsetM);
        offsets.push_back(offsetM);
    }
    return offsets;
}

namespace {

// The longest counted outage of a report, of either kind; -1 when none counts.
int32_t LongestCountedS(const AdsbReport& report) {
    int32_t longest = -1;
    for (const AdsbKindSummary* kind : {&report.nic, &report.nacp})
        if (kind->longest >= 0)
            longest = std::max(longest, report.outages[size_t(kind->longest)].durationS);
    return longest;
}

}  // namespace

AdsbCoverage PredictAdsbCovering(const PredictionInputs& inputs, const AdsbOptions& options,
                                 const AdsbDeviations& deviations, int32_t jobs) {
    AdsbCoverage coverage;
    coverage.offsetsM = CrossTrackOffsetsM(deviations.crossTrackNm);
    const int32_t spread = std::max(deviations.timeSpreadMin, 0);
    // Ordered 0, -1, 1, -2, 2 and so on. As the offsets also start at 0, case 0 is the planned
    // departure on the track.
    std::vector<int32_t> departures = {0};
    for (int32_t k = 1; k <= spread; ++k) {
        departures.push_back(-k);
        departures.push_back(k);
    }
    coverage.departures = int32_t(departures.size());
    const std::vector<RouteWaypoint> route(inputs.waypoints,
                                           inputs.waypoints + std::max(inputs.waypointCount, 0));
    const bool refused = inputs.outageCount > kMaxOutageWindows;
    const size_t offsets = coverage.offsetsM.size();
    // Sized before the workers start, so each writes only its own block and nothing reallocates;
    // the order in which they finish does not matter. With 15 offsets, departure item 1 (-1
    // minute) and offset 2 land in case 17.
    coverage.cases.resize(departures.size() * offsets);
    // One item a departure: its passes are flown once and moved to every offset.
    ParallelFor<EngineState>(
        int64_t(departures.size()), WorkerCount(jobs),
        [] { return std::make_unique<EngineState>(); },
        [&](int64_t item, EngineState& engine) {
            // Each item changes the departure on its own copy, since inputs is shared by all the
            // workers.
            PredictionInputs run = inputs;
            run.departure = AddSeconds(inputs.departure, int64_t(departures[size_t(item)]) * 60);
            const std::vector<std::vector<PointSample>> passes = FlyAdsbPasses(run, engine);
            for (size_t o = 0; o < offsets; ++o) {
                AdsbCase& c = coverage.cases[size_t(item) * offsets + o];
                c.departureOffsetMin = departures[size_t(item)];
                c.crossTrackM = coverage.offsetsM[o];
                // Offset 0 is the track as flown, so its points are judged without asking the
                // engine again.
                if (o == 0) {
                    c.report = JudgeAdsbPasses(passes, route, options,
                                               !passes.empty() && route.size() >= 2, refused);
                    continue;
                }
                std::vector<std::vector<PointSample>> moved;
                for (const std::vector<PointSample>& pass : passes)
                    moved.push_back(OffsetAdsbPass(run, pass, c.crossTrackM, engine));
                // The waypoints are on the track, not on the offset points: the part that
                // needs ADS-B is placed by the track's own points, index for index.
                c.report = JudgeAdsbPasses(moved, route, options,
                                           !passes.empty() && route.size() >= 2, refused, &passes);
            }
        });
    coverage.go = true;
    // Below the -1 that LongestCountedS gives when nothing counts, so the first case is taken even
    // if it has no outage.
    int32_t worstS = -2;
    bool worstStop = false;
    for (size_t i = 0; i < coverage.cases.size(); ++i) {
        const AdsbReport& r = coverage.cases[i].report;
        if (!r.go)
            ++coverage.stopCases;
        coverage.go = coverage.go && r.go;
        const int32_t longest = LongestCountedS(r);
        const bool stop = !r.go;
        // Any stop outranks any go: a stop with a 0 s outage beats a go with 600 s. Within the
        // same verdict the longer outage wins, and a tie keeps the earlier case.
        if ((stop && !worstStop) || (stop == worstStop && longest > worstS)) {
            coverage.worst = int32_t(i);
            worstS = longest;
            worstStop = stop;
        }
    }
    return coverage;
}

}  // namespace orvane
