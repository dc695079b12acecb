#pragma once
// The run-time state of the integrity engine: its packed almanac and week, and the measurement
// geometry of the point evaluated last. One instance per prediction run, passed by reference;
// fixed-size arrays only, so nothing is allocated while a run evaluates points.

#include <cstdint>

#include "base/almanac_entry.h"
#include "geometry/kit.h"

namespace orvane {

constexpr int kEngineSlots = 32;
constexpr uint8_t kEmptySlot = 255;
constexpr int kMaxMeasurements = kGeometryColumns;  // 12 satellites + the barometric one

/// One satellite's almanac in the engine's packed fixed-point units.
struct AlmanacSlot {
    uint8_t slotId;              // PRN - 1 (0..31); 255 = empty
    uint8_t toa;                 // units of 4096 s
    int32_t week;                // GPS week as the entry gives it
    int32_t af0;                 // units of 2^-20 s
    int32_t af1;                 // units of 2^-38 s/s
    uint32_t eccentricity;       // units of 2^-21
    float sqrtA;                 // m^1/2
    float meanAnomaly;           // rad
    float argOfPerigee;          // rad
    float rightAscension;        // rad
    int32_t rightAscensionRate;  // units of pi * 2^-38 rad/s
    int32_t inclinationOffset;   // (inclination - 0.3 pi) in units of pi * 2^-19 rad
    uint8_t status;              // 0 after loading
};

/// What a satellite's orbit gives before time enters, formed once when its slot is loaded with
/// exactly the operations a position at a given time would otherwise repeat at every point.
struct SlotOrbit {
    int32_t loaded = 0;    // 1 while the slot of this slotId holds the almanac below
    int32_t formed = 0;    // 1 once the terms below were formed (kept while unloaded)
    AlmanacEntry entry{};  // the slot unpacked
    double e = 0.0, e2 = 0.0, e3 = 0.0, e4 = 0.0, e5 = 0.0, e6 = 0.0;
    double rootOneMinusE2 = 0.0;  // sqrt(1 - e^2)
    float semiMajorAxis = 0.0f, meanMotion = 0.0f;
    float sinArgOfPerigee = 0.0f, cosArgOfPerigee = 0.0f;
    float sinInclination = 0.0f, cosInclination = 0.0f;
};

/// Positions of the satellites at one GPS second, as SatellitePosition gives them. A scan's
/// points fall on a few thousand distinct seconds, so each position is formed once per worker
/// and reused bit for bit. An entry belongs to one second, engine week and orbit generation;
/// formed has bit slotId set for each position held.
struct PositionMemo {
    double tS = 0.0;
    int32_t week = 0;
    uint32_t generation = 0;
    uint32_t formed = 0;
    double position[kEngineSlots][3];
};

constexpr int kPositionMemoEntries = 2048;  // a power of two; about 1.6 MiB

/// The memo of one worker: worth its size when many runs share seconds (a departure scan, the
/// loss of each satellite in turn); a single prediction goes without.
struct PositionMemoTable {
    PositionMemo entries[kPositionMemoEntries];
};

/// Why a point passed or failed, recorded without affecting any decision.
struct PointDiagnostics {
    int32_t satellitesUsed;        // satellites in the measurement set, 0..12
    float worstProtectionLevelM;   // worst subset slope x Pbias (m); NaN when not formed
    float horizontalDilutionTerm;  // HDOP^2 of the all-in-view solution; NaN when not formed
    uint32_t usedSlots = 0;        // bit slotId (PRN - 1): in the measurement set
    // ADS-B position quality, set by the ADS-B check only.
    int32_t nic = 0;
    int32_t nacp = 0;
    float hfomM = 0.0f;  // 2 x HDOP x 33.3 m; NaN when not formed
};

struct EngineState {
    AlmanacSlot EngineAlmanac[kEngineSlots];
    SlotOrbit Orbits[kEngineSlots];  // by slotId, kept by the loading functions
    int32_t EngineWeek;              // GPS week (mod 1024) all satellite times are counted from
    int8_t LeapSeconds;              // GPS - UTC; 0, so UTC is used as GPS time
    // Geometry of the current point: rows east, north, up, clock; column j = measurement j.
    float GeometryMatrix[kGeometryRows * kGeometryColumns];
    int32_t MeasurementCount;
    PointDiagnostics diagnostics;
    // Bumped whenever a slot's orbit terms change; memo entries of an older generation are void.
    uint32_t OrbitGeneration = 0;
    PositionMemoTable* Positions = nullptr;  // the caller's, when positions are to be shared
};

}  // namespace orvane
