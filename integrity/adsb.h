#pragma once
// ADS-B Out position quality at one point for a position source that assumes Selective
// Availability is on: the navigation integrity category (NIC) from the horizontal protection
// level of fault detection, and the navigation accuracy category for position (NACp) from the
// 95 % horizontal figure of merit, HFOM = 2 x HDOP x 33.3 m.

#include <cstdint>

#include "geometry/engine_state.h"
#include "integrity/fde.h"

namespace orvane {

struct LocalFrame;

constexpr double kMetresPerNm = 1852.0;

/// Containment radius bounds (m) of NIC 1..11, each value's radius strictly below its bound:
/// index k holds NIC k's bound (index 0 unused). NIC 6 is the 0.6 NM entry.
extern const double kNicContainmentBoundM[12];
/// Estimated position uncertainty bounds (m) of NACp 1..11, strictly below: index k holds
/// NACp k's bound (index 0 unused).
extern const double kNacpUncertaintyBoundM[12];

constexpr int32_t kAdsbRequiredNic = 7;   // containment radius under 0.2 NM
constexpr int32_t kAdsbRequiredNacp = 8;  // uncertainty under 0.05 NM (92.6 m)

/// The highest NIC whose bound the containment radius is strictly below; 0 for a radius of
/// 20 NM or more, or not a number.
int32_t NicForContainmentRadiusM(double radiusM);
/// The highest NACp whose bound the uncertainty is strictly below; 0 for 10 NM or more, or not
/// a number.
int32_t NacpForUncertaintyM(double uncertaintyM);

/// The position source's settings as ADS-B prediction takes them: one range sigma of 33.3 m for
/// every satellite (the source assumes SA is on), the profile's mask and aiding, detection only.
ReceiverSettings AdsbSourceSettings(const ReceiverSettings& profile);

struct AdsbQuality {
    int32_t nic = 0;
    int32_t nacp = 0;
    float horizontalProtectionLevelM = 0.0f;  // NaN when no protection level is formed
    float hfomM = 0.0f;                       // NaN when no solution is formed
};

/// NIC and NACp of the measurement set the FD check has just stored in state (GeometryMatrix,
/// MeasurementCount, the protection level in diagnostics): solves the all-in-view geometry for
/// HDOP, in place.
AdsbQuality AdsbQualityOfStoredSet(EngineState& state, float rangeSigmaM);

/// The whole check at a point: selects the measurements with AdsbSourceSettings(profile), runs
/// FD for the protection level and the all-in-view solution for HDOP.
AdsbQuality AdsbQualityAt(EngineState& state, const double* tS, const LocalFrame& frame,
                          const float receiver[3], const float* altitudeM,
                          const ReceiverSettings& profile);

/// NIC 7 or better and NACp 8 or better.
inline bool AdsbMeetsRule(const AdsbQuality& q) {
    return q.nic >= kAdsbRequiredNic && q.nacp >= kAdsbRequiredNacp;
}

}  // namespace orvane
