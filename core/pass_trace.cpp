/*
 * Runs a single prediction pass with an observer attached that stores each point it is handed,
 * then derives the rest of the trace from the result. The stored points are matched to the route's
 * waypoints by distance, and the flags in the results pick out the plan windows that took effect.
 * The interference stays are worked out separately from the same inputs.
 */
#include "core/pass_trace.h"

#include <cmath>
#include <memory>

#include "core/prediction.h"

namespace orvane {
namespace {

constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;
constexpr double kEarthRadiusM = 6371000.0;
// A point nearer a waypoint than this is on it: the route's own points are metres apart at
// most (float degrees), the next tested point 300 s of flight away.
constexpr double kOnWaypointM = 100.0;

class Recorder : public PointObserver {
public:
    explicit Recorder(std::vector<PointSample>* out) : m_out(out) {}
    void OnPoint(const PointSample& s) override { m_out->push_back(s); }

private:
    std::vector<PointSample>* m_out;
};

// Great-circle distance by the haversine formula on a sphere; the waypoint is in degrees, the
// point in radians. The fmin keeps rounding from pushing h above 1, where asin would give NaN.
double DistanceM(const GeoPosition& p, const RouteWaypoint& w) {
    const double lat = double(w.latDeg) * kRadPerDeg, lon = double(w.lonDeg) * kRadPerDeg;
    const double dLat = std::sin((lat - p.latRad) / 2.0), dLon = std::sin((lon - p.lonRad) / 2.0);
    const double h = dLat * dLat + std::cos(lat) * std::cos(p.latRad) * dLon * dLon;
    return 2.0 * kEarthRadiusM * std::asin(std::sqrt(std::fmin(1.0, h)));
}

}  // namespace

std::vector<WaypointPassing> WaypointPassings(const std::vector<PointSample>& points,
                                              const std::vector<RouteWaypoint>& route) {
    std::vector<WaypointPassing> passings;
    // First sample the next waypoint may use. For a route A, B, A with samples 0, 5 and 9 on them,
    // it goes 0, 1, 6 and the second A gets 9, not 0. A waypoint without a match leaves it
    // unchanged, so later ones are still searched for.
    size_t from = 0;
    for (const RouteWaypoint& w : route) {
        for (size_t i = from; i < points.size(); ++i) {
            if (DistanceM(points[i].position, w) < kOnWaypointM) {
                passings.push_back(WaypointPassing{w.ident, int32_t(i)});
                from = i + 1;
                break;
            }
        }
    }
    return passings;
}

PassTrace TracePass(const PlanCopy& plan, const DateTime& departure, float speedKt,
                    PointCheck check) {
    PassTrace trace;
    trace.plan = plan.stamp;
    trace.departure = departure;
    trace.speedKt = speedKt;
    PredictionInputs inputs = plan.Inputs();
    inputs.departure = departure;
    // Points at this function's own parameter, so inputs must not be used after it returns.
    inputs.passSpeedsKt = &speedKt;
    inputs.passSpeedCount = 1;
    inputs.check = check;
    Recorder recorder(&trace.points);
    RunHooks hooks;
    hooks.observer = &recorder;
    auto engine = std::make_unique<EngineState>();
    const PredictionResults results = Predict(inputs, *engine, hooks);
    // The inputs' windows are the plan's, in the same order.
    for (size_t i = 0; i < plan.windows.size() && i < results.outageApplied.size(); ++i)
        if (results.outageApplied[i])
            trace.windowsApplied.push_back(plan.windows[i]);
    trace.waypoints = WaypointPassings(trace.points, plan.route);
    trace.stays = InterferenceStays(inputs);
    for (const InterferenceArea& a : plan.areas)
        trace.areaLabels.push_back(a.label);
    return trace;
}

}  // namespace orvane
