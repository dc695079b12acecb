#pragma once
// The engine's packed almanac and satellite positions.

#include <cstdint>

#include "base/almanac_entry.h"
#include "geometry/engine_state.h"

namespace orvane {

constexpr double kSecondsPerWeek = 604800.0;

/// Sets the week (mod 1024) against which all satellite times are taken.
void SetEngineWeek(EngineState& state, int32_t week);

/// Marks all 32 slots empty (slotId 255); the other bytes keep their contents.
void ClearEngineAlmanac(EngineState& state);

/// Packs an entry into the slot holding slotId (PRN - 1), else into the first empty slot;
/// dropped when neither exists.
void LoadAlmanacSlot(EngineState& state, uint8_t slotId, const AlmanacEntry& entry);

/// Empties the table and loads every entry of table[1..32] whose health is 0, in PRN order.
/// Unhealthy, de-selected and absent satellites never reach the engine.
void LoadHealthyEntries(EngineState& state, const AlmanacEntry table[33]);

/// The slot's contents in AlmanacEntry layout and units (status goes to health). 1 when a slot
/// with that id exists, else 0 with the output untouched.
int32_t UnpackAlmanacSlot(const EngineState& state, uint8_t slotId, AlmanacEntry* entry);

/// Earth-fixed position (m) of the satellite in slot slotId at GPS time tS (s from the start
/// of EngineWeek). Only for slots AlmanacUsable accepts. Almanac-level accuracy: the true
/// anomaly by a sixth-order series in e, no light-time or relativity terms.
void SatellitePosition(const EngineState& state, uint8_t slotId, double tS, double position[3]);

/// SatellitePosition, formed once per second, engine week and almanac in the state's memo table
/// (when it has one) and then copied: the same bits, without repeating the orbit at every point
/// of a scan.
void SatellitePositionShared(EngineState& state, uint8_t slotId, double tS, double position[3]);

/// Week difference a - b brought into -512..512 the way the engine compares weeks: above 512
/// subtract 1024, below -512 add 1024.
int32_t WrapWeekDifference(int32_t difference);

}  // namespace orvane
