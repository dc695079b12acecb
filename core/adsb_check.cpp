#include "core/adsb_check.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/pass_trace.h"

namespace orvane {
namespace {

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
    return int32_t(int64_t(DateTimeToSeconds(b.date, b.time)) -
                   int64_t(DateTimeToSeconds(a.date, a.time)));
}

}  // namespace

bool AdsbOutageExceeds(const AdsbOutage& outage, float allowedOutageMin) {
    if (!(allowedOutageMin > 0.0f))
        return true;
    return double(outage.durationS) > double(allowedOutageMin) * 60.0;
}

std::vector<AdsbOutage> AdsbOutagesOfPass(const std::vector<PointSample>& points,
                                          int32_t countedFrom, int32_t countedTo,
                                          float passSpeedKt) {
    std::vector<AdsbOutage> outages;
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
            const PointSample& closing = points[std::min(end + 1, points.size() - 1)];
            o.end = MakeDateTime(closing.date, closing.time);
            o.durationS = SecondsBetween(points[i], closing);
            o.startPosition = points[i].position;
            o.lowest = 11;
            for (size_t k = i; k <= end; ++k) {
                o.lowest = std::min(o.lowest, nic ? points[k].diagnostics.nic
                                                  : points[k].diagnostics.nacp);
                if (int32_t(k) >= countedFrom && int32_t(k) <= countedTo)
                    o.counted = true;
            }
            o.points = int32_t(end - i + 1);
            outages.push_back(o);
            i = end;
        }
    }
    std::stable_sort(outages.begin(), outages.end(), [](const AdsbOutage& a, const AdsbOutage& b) {
        return DateTimeToSeconds(DateOf(a.start), TimeOf(a.start)) <
               DateTimeToSeconds(DateOf(b.start), TimeOf(b.start));
    });
    return outages;
}

AdsbReport PredictAdsb(PredictionInputs inputs, const AdsbOptions& options, EngineState& engine) {
    inputs.check = PointCheck::Adsb;
    std::vector<std::vector<PointSample>> passes;
    PassRecorder recorder(&passes);
    RunHooks hooks;
    hooks.observer = &recorder;
    const PredictionResults results = Predict(inputs, engine, hooks);
    AdsbReport report;
    report.passes = results.passes;
    report.pointsTested = results.pointsTested;
    report.outagesRefused = results.outagesRefused;
    std::vector<RouteWaypoint> route(inputs.waypoints, inputs.waypoints + inputs.waypointCount);
    const int32_t last = inputs.waypointCount - 1;
    const int32_t fromIndex = options.fromWaypoint < 0 ? 0 : std::min(options.fromWaypoint, last);
    const int32_t toIndex = options.toWaypoint < 0 ? last : std::min(options.toWaypoint, last);
    for (const std::vector<PointSample>& points : passes) {
        // The part that needs ADS-B: from the point at one waypoint to the point at the other.
        int32_t countedFrom = 0, countedTo = int32_t(points.size()) - 1;
        // Every waypoint has a tested point of its own; should one be missing, the whole pass
        // counts, which can only make the verdict stricter.
        const std::vector<WaypointPassing> passings = WaypointPassings(points, route);
        if (passings.size() == route.size()) {
            countedFrom = passings[size_t(fromIndex)].sample;
            countedTo = passings[size_t(toIndex)].sample;
        }
        const float speedKt =
            static_cast<float>(double(points.front().speedMps) * double(kMpsToKnots));
        int32_t totals[2] = {0, 0};
        for (const AdsbOutage& o : AdsbOutagesOfPass(points, countedFrom, countedTo, speedKt)) {
            report.outages.push_back(o);
            if (!o.counted)
                continue;
            AdsbKindSummary& kind = o.nic ? report.nic : report.nacp;
            totals[o.nic ? 0 : 1] += o.durationS;
            kind.lowest = std::min(kind.lowest, o.lowest);
            if (kind.longest < 0 ||
                o.durationS > report.outages[size_t(kind.longest)].durationS)
                kind.longest = int32_t(report.outages.size()) - 1;
        }
        for (int k = 0; k < 2; ++k) {
            AdsbKindSummary& kind = k == 0 ? report.nic : report.nacp;
            if (totals[k] > kind.totalS) {
                kind.totalS = totals[k];
                kind.totalPassSpeedKt = speedKt;
            }
        }
    }
    report.go = report.pointsTested && !report.outagesRefused;
    for (const AdsbOutage& o : report.outages)
        if (o.counted && AdsbOutageExceeds(o, options.allowedOutageMin))
            report.go = false;
    return report;
}

}  // namespace orvane
