#pragma once
// A sky of synthetic satellites placed where a test wants them, seen from one receiver: the
// fixture of the integrity tests.

#include <cmath>

#include "geometry/almanac_engine.h"
#include "geometry/receiver.h"
#include "integrity/fde.h"

namespace orvane {

constexpr double kDeg = M_PI / 180.0;
constexpr int32_t kOceanic = 3;
constexpr float kCruiseAltitudeM = 7315.0f;
constexpr int32_t kWeek = 500;

// A sky of synthetic satellites seen from one receiver at GPS time 0 of the engine week. Each
// satellite rides a polar circular orbit with toa 0, so at t = 0 it sits at argument of
// latitude M0 over node longitude Omega0: placed exactly where the test wants it.
class Sky {
public:
    explicit Sky(GeoPosition receiver = GeoPosition{0.0, 0.0}) : m_receiver(receiver) {
        SetEngineWeek(m_state, kWeek);
        ClearEngineAlmanac(m_state);
        m_frame = LocalFrameAt(receiver);
        ReceiverPosition(m_frame, m_rx);
    }

    /// Adds a satellite in slot slotId at the azimuth and elevation (deg) seen from the receiver.
    void Add(int slotId, double azimuthDeg, double elevationDeg) {
        const double az = azimuthDeg * kDeg, el = elevationDeg * kDeg;
        double d[3];
        for (int i = 0; i < 3; ++i) {
            d[i] = std::cos(el) * std::sin(az) * m_frame.rows[0][i] +
                   std::cos(el) * std::cos(az) * m_frame.rows[1][i] +
                   std::sin(el) * m_frame.rows[2][i];
        }
        const double radius = double(5153.6f) * double(5153.6f);
        double rd = 0.0, rr = 0.0;
        for (int i = 0; i < 3; ++i) {
            rd += double(m_rx[i]) * d[i];
            rr += double(m_rx[i]) * m_rx[i];
        }
        const double rho = -rd + std::sqrt(rd * rd - rr + radius * radius);
        double sat[3];
        for (int i = 0; i < 3; ++i)
            sat[i] = m_rx[i] + rho * d[i];
        AddAt(slotId, std::asin(sat[2] / radius), std::atan2(sat[1], sat[0]));
    }

    /// Adds a satellite in a polar orbit at argument of latitude uRad over node lonRad.
    void AddAt(int slotId, double uRad, double nodeRad, float inclination = float(M_PI / 2)) {
        AlmanacEntry e{};
        e.week = kWeek;
        e.sqrtA = 5153.6f;
        e.inclination = inclination;
        e.meanAnomaly = float(uRad);
        e.rightAscension = float(nodeRad);
        LoadAlmanacSlot(m_state, static_cast<uint8_t>(slotId), e);
    }

    int32_t Fde(float altitudeM = kCruiseAltitudeM, double t = 0.0) {
        return FdeAvailable(m_state, &t, m_frame, m_rx, &altitudeM, kOceanic);
    }

    int32_t Check(const ReceiverSettings& settings, float altitudeM = kCruiseAltitudeM) {
        const double t = 0.0;
        return FdeAvailable(m_state, &t, m_frame, m_rx, &altitudeM, settings);
    }

    EngineState& state() { return m_state; }
    float Column(int row, int column) const {
        return m_state.GeometryMatrix[row * kGeometryColumns + column];
    }

private:
    GeoPosition m_receiver;
    EngineState m_state{};
    LocalFrame m_frame{};
    float m_rx[3] = {};
};

}  // namespace orvane
