#pragma once
// One pass of the prediction: the route flown at one ground speed, sampled every 300 s of
// flight, with the FDE and GPS outages opened and closed from the engine's answers.

#include <cstdint>

#include "base/calendar.h"
#include "core/flight_data.h"
#include "geometry/engine_state.h"
#include "integrity/fde.h"

namespace orvane {

constexpr float kSampleIntervalS = 300.0f;

/// What a run asks at each point: FDE (or FD) and GPS, or the ADS-B position quality of a
/// source that assumes SA (NIC 7 or better in place of FDE, NACp 8 or better in place of GPS).
enum class PointCheck { Integrity, Adsb };

/// The point's first answer by the check: FDE (FD) availability, or NIC 7 or better. Leaves the
/// measurement set in state for PointSecondAnswer.
int32_t PointFirstAnswer(EngineState& state, PointCheck check, const GeoPosition& position,
                         float altitudeM, CalendarDate date, TimeOfDay time,
                         const ReceiverSettings& receiver);
/// The point's second answer: GPS availability, or NACp 8 or better.
int32_t PointSecondAnswer(EngineState& state, PointCheck check);

/// Answers the two questions at a route point. The real engine implements it; tests can
/// script the answers.
class AvailabilitySource {
public:
    virtual ~AvailabilitySource() = default;
    /// Nonzero when FDE is available at the point. Always asked first at a point.
    virtual int32_t FdeAt(const GeoPosition& position, float altitudeM, CalendarDate date,
                          TimeOfDay time, const ReceiverSettings& receiver) = 0;
    /// Nonzero when GPS is available at the point last given to FdeAt.
    virtual int32_t Gps() = 0;
    /// Why the last point passed or failed (satellites used, protection level, HDOP^2).
    virtual PointDiagnostics Diagnostics() const { return PointDiagnostics{0, 0.0f, 0.0f}; }
};

/// The integrity engine as an availability source.
class EngineAvailability : public AvailabilitySource {
public:
    explicit EngineAvailability(EngineState& state, PointCheck check = PointCheck::Integrity)
        : m_state(state), m_check(check) {}
    int32_t FdeAt(const GeoPosition& position, float altitudeM, CalendarDate date, TimeOfDay time,
                  const ReceiverSettings& receiver) override;
    int32_t Gps() override;
    PointDiagnostics Diagnostics() const override { return m_state.diagnostics; }

private:
    EngineState& m_state;
    PointCheck m_check;
};

/// One tested point, for traces.
struct PointSample {
    float speedMps;
    CalendarDate date;
    TimeOfDay time;
    GeoPosition position;
    int32_t fde;
    int32_t gps;
    PointDiagnostics diagnostics;
};

class PointObserver {
public:
    virtual ~PointObserver() = default;
    virtual void OnPoint(const PointSample& sample) = 0;
};

/// Sees every outage of a pass as it closes.
class OutageSink {
public:
    enum Kind { Fde = 0, Gps = 1 };
    virtual ~OutageSink() = default;
    virtual void OnOutage(Kind kind, const OutageSpan& span) = 0;
};

/// Point k (from 0) of a leg flown at speedMps from its start: k x 300 s of flight along the
/// course, clamped to the leg's end. Returns 1 when the leg's end has been reached (for k = 0,
/// when the leg length is exactly 0). The time advances by trunc(distance / speed) seconds.
int32_t AdvanceAlongLeg(int32_t k, float speedMps, const GeoPosition& legStart,
                        CalendarDate legStartDate, TimeOfDay legStartTime, float legLengthM,
                        float legCourseRad, GeoPosition* position, CalendarDate* date,
                        TimeOfDay* time);

/// Replaces maximum by candidate when maximum is empty (groundSpeedMps exactly 0) or the
/// candidate is longer. A candidate whose seconds-of-day difference is exactly 0 counts 5 s
/// more, so a zero-length outage displaces only an empty or zero-length maximum. Ties keep
/// the maximum.
void KeepLongestOutage(OutageSpan* maximum, const OutageSpan& candidate);

/// Flies the route once at speedMps from the departure, testing every 300 s of flight within
/// each leg and the arrival at the last waypoint, and offers every outage to the two maxima
/// (and to the sink, when given). Fewer than 2 waypoints, or a speed that is not above 0:
/// nothing happens.
void TraverseRoute(AvailabilitySource& source, const GeoPosition* route, int32_t count,
                   TimeOfDay departureTime, CalendarDate departureDate, float altitudeM,
                   float speedMps, const ReceiverSettings& receiver, OutageSpan* fdeMaximum,
                   OutageSpan* gpsMaximum, PointObserver* observer = nullptr,
                   OutageSink* sink = nullptr);

}  // namespace orvane
