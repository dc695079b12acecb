#pragma once
// One satellite's almanac as the application's table holds it.

#include <cstdint>

namespace orvane {

constexpr uint8_t kHealthNoRecord = 0xFF;    // no record loaded for this PRN
constexpr uint8_t kHealthDeselected = 0x3C;  // taken out of service by the user

struct AlmanacEntry {
    int32_t week;  // GPS week as written in the file (modulo 1024)
    float toa;     // time of applicability, s of the GPS week
    float af0;     // clock bias, s
    float af1;     // clock drift, s/s
    float eccentricity;
    float sqrtA;               // m^1/2
    float meanAnomaly;         // rad
    float argOfPerigee;        // rad
    float rightAscension;      // longitude of the ascending node at the week start, rad
    float rightAscensionRate;  // rad/s
    float inclination;         // rad
    uint8_t health;            // 0 usable, 0xFF no record, 0x3C de-selected, else unhealthy
};

}  // namespace orvane
