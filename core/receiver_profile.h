#pragma once
// The installed receiver's integrity settings as a user names them: the phase of flight (its
// alert limit), the mask angle in degrees, barometric aiding, the range error sigma and FD or
// FDE; and named profiles of them.

#include <cstdint>
#include <string>
#include <string_view>

#include "integrity/fde.h"

namespace orvane {

constexpr double kMinMaskDeg = 0.0;
constexpr double kMaxMaskDeg = 15.0;
constexpr double kDefaultMaskDeg = 2.0;
constexpr double kMinRangeSigmaM = 1.0;
constexpr double kMaxRangeSigmaM = 100.0;
constexpr double kDefaultRangeSigmaM = 33.3;
constexpr char kDefaultProfileName[] = "oceanic (default)";

/// The ADS-B Out position source the receiver is: one that assumes SA is on (its NIC and NACp
/// need a prediction), one that is SA-aware, or none; unstated in most profiles.
enum class AdsbSource { Unstated, SaOn, SaAware, None };

struct ReceiverProfile {
    std::string name = kDefaultProfileName;
    int32_t alertIndex = 3;  // 3 oceanic 4 NM, 2 en route 2 NM, 1 terminal 1 NM, 0 NPA 0.3 NM
    double maskDeg = kDefaultMaskDeg;
    bool baro = true;
    double rangeSigmaM = kDefaultRangeSigmaM;
    bool detectionOnly = false;  // FD
    AdsbSource adsb = AdsbSource::Unstated;
};

/// "sa-on", "sa-aware", "none" as typed in the file and on the command line; "" when unstated.
const char* AdsbSourceKey(AdsbSource source);
/// The source as typed (any case); false when it is none of the three.
bool ParseAdsbSource(std::string_view text, AdsbSource* source);
/// Why an ADS-B prediction does not apply to the profile's source ("" when it does: assumes SA,
/// or unstated and so taken as the source that needs it).
std::string AdsbPredictionRefusal(const ReceiverProfile& profile);

/// The engine's settings for a profile. The mask's sine is formed in double and stored as a
/// float; 2 degrees is the engine's own constant, so that the default keeps its bits.
ReceiverSettings SettingsOf(const ReceiverProfile& profile);

/// True when the settings are the engine's defaults (the oceanic receiver).
bool IsDefaultReceiver(const ReceiverSettings& settings);

/// "oceanic", "en route", "terminal", "non-precision approach" for alert indexes 3..0.
const char* PhaseName(int32_t alertIndex);
/// "oceanic", "enroute", "terminal", "npa": as typed on the command line and in the file.
const char* PhaseKey(int32_t alertIndex);
/// "4 NM", "2 NM", "1 NM", "0.3 NM".
const char* AlertLimitName(int32_t alertIndex);

/// The alert index of a phase as typed: oceanic, enroute (en-route, "en route"), terminal,
/// npa (approach, "non-precision approach"), any case. -1 when none.
int32_t ParsePhase(std::string_view text);

/// Why a profile cannot be used (a value outside its range, with the range), "" when it can.
std::string CheckReceiverProfile(const ReceiverProfile& profile);

/// "oceanic (default): oceanic 4 NM, mask 2 deg, barometric aiding, range sigma 33.3 m, FDE".
std::string DescribeReceiver(const ReceiverProfile& profile);

}  // namespace orvane
