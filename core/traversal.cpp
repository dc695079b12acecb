#include "core/traversal.h"

#include <limits>

#include "geometry/leg.h"
#include "geometry/receiver.h"
#include "integrity/availability.h"
#include "integrity/gps.h"

namespace orvane {

int32_t PointFirstAnswer(EngineState& state, PointCheck check, const GeoPosition& position,
                         float altitudeM, CalendarDate date, TimeOfDay time,
                         const ReceiverSettings& receiver) {
    if (check == PointCheck::Adsb)
        return AdsbQualityAtPoint(state, position, altitudeM, date, time, receiver).nic >=
                       kAdsbRequiredNic
                   ? 1
                   : 0;
    return FdeAvailableAt(state, position, altitudeM, date, time, receiver);
}

int32_t PointSecondAnswer(EngineState& state, PointCheck check) {
    if (check == PointCheck::Adsb)
        return state.diagnostics.nacp >= kAdsbRequiredNacp ? 1 : 0;
    return GpsAvailable(state);
}

int32_t EngineAvailability::FdeAt(const GeoPosition& position, float altitudeM, CalendarDate date,
                                  TimeOfDay time, const ReceiverSettings& receiver) {
    return PointFirstAnswer(m_state, m_check, position, altitudeM, date, time, receiver);
}

int32_t EngineAvailability::Gps() {
    return PointSecondAnswer(m_state, m_check);
}

int32_t AdvanceAlongLeg(int32_t k, float speedMps, const GeoPosition& legStart,
                        CalendarDate legStartDate, TimeOfDay legStartTime, float legLengthM,
                        float legCourseRad, GeoPosition* position, CalendarDate* date,
                        TimeOfDay* time) {
    if (k == 0) {
        *position = legStart;
        *date = legStartDate;
        *time = legStartTime;
        return legLengthM == 0.0f ? 1 : 0;
    }
    float distanceM = static_cast<float>(double(k) * speedMps * double(kSampleIntervalS));
    int32_t reached = 0;
    if (distanceM >= legLengthM) {
        distanceM = legLengthM;
        reached = 1;
    }
    *position = DestinationPoint(legStart, distanceM, legCourseRad);
    *date = legStartDate;
    *time = legStartTime;
    // From the float distance, so a point can fall a second short of k x 300 s.
    // Saturated: a speed so slow that the leg takes longer than the counter holds can never be
    // flown (the band's slowest pass is 20 kt), but must not overflow the conversion either.
    const double seconds = double(distanceM) / double(speedMps);
    const double limitS = double(std::numeric_limits<uint32_t>::max());
    AddSecondsToDateTime(date, time,
                         static_cast<uint32_t>(seconds >= 0.0 && seconds < limitS ? seconds
                                               : seconds >= limitS                ? limitS
                                                                                  : 0.0));
    return reached;
}

namespace {

int64_t OutageSeconds(const OutageSpan& span, bool zeroCountsFive) {
    int64_t seconds = SecondsOfDay(span.endTime) - SecondsOfDay(span.startTime);
    if (zeroCountsFive && seconds == 0) {
        seconds = 5;
    }
    return 86400 * int64_t(DayNumber(span.endDate) - DayNumber(span.startDate)) + seconds;
}

// Bookkeeping of one kind (FDE or GPS) along a pass.
struct OutageTracker {
    OutageSpan* maximum;
    OutageSink::Kind kind;
    OutageSink* sink;
    OutageSpan working{};
    bool open = false;

    void Start(const GeoPosition& p, CalendarDate date, TimeOfDay time) {
        working.startDate = date;
        working.startPos = p;
        working.startTime = time;
        open = true;
    }

    void Close(const GeoPosition& p, CalendarDate date, TimeOfDay time, float speedMps) {
        working.endDate = date;
        working.endPos = p;
        working.endTime = time;
        working.groundSpeedMps = speedMps;
        KeepLongestOutage(maximum, working);
        if (sink)
            sink->OnOutage(kind, working);
        open = false;
    }

    // A point inside a leg: an outage opens at the first failing point and closes at the
    // first passing one after it.
    void Sample(int32_t available, const GeoPosition& p, CalendarDate date, TimeOfDay time,
                float speedMps) {
        if (!available && !open) {
            Start(p, date, time);
        } else if (available && open) {
            Close(p, date, time, speedMps);
        }
    }

    // The arrival at the last waypoint closes whatever is open; a failure there with nothing
    // open is an outage of length zero.
    void Final(int32_t available, const GeoPosition& p, CalendarDate date, TimeOfDay time,
               float speedMps) {
        if (!available && !open) {
            Start(p, date, time);
        }
        if (open) {
            Close(p, date, time, speedMps);
        }
    }
};

}  // namespace

void KeepLongestOutage(OutageSpan* maximum, const OutageSpan& candidate) {
    if (maximum->groundSpeedMps == 0.0f ||
        OutageSeconds(candidate, true) > OutageSeconds(*maximum, false)) {
        *maximum = candidate;
    }
}

void TraverseRoute(AvailabilitySource& source, const GeoPosition* route, int32_t count,
                   TimeOfDay departureTime, CalendarDate departureDate, float altitudeM,
                   float speedMps, const ReceiverSettings& receiver, OutageSpan* fdeMaximum,
                   OutageSpan* gpsMaximum, PointObserver* observer, OutageSink* sink) {
    if (count < 2 || !(speedMps > 0.0f)) {
        return;  // nothing to fly, or never arriving
    }
    CalendarDate date = departureDate;
    TimeOfDay time = departureTime;
    GeoPosition legStart = route[0];
    OutageTracker fde{fdeMaximum, OutageSink::Fde, sink};
    OutageTracker gps{gpsMaximum, OutageSink::Gps, sink};

    auto test = [&](const GeoPosition& p, CalendarDate d, TimeOfDay t, int32_t* f, int32_t* g) {
        // FDE first: GPS is judged on the geometry the FDE test leaves behind.
        *f = source.FdeAt(p, altitudeM, d, t, receiver);
        *g = source.Gps();
        if (observer) {
            observer->OnPoint(PointSample{speedMps, d, t, p, *f, *g, source.Diagnostics()});
        }
    };

    for (int32_t j = 1; j < count; ++j) {
        const GeoPosition& legEnd = route[j];
        float lengthM, courseRad;
        ComputeLeg(legStart, legEnd, &lengthM, &courseRad);
        for (int32_t k = 0;; ++k) {
            GeoPosition p;
            CalendarDate pDate;
            TimeOfDay pTime;
            if (AdvanceAlongLeg(k, speedMps, legStart, date, time, lengthM, courseRad, &p, &pDate,
                                &pTime)) {
                // The arrival is tested as the next leg's first point, or as the final point.
                legStart = legEnd;
                date = pDate;
                time = pTime;
                break;
            }
            int32_t f, g;
            test(p, pDate, pTime, &f, &g);
            fde.Sample(f, p, pDate, pTime, speedMps);
            gps.Sample(g, p, pDate, pTime, speedMps);
        }
    }

    const GeoPosition& last = route[count - 1];
    int32_t f, g;
    test(last, date, time, &f, &g);
    fde.Final(f, last, date, time, speedMps);
    gps.Final(g, last, date, time, speedMps);
}

}  // namespace orvane
