#pragma once
// The engine with a run's outage windows applied, as an availability source: the prediction's,
// and the ADS-B check's at points off the flown track.

#include <bitset>
#include <cstdint>

#include "core/outage_window.h"
#include "core/prediction.h"
#include "core/traversal.h"
#include "geometry/almanac_engine.h"

namespace orvane {

// The engine with the outage windows applied: at each point the satellites whose window holds
// then are left out, exactly as de-selected ones are (not loaded), and loaded again after.
class WindowedAvailability : public AvailabilitySource {
public:
    // Only the windows that can hold at or after the departure are looked at, point by point:
    // a flight's points never go back before it.
    WindowedAvailability(EngineState& engine, const AlmanacEntry (&table)[33],
                         const SatelliteOutage* outages, int32_t count, uint32_t departureS,
                         std::bitset<kMaxOutageWindows>* applied, PointCheck check)
        : m_engine(engine), m_table(table), m_outages(outages), m_applied(applied), m_check(check) {
        for (int32_t i = 0; i < count; ++i) {
            const SatelliteOutage& w = outages[i];
            if (w.endS > departureS && w.prn >= 1 && w.prn <= 32)
                m_relevant[m_count++] = i;
        }
    }

    int32_t FdeAt(const GeoPosition& position, float altitudeM, CalendarDate date, TimeOfDay time,
                  const ReceiverSettings& receiver) override {
        const uint32_t t = DateTimeToSeconds(date, time);
        uint32_t out = 0;
        for (int32_t k = 0; k < m_count; ++k) {
            const int32_t i = m_relevant[k];
            const SatelliteOutage& w = m_outages[i];
            if (t >= w.startS && t < w.endS) {
                out |= 1u << (w.prn - 1);
                m_applied->set(size_t(i));
            }
        }
        if (out != m_loadedOut) {
            AlmanacEntry table[33];
            for (int prn = 0; prn <= 32; ++prn) {
                table[prn] = m_table[prn];
                if (prn > 0 && ((out >> (prn - 1)) & 1u)) {
                    table[prn].health = kHealthDeselected;
                }
            }
            LoadHealthyEntries(m_engine, table);
            m_loadedOut = out;
        }
        return PointFirstAnswer(m_engine, m_check, position, altitudeM, date, time, receiver);
    }
    int32_t Gps() override { return PointSecondAnswer(m_engine, m_check); }
    PointDiagnostics Diagnostics() const override { return m_engine.diagnostics; }

private:
    EngineState& m_engine;
    const AlmanacEntry (&m_table)[33];
    const SatelliteOutage* m_outages;
    std::bitset<kMaxOutageWindows>* m_applied;
    int32_t m_relevant[kMaxOutageWindows];
    int32_t m_count = 0;
    uint32_t m_loadedOut = 0;  // the table as loaded has no window applied
    PointCheck m_check;
};

}  // namespace orvane
