/*
 * Turns a receiver profile, as a user states it, into engine settings and into text, and reads the
 * typed phase and ADS-B source names back into values. Typed text passes through ParsePhase and
 * ParseAdsbSource into a profile's fields, CheckReceiverProfile judges the ranges, and SettingsOf
 * then converts degrees and doubles to the engine's sine and floats. SettingsOf does no range
 * check of its own, so a profile has to be checked before it is converted. No function here keeps
 * state between calls.
 */
#include "core/receiver_profile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

std::string Lower(std::string_view text) {
    std::string lower;
    // The cast matters: std::tolower is undefined for a negative value other than EOF, which a
    // non-ASCII byte gives where char is signed.
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The shortest text that reads back as the same number: a value just over a bound never
// reads as the bound itself ("15" for 15.000000000000002), and -0 is 0.
std::string Number(double value) {
    // -0.0 compares equal to 0.0, so the assignment drops a sign that to_chars would print.
    if (value == 0.0)
        value = 0.0;
    char text[32];
    // to_chars writes no terminating zero, so the string is built from the pointer pair.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

ReceiverSettings SettingsOf(const ReceiverProfile& profile) {
    ReceiverSettings settings;
    settings.alertIndex = profile.alertIndex;
    // IsDefaultReceiver compares maskSin exactly, so a sine computed here that differed in its
    // last bit would make the default profile count as a custom one.
    settings.maskSin = profile.maskDeg == kDefaultMaskDeg
                           ? kElevationMask
                           : static_cast<float>(std::sin(profile.maskDeg * kRadiansPerDegree));
    settings.baro = profile.baro;
    settings.rangeSigmaM = static_cast<float>(profile.rangeSigmaM);
    settings.detectionOnly = profile.detectionOnly;
    return settings;
}

bool IsDefaultReceiver(const ReceiverSettings& s) {
    const ReceiverSettings d;
    // The floats are compared exactly. A profile's name and ADS-B source never reach the settings,
    // so a renamed default profile still counts as the default.
    return s.alertIndex == d.alertIndex && s.maskSin == d.maskSin && s.baro == d.baro &&
           s.rangeSigmaM == d.rangeSigmaM && s.detectionOnly == d.detectionOnly;
}

const char* PhaseName(int32_t alertIndex) {
    switch (alertIndex) {
        case 0:
            return "non-precision approach";
        case 1:
            return "terminal";
        case 2:
            return "en route";
        case 3:
            return "oceanic";
        default:
            return "unknown phase";
    }
}

const char* PhaseKey(int32_t alertIndex) {
    static const char* const keys[4] = {"npa", "terminal", "enroute", "oceanic"};
    // An index outside 0 to 3 falls back to "oceanic" here, while PhaseName reports it as unknown.
    return alertIndex >= 0 && alertIndex <= 3 ? keys[alertIndex] : "oceanic";
}

const char* AlertLimitName(int32_t alertIndex) {
    switch (alertIndex) {
        case 0:
            return "0.3 NM";
        case 1:
            return "1 NM";
        case 2:
            return "2 NM";
        case 3:
            return "4 NM";
        default:
            return "no limit";
    }
}

int32_t ParsePhase(std::string_view text) {
    // The whole text must match after lowering; blanks are not trimmed, so " npa" gives -1, an
    // index that CheckReceiverProfile rejects.
    const std::string t = Lower(text);
    if (t == "oceanic")
        return 3;
    if (t == "enroute" || t == "en-route" || t == "en route")
        return 2;
    if (t == "terminal")
        return 1;
    if (t == "npa" || t == "approach" || t == "non-precision approach")
        return 0;
    return -1;
}

std::string CheckReceiverProfile(const ReceiverProfile& p) {
    if (p.alertIndex < 0 || p.alertIndex > 3)
        return "the phase must be oceanic, enroute, terminal or npa";
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // rejected too. Both bounds are allowed. The message spells the limits out, so it must change
    // together with the constants.
    if (!(p.maskDeg >= kMinMaskDeg && p.maskDeg <= kMaxMaskDeg))
        return "the mask angle " + Number(p.maskDeg) + " deg is outside 0 to 15 deg";
    if (!(p.rangeSigmaM >= kMinRangeSigmaM && p.rangeSigmaM <= kMaxRangeSigmaM))
        return "the range error sigma " + Number(p.rangeSigmaM) + " m is outside 1 to 100 m";
    return {};
}

std::string DescribeReceiver(const ReceiverProfile& p) {
    return p.name + ": " + PhaseName(p.alertIndex) + " " + AlertLimitName(p.alertIndex) +
           ", mask " + Number(p.maskDeg) + " deg, " +
           (p.baro ? "barometric aiding" : "no barometric aiding") + ", range sigma " +
           Number(p.rangeSigmaM) + " m, " + (p.detectionOnly ? "FD" : "FDE") +
           (p.adsb == AdsbSource::Unstated ? std::string()
                                           : std::string(", ADS-B source ") + AdsbSourceKey(p.adsb));
}

const char* AdsbSourceKey(AdsbSource source) {
    switch (source) {
        case AdsbSource::SaOn:
            return "sa-on";
        case AdsbSource::SaAware:
            return "sa-aware";
        case AdsbSource::None:
            return "none";
        case AdsbSource::Unstated:
            break;
    }
    return "";
}

bool ParseAdsbSource(std::string_view text, AdsbSource* source) {
    std::string lower;
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Unstated is left out because its key is "": with it in the list, empty text would be
    // accepted as a source. When nothing matches, *source keeps its old value.
    for (AdsbSource s : {AdsbSource::SaOn, AdsbSource::SaAware, AdsbSource::None}) {
        if (lower == AdsbSourceKey(s)) {
            *source = s;
            return true;
        }
    }
    return false;
}

std::string AdsbPredictionRefusal(const ReceiverProfile& p) {
    switch (p.adsb) {
        case AdsbSource::SaAware:
            return "the receiver \"" + p.name +
                   "\" is an SA-aware ADS-B position source: it needs no prediction (this one is "
                   "for sources that assume SA is on)";
        case AdsbSource::None:
            return "the receiver \"" + p.name + "\" is not an ADS-B position source";
        case AdsbSource::SaOn:
        case AdsbSource::Unstated:
            break;
    }
    return {};
}

}  // namespace orvane
