#include "formats/integrity_notam.h"

#include <cctype>
#include <cstdio>

namespace orvane {
namespace {

std::string NotamTime(const DateTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d", t.GetYear() % 100, t.GetMonth(),
                  t.GetDay(), t.GetHour(), t.GetMinute());
    return text;
}

// A NOTAM's location is letters and digits; anything else in a list's ident is dropped.
std::string LocationOf(const std::string& place) {
    std::string location;
    for (char c : place) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            location += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return location.empty() ? "ZZZZ" : location;
}

}  // namespace

std::string IntegrityNotamSubject(bool detectionOnly, int32_t alertIndex) {
    static const char* kPhases[] = {"NPA", "TERMINAL", "ENR", "OCEANIC"};
    const char* phase = alertIndex >= 0 && alertIndex <= 3 ? kPhases[alertIndex] : "OCEANIC";
    return std::string(detectionOnly ? "RAIM" : "FDE") + " MAY NOT BE AVBL FOR " + phase;
}

std::vector<std::string> IntegrityNotamLines(const std::string& place,
                                             const std::vector<UnavailableInterval>& gaps,
                                             bool detectionOnly, int32_t alertIndex) {
    const std::string location = LocationOf(place);
    std::vector<std::string> lines;
    for (const UnavailableInterval& gap : gaps) {
        // A gap still open at the last check ends later than we looked: the end is estimated.
        lines.push_back("!" + location + " " + location + " NAV GPS " +
                        IntegrityNotamSubject(detectionOnly, alertIndex) + " " +
                        NotamTime(gap.start) + "-" + NotamTime(gap.end) +
                        (gap.toLastSample ? "EST" : ""));
    }
    return lines;
}

}  // namespace orvane
