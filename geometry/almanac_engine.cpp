/*
 * Packs almanac entries into fixed-point slots and computes Earth-fixed satellite positions from
 * them. Loading a slot unpacks it again and forms the orbit terms that do not depend on time, so
 * positions come from the quantised values, not from the entry as given. The engine week and the
 * slots must be set before a position is asked for. A shared position goes through an optional
 * memo table, whose entries hold only for one time, engine week and orbit generation; the
 * generation moves on when a load forms new terms.
 */
#include "geometry/almanac_engine.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace orvane {
namespace {

constexpr float kToaUnitS = 4096.0f;
constexpr float kAf0Unit = 9.5367431640625e-07f;           // 2^-20 s
constexpr float kAf1Unit = 3.637978807091713e-12f;         // 2^-38 s/s
constexpr double kEccentricityUnit = 4.7683715820313e-7;   // 2^-21
constexpr float kRateUnit = 1.1429048e-11f;                // pi * 2^-38 rad/s
constexpr float kInclinationUnit = 5.992112e-6f;           // pi * 2^-19 rad
constexpr float kInclinationReference = 0.94247782f;       // 0.3 pi rad
constexpr double kSqrtMu = 19964981.84;                    // m^1.5/s, sqrt of WGS-84 GM
constexpr double kEarthRotationRadPerS = 7.2921151467e-5;  // WGS-84

// trunc(x + 0.5) for fields that are non-negative in any real almanac; defined (saturating,
// then modulo the field width) for anything a file may hold.
int64_t RoundHalfUp(double x) {
    // NaN would pass both comparisons below as false and reach the integer cast, which is
    // undefined for it.
    if (std::isnan(x)) {
        return 0;
    }
    // Truncation goes toward zero, so 2.5 gives 3 while -2.5 becomes -2.0 and gives -2.
    const double shifted = std::trunc(x + 0.5);
    if (shifted <= 0.0) {
        // A cast of a double outside the int64 range is undefined, so huge values are replaced by
        // half the type's limit before the caller narrows them.
        return shifted <= -9.0e18 ? std::numeric_limits<int64_t>::min() / 2
                                  : static_cast<int64_t>(shifted);
    }
    return shifted >= 9.0e18 ? std::numeric_limits<int64_t>::max() / 2
                             : static_cast<int64_t>(shifted);
}

// Linear search by id. Passing kEmptySlot finds the first free slot, since empty slots carry that
// id.
AlmanacSlot* FindSlot(EngineState& state, uint8_t slotId) {
    for (AlmanacSlot& slot : state.EngineAlmanac) {
        if (slot.slotId == slotId) {
            return &slot;
        }
    }
    return nullptr;
}

// The time-free part of a slot's orbit, formed as SatellitePosition used to form it.
void FormOrbit(const EngineState& state, uint8_t slotId, SlotOrbit* orbit) {
    *orbit = SlotOrbit{};
    // The orbit was reset just above, so if no slot has this id both loaded and formed stay 0.
    AlmanacEntry a{};
    if (!UnpackAlmanacSlot(state, slotId, &a))
        return;
    orbit->loaded = 1;
    orbit->formed = 1;
    orbit->entry = a;
    const double e = a.eccentricity;
    orbit->e = e;
    orbit->e2 = e * e;
    orbit->e3 = orbit->e2 * e;
    orbit->e4 = orbit->e3 * e;
    orbit->e5 = orbit->e4 * e;
    orbit->e6 = orbit->e5 * e;
    orbit->rootOneMinusE2 = std::sqrt(1.0 - orbit->e2);
    orbit->semiMajorAxis = static_cast<float>(double(a.sqrtA) * a.sqrtA);
    // Kepler's third law, sqrt(GM) / a^1.5, with a^1.5 formed as sqrtA times a.
    orbit->meanMotion = static_cast<float>(kSqrtMu / (double(a.sqrtA) * orbit->semiMajorAxis));
    SinCosF(&a.argOfPerigee, &orbit->sinArgOfPerigee, &orbit->cosArgOfPerigee);
    SinCosF(&a.inclination, &orbit->sinInclination, &orbit->cosInclination);
}

// Field by field, so padding never counts and a NaN equals the same NaN.
bool SameBits(const AlmanacEntry& a, const AlmanacEntry& b) {
    // Compares representations, not values: +0 and -0 count as different, which at worst forms the
    // terms once more.
    const auto same = [](const auto& x, const auto& y) {
        return std::memcmp(&x, &y, sizeof(x)) == 0;
    };
    return same(a.week, b.week) && same(a.toa, b.toa) && same(a.af0, b.af0) &&
           same(a.af1, b.af1) && same(a.eccentricity, b.eccentricity) && same(a.sqrtA, b.sqrtA) &&
           same(a.meanAnomaly, b.meanAnomaly) && same(a.argOfPerigee, b.argOfPerigee) &&
           same(a.rightAscension, b.rightAscension) &&
           same(a.rightAscensionRate, b.rightAscensionRate) &&
           same(a.inclination, b.inclination) && same(a.health, b.health);
}

}  // namespace

// Makes a single correction: 1023 becomes -1 and -1022 becomes 2, while exactly 512 or -512 is
// left alone. An input beyond one 1024-week cycle may still lie outside the range.
int32_t WrapWeekDifference(int32_t difference) {
    if (difference > 512) {
        return difference - 1024;
    }
    if (difference < -512) {
        return difference + 1024;
    }
    return difference;
}

void SetEngineWeek(EngineState& state, int32_t week) {
    state.EngineWeek = week;
}

void ClearEngineAlmanac(EngineState& state) {
    for (AlmanacSlot& slot : state.EngineAlmanac) {
        slot.slotId = kEmptySlot;
    }
    // The terms stay formed: loading the same almanac again (a run after a run, an outage
    // window closing) keeps the positions already formed from them.
    for (SlotOrbit& orbit : state.Orbits) {
        orbit.loaded = 0;
    }
}

// An id already present is overwritten in place, so one satellite never takes two slots. The
// packed slot is stored before the orbit terms are brought up to date, because those are read back
// from it.
void LoadAlmanacSlot(EngineState& state, uint8_t slotId, const AlmanacEntry& entry) {
    AlmanacSlot* target = FindSlot(state, slotId);
    if (target == nullptr) {
        target = FindSlot(state, kEmptySlot);
    }
    if (target == nullptr) {
        return;
    }
    AlmanacSlot packed{};
    packed.slotId = slotId;
    // 602112 s gives 147 units. The cast keeps the low 8 bits of anything larger than the field.
    packed.toa = static_cast<uint8_t>(
        RoundHalfUp(double(static_cast<float>(double(entry.toa) / kToaUnitS))));
    packed.week = entry.week;
    packed.af0 = RoundToInt(static_cast<float>(double(entry.af0) / kAf0Unit));
    packed.af1 = RoundToInt(static_cast<float>(double(entry.af1) / kAf1Unit));
    // An eccentricity of 0.01 is 20971.52 units, stored as 20972 and unpacked as about 0.01000023.
    packed.eccentricity =
        static_cast<uint32_t>(RoundHalfUp(double(entry.eccentricity) / kEccentricityUnit));
    packed.sqrtA = entry.sqrtA;
    packed.meanAnomaly = entry.meanAnomaly;
    packed.argOfPerigee = entry.argOfPerigee;
    packed.rightAscension = entry.rightAscension;
    packed.rightAscensionRate =
        RoundToInt(static_cast<float>(double(entry.rightAscensionRate) / kRateUnit));
    packed.inclinationOffset = RoundToInt(
        static_cast<float>((double(entry.inclination) - kInclinationReference) / kInclinationUnit));
    // The entry's own health is not carried over, so unpacking this slot gives health 0.
    packed.status = 0;
    *target = packed;
    if (slotId < kEngineSlots) {
        SlotOrbit& orbit = state.Orbits[slotId];
        AlmanacEntry unpacked{};
        UnpackAlmanacSlot(state, slotId, &unpacked);
        // The comparison uses the unpacked slot, so entries that differ by less than the packing
        // resolves count as the same almanac. The generation then stays put and memoised positions
        // remain valid.
        if (orbit.formed && SameBits(orbit.entry, unpacked)) {
            orbit.loaded = 1;
        } else {
            FormOrbit(state, slotId, &orbit);
            // One counter serves all slots, so a change to one satellite voids the memoised
            // positions of every satellite.
            ++state.OrbitGeneration;
        }
    }
}

void LoadHealthyEntries(EngineState& state, const AlmanacEntry table[33]) {
    ClearEngineAlmanac(state);
    // Index 0 of the table is not read; PRN 1 goes to slot id 0 and PRN 32 to slot id 31.
    for (int prn = 1; prn <= 32; ++prn) {
        if (table[prn].health == 0) {
            LoadAlmanacSlot(state, static_cast<uint8_t>(prn - 1), table[prn]);
        }
    }
}

int32_t UnpackAlmanacSlot(const EngineState& state, uint8_t slotId, AlmanacEntry* entry) {
    for (const AlmanacSlot& slot : state.EngineAlmanac) {
        if (slot.slotId != slotId) {
            continue;
        }
        entry->toa = static_cast<float>(double(slot.toa) * 4096.0);
        entry->week = slot.week;
        entry->af0 = static_cast<float>(double(slot.af0) * kAf0Unit);
        entry->af1 = static_cast<float>(double(slot.af1) * kAf1Unit);
        entry->eccentricity = static_cast<float>(double(slot.eccentricity) * kEccentricityUnit);
        entry->sqrtA = slot.sqrtA;
        entry->meanAnomaly = slot.meanAnomaly;
        entry->argOfPerigee = slot.argOfPerigee;
        entry->rightAscension = slot.rightAscension;
        entry->rightAscensionRate = static_cast<float>(double(slot.rightAscensionRate) * kRateUnit);
        entry->inclination = static_cast<float>(double(slot.inclinationOffset) * kInclinationUnit +
                                                kInclinationReference);
        entry->health = slot.status;
        return 1;
    }
    return 0;
}

void SatellitePosition(const EngineState& state, uint8_t slotId, double tS, double position[3]) {
    // A satellite that is not loaded gets the Earth's centre as its position, with no other sign
    // to the caller.
    if (slotId >= kEngineSlots || !state.Orbits[slotId].loaded) {
        position[0] = position[1] = position[2] = 0.0;
        return;
    }
    const SlotOrbit& orbit = state.Orbits[slotId];
    const AlmanacEntry& a = orbit.entry;
    const double e = orbit.e;
    const int32_t dw = WrapWeekDifference(state.EngineWeek - a.week);
    // Seconds since the almanac's reference time. With engine week 1 and almanac week 1023, dw is
    // 2, so tk is 1209600 + tS - toa and stays continuous across the week rollover.
    const float tk = static_cast<float>(double(dw) * kSecondsPerWeek + (tS - double(a.toa)));

    const float semiMajorAxis = orbit.semiMajorAxis;
    const float meanMotion = orbit.meanMotion;
    const float meanAnomaly = static_cast<float>(double(meanMotion) * tk + a.meanAnomaly);

    // True anomaly from the mean anomaly by its expansion to sixth order in e; the
    // coefficients are the single-precision values of the series.
    float s, c;
    SinCosF(&meanAnomaly, &s, &c);
    // The series is nested in powers of sin^2 of the mean anomaly, so one sine and cosine serve
    // every term. With e = 0 the two sums reduce to s and c.
    const double q = double(s) * s;
    const double e2 = orbit.e2, e3 = orbit.e3, e4 = orbit.e4, e5 = orbit.e5, e6 = orbit.e6;
    const double cd = c;
    const float sinNu = static_cast<float>(
        orbit.rootOneMinusE2 * s *
        (1.0 + 3.0 * e2 + 5.0 * e4 + 7.0 * e6 + cd * (2.0 * e + 4.0 * e3 + 6.0 * e5) +
         q * (-4.5 * e2 - double(28.333334f) * e4 - double(96.833336f) * e6 +
              cd * (-double(10.666667f) * e3 - 52.0 * e5) +
              q * (double(26.041666f) * e4 + double(247.975f) * e6 + double(64.8f) * e5 * cd -
                   double(163.40138f) * e6 * q))));
    const float cosNu = static_cast<float>(
        cd + q * (-2.0 * e - 8.0 * e3 - 18.0 * e5 + cd * (-4.5 * e2 - 12.5 * e4 - 24.5 * e6) +
                  q * (double(10.666667f) * e3 + 78.0 * e5 +
                       cd * (double(26.041666f) * e4 + double(151.08333f) * e6) +
                       q * (-double(64.8f) * e5 - double(163.40138f) * e6 * cd))));

    const float sinW = orbit.sinArgOfPerigee, cosW = orbit.cosArgOfPerigee;
    // Sine and cosine of argument of perigee plus true anomaly by the angle-sum formulas, which
    // avoids recovering the angle itself.
    const float sinU = static_cast<float>(double(cosW) * sinNu + double(sinW) * cosNu);
    const float cosU = static_cast<float>(double(cosW) * cosNu - double(sinW) * sinNu);

    const float radius = static_cast<float>(double(semiMajorAxis) * (1.0 - e2) / (1.0 + e * cosNu));
    const float xPlane = static_cast<float>(double(radius) * cosU);
    const float yPlane = static_cast<float>(double(radius) * sinU);

    // Earth's rotation is taken off the node's own drift, and the toa term adds the rotation from
    // the week's start to toa. This puts the result in the frame that turns with the Earth.
    const float node =
        static_cast<float>((double(a.rightAscensionRate) - kEarthRotationRadPerS) * tk +
                           a.rightAscension - kEarthRotationRadPerS * a.toa);
    float sinNode, cosNode;
    SinCosF(&node, &sinNode, &cosNode);
    const float sinI = orbit.sinInclination, cosI = orbit.cosInclination;

    // Turns the in-plane point by the inclination about the node line, then by the node angle
    // about the polar axis.
    position[0] = double(xPlane) * cosNode - double(yPlane) * cosI * sinNode;
    position[1] = double(xPlane) * sinNode + double(yPlane) * cosI * cosNode;
    position[2] = double(yPlane) * sinI;
}

void SatellitePositionShared(EngineState& state, uint8_t slotId, double tS, double position[3]) {
    // Testing loaded before the memo matters: clearing the almanac does not change the generation,
    // so an entry may still hold a position for a satellite no longer loaded.
    if (slotId >= kEngineSlots || !state.Orbits[slotId].loaded || !state.Positions) {
        SatellitePosition(state, slotId, tS, position);
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &tS, sizeof(bits));
    // Multiplying spreads the bits of the time, and the shift by 53 leaves an index of 0 to 2047.
    // Times that share an index replace each other.
    const uint64_t index = (bits * 0x9E3779B97F4A7C15ull) >> 53;
    static_assert(kPositionMemoEntries == 2048, "the index takes the hash's top 11 bits");
    PositionMemo& memo = state.Positions->entries[index];
    if (std::memcmp(&memo.tS, &tS, sizeof(tS)) != 0 || memo.week != state.EngineWeek ||
        memo.generation != state.OrbitGeneration) {
        memo.tS = tS;
        memo.week = state.EngineWeek;
        memo.generation = state.OrbitGeneration;
        // Clearing the mask drops all held positions at once; the old coordinates stay in memory
        // but are not read until formed again.
        memo.formed = 0;
    }
    // The slot id is below 32 here, so the shift stays within the 32-bit mask. Each satellite is
    // formed only when first asked for at this time.
    const uint32_t bit = 1u << slotId;
    if (!(memo.formed & bit)) {
        SatellitePosition(state, slotId, tS, memo.position[slotId]);
        memo.formed |= bit;
    }
    position[0] = memo.position[slotId][0];
    position[1] = memo.position[slotId][1];
    position[2] = memo.position[slotId][2];
}

}  // namespace orvane
