#pragma once
// Independent double-precision computations that tests compare the single-precision engine
// against. Written from the textbook, not from the engine's code.

#include "base/almanac_entry.h"

namespace orvane::testing {

/// Inverse of a 4x4 matrix by Gauss-Jordan elimination with partial pivoting. False when a
/// pivot falls below minPivot.
bool InvertDouble4(const double in[4][4], double out[4][4], double minPivot = 1e-14);

/// Earth-fixed satellite position (m) from an almanac entry at GPS time t (s from the start of
/// engineWeek): Kepler's equation by Newton iteration. The entry is first quantised to the
/// resolutions the engine packs it into (toa 4096 s, eccentricity 2^-21, node rate and
/// inclination in units of pi 2^-38 rad/s and pi 2^-19 rad).
void KeplerPosition(const AlmanacEntry& entry, int engineWeek, double t, double out[3]);

}  // namespace orvane::testing
