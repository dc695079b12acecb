#include "integrity/adsb.h"

#include <cmath>
#include <limits>

#include "integrity/gps.h"

namespace orvane {

// Containment radius bounds of the NIC table (radius strictly below the bound).
const double kNicContainmentBoundM[12] = {
    0.0,
    20.0 * kMetresPerNm,  // NIC 1
    8.0 * kMetresPerNm,   // NIC 2
    4.0 * kMetresPerNm,   // NIC 3
    2.0 * kMetresPerNm,   // NIC 4
    1.0 * kMetresPerNm,   // NIC 5
    0.6 * kMetresPerNm,   // NIC 6 (the 0.5 and 0.3 NM entries need supplement bits)
    0.2 * kMetresPerNm,   // NIC 7
    0.1 * kMetresPerNm,   // NIC 8
    75.0,                 // NIC 9
    25.0,                 // NIC 10
    7.5,                  // NIC 11
};

// Estimated position uncertainty bounds of the NACp table (strictly below the bound).
const double kNacpUncertaintyBoundM[12] = {
    0.0,
    10.0 * kMetresPerNm,  // NACp 1
    4.0 * kMetresPerNm,   // NACp 2
    2.0 * kMetresPerNm,   // NACp 3
    1.0 * kMetresPerNm,   // NACp 4
    0.5 * kMetresPerNm,   // NACp 5
    0.3 * kMetresPerNm,   // NACp 6
    0.1 * kMetresPerNm,   // NACp 7
    0.05 * kMetresPerNm,  // NACp 8
    30.0,                 // NACp 9
    10.0,                 // NACp 10
    3.0,                  // NACp 11
};

namespace {

int32_t CategoryFor(const double* bounds, double value) {
    int32_t category = 0;
    for (int32_t k = 1; k <= 11; ++k)
        if (value < bounds[k])  // false for NaN: category 0
            category = k;
    return category;
}

}  // namespace

int32_t NicForContainmentRadiusM(double radiusM) {
    return CategoryFor(kNicContainmentBoundM, radiusM);
}

int32_t NacpForUncertaintyM(double uncertaintyM) {
    return CategoryFor(kNacpUncertaintyBoundM, uncertaintyM);
}

ReceiverSettings AdsbSourceSettings(const ReceiverSettings& profile) {
    ReceiverSettings settings = profile;
    settings.rangeSigmaM = RangeSigma;
    settings.detectionOnly = true;
    return settings;
}

AdsbQuality AdsbQualityOfStoredSet(EngineState& state, float rangeSigmaM) {
    AdsbQuality q;
    q.horizontalProtectionLevelM = state.diagnostics.worstProtectionLevelM;
    q.hfomM = std::numeric_limits<float>::quiet_NaN();
    GpsAvailable(state);
    const double hdop2 = double(state.diagnostics.horizontalDilutionTerm);
    if (hdop2 >= 0.0)
        q.hfomM = static_cast<float>(2.0 * std::sqrt(hdop2) * double(rangeSigmaM));
    q.nic = NicForContainmentRadiusM(double(q.horizontalProtectionLevelM));
    q.nacp = NacpForUncertaintyM(double(q.hfomM));
    return q;
}

AdsbQuality AdsbQualityAt(EngineState& state, const double* tS, const LocalFrame& frame,
                          const float receiver[3], const float* altitudeM,
                          const ReceiverSettings& profile) {
    const ReceiverSettings settings = AdsbSourceSettings(profile);
    FdeAvailable(state, tS, frame, receiver, altitudeM, settings);
    return AdsbQualityOfStoredSet(state, settings.rangeSigmaM);
}

}  // namespace orvane
