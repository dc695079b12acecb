/*
 * Converts outage windows to the second counts a prediction compares, and checks, describes and
 * compares the windows themselves. Conversion does no checking, so CheckOutageWindow has to come
 * first where a window may be bad. SetOutageWindows stores the plan's windows and derives
 * g_satelliteOutages from them in one call, which keeps the two lists parallel.
 */
#include "core/outage_window.h"

#include <cstdio>

#include "base/calendar.h"
#include "core/flight_data.h"

namespace orvane {
namespace {

uint32_t Seconds(const DateTime& t) {
    return DateTimeToSeconds(DateOf(t), TimeOf(t));
}

std::string Iso(const DateTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.GetYear(), t.GetMonth(),
                  t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    return text;
}

}  // namespace

std::vector<SatelliteOutage> ToSatelliteOutages(const std::vector<OutageWindow>& windows) {
    std::vector<SatelliteOutage> outages;
    for (const OutageWindow& w : windows) {
        // One outage per window, in the same order, so an index into one list fits the other. The
        // end of an open window is not read; kOpenEndS takes its place.
        outages.push_back(
            SatelliteOutage{w.prn, Seconds(w.start), w.open ? kOpenEndS : Seconds(w.end)});
    }
    return outages;
}

std::string CheckOutageWindow(const OutageWindow& w) {
    if (w.prn < 1 || w.prn > 32) {
        return "PRN " + std::to_string(w.prn) + " is outside 1..32";
    }
    if (!w.start.IsValid() || w.start.GetYear() < 1990 || w.start.GetYear() > 2099) {
        return "the start is not a date and time from 1990 to 2099";
    }
    if (!w.open) {
        if (!w.end.IsValid() || w.end.GetYear() < 1990 || w.end.GetYear() > 2099) {
            return "the end is not a date and time from 1990 to 2099";
        }
        // Both dates have passed the checks above before they are converted. The end is exclusive,
        // so 09:00 to 09:00 would cover nothing and is refused.
        if (Seconds(w.end) <= Seconds(w.start)) {
            return "the end (" + Iso(w.end) + ") is not after the start (" + Iso(w.start) + ")";
        }
    }
    return {};
}

std::string DescribeOutageWindow(const OutageWindow& w) {
    std::string text = "PRN " + std::to_string(w.prn) + " from " + Iso(w.start);
    text += w.open ? " until further notice" : " to " + Iso(w.end);
    if (!w.open && w.endEstimated) {
        text += " (estimated)";
    }
    if (!w.source.empty()) {
        text += " (" + w.source + ")";
    }
    return text;
}

// Two open windows match whatever their end fields hold; endEstimated is not compared.
bool SameOutage(const OutageWindow& a, const OutageWindow& b) {
    return a.prn == b.prn && a.start == b.start && a.open == b.open && (a.open || a.end == b.end);
}

std::vector<OutageWindow> g_outageWindows;

void SetOutageWindows(const std::vector<OutageWindow>& windows) {
    g_outageWindows = windows;
    g_satelliteOutages = ToSatelliteOutages(windows);
}

}  // namespace orvane
