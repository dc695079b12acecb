/*
 * Turns a flight's stored results and a run's inputs into plain text, computing no availability
 * itself. BuildReportLines puts a heading and the departure at fixed heights, then hands the GPS
 * record and the FDE record in turn to AddBlock, which words the verdict and the outage details
 * through the small formatters. ReportInputLines works apart from that, from a PlanStamp, and
 * returns strings without positions. The functions share no mutable state, so they can be called
 * in any order.
 */
#include "core/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

std::string FormatGcvt(double value, int significantDigits) {
    // With 5 digits, 450 prints as "450" and becomes "450.", while 100000 prints as "1e+05" and
    // becomes "1.e+05": the point belongs to the mantissa, so it goes before the exponent.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", significantDigits, value);
    std::string text(buffer);
    // Infinity and NaN print as words, which must not gain a decimal point.
    if (!std::isfinite(value)) {
        return text;
    }
    const size_t exponent = text.find('e');
    const std::string mantissa = text.substr(0, exponent);
    if (mantissa.find('.') == std::string::npos) {
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".");
    }
    return text;
}

std::string FormatReportDate(const DateTime& value) {
    return std::to_string(value.GetMonth()) + "/" + std::to_string(value.GetDay()) + "/" +
           std::to_string(value.GetYear());
}

std::string FormatReportTime(const DateTime& value) {
    char text[48];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", value.GetHour(), value.GetMinute(),
                  value.GetSecond());
    return text;
}

namespace {

// One kind's block: verdict, then the outage details or the no-outage line.
void AddBlock(std::vector<ReportLine>* lines, int y, const OutageRecord& record,
              const char* available, const char* notAvailable, const char* detailsTitle,
              const char* noOutage) {
    // The verdict comes from available and the details from durationMin, independently, so a block
    // can say "available" and still describe an outage. A full block ends at y + 700.
    lines->push_back({y, record.available != 0 ? available : notAvailable});
    // "greater than 0" is false for 0, negative and NaN alike.
    if (!(record.durationMin > 0.0f)) {
        lines->push_back({y + 100, noOutage});
        return;
    }
    lines->push_back({y + 100, detailsTitle});
    lines->push_back({y + 200, "Date: " + FormatReportDate(record.start)});
    lines->push_back({y + 300, "Time: " + FormatReportTime(record.start)});
    lines->push_back(
        {y + 400, "Duration of Outage:          " + FormatGcvt(record.durationMin) + " min"});
    lines->push_back(
        {y + 500, "Ground Speed:                " + FormatGcvt(record.groundSpeedKt) + " knots"});
    lines->push_back(
        {y + 600, "Initial Latitude of Outage:  " + FormatGcvt(record.latDeg) + " deg"});
    lines->push_back(
        {y + 700, "Initial Longitude of Outage: " + FormatGcvt(record.lonDeg) + " deg"});
}

}  // namespace

const char* IntegrityFunctionName(const ReceiverProfile& receiver) {
    return receiver.detectionOnly ? "FD" : "FDE";
}

std::string PhaseHeading(const ReceiverProfile& receiver) {
    static const char* const kHeadings[] = {"Non-Precision Approach", "Terminal", "En Route",
                                            "Oceanic"};
    // The headings are in alertIndex order. An index outside 0..3 reads as Oceanic instead of
    // running off the array.
    const int32_t i = receiver.alertIndex >= 0 && receiver.alertIndex <= 3 ? receiver.alertIndex : 3;
    return std::string(kHeadings[i]) + " Phase of Flight";
}

std::string FdOceanicWarning(const ReceiverProfile& receiver) {
    if (!receiver.detectionOnly || receiver.alertIndex != 3)
        return {};
    return "Warning: FD (fault detection without exclusion) does not meet the oceanic "
           "requirement for fault detection and exclusion; an FD result is not an oceanic GO.";
}

std::vector<std::string> ReportInputLines(const PlanStamp& stamp) {
    std::vector<std::string> lines;
    lines.push_back("Maximum allowed outage: " + MaxAllowedOutageText(stamp.maxAllowedOutageMin));
    // Compares the engine settings the profile yields, not the profile's fields directly.
    if (!IsDefaultReceiver(SettingsOf(stamp.receiver)))
        lines.push_back("Receiver: " + DescribeReceiver(stamp.receiver));
    std::string removed;
    for (int prn = 1; prn <= 32; ++prn) {
        // PRN n is bit n - 1, so a mask of 5 (binary 101) lists "1, 3".
        if (((stamp.removedPrns >> (prn - 1)) & 1u) == 0)
            continue;
        if (!removed.empty())
            removed += ", ";
        removed += std::to_string(prn);
    }
    lines.push_back("Satellites removed: " + (removed.empty() ? std::string("none") : removed));
    if (stamp.outageWindows.empty()) {
        lines.push_back("Outage windows: none");
    } else {
        lines.push_back("Outage windows:");
        size_t at = 0;
        while (at < stamp.outageWindows.size()) {
            // The last line may have no newline: find then gives npos, and min brings it back to
            // the text's length.
            const size_t end = std::min(stamp.outageWindows.find('\n', at),
                                        stamp.outageWindows.size());
            // Blank lines are dropped: "a\n\nb" gives two indented entries, and at ends at 5, past
            // the size of 4, which stops the loop.
            if (end > at)
                lines.push_back("  " + stamp.outageWindows.substr(at, end - at));
            at = end + 1;
        }
    }
    return lines;
}

std::vector<ReportLine> BuildReportLines(const FlightSetup& flight,
                                         const ReceiverProfile& receiver) {
    std::vector<ReportLine> lines;
    lines.push_back({0, "************ Prediction Results ************"});
    lines.push_back({100, "          " + PhaseHeading(receiver)});
    // The departure the results were calculated for, never the form's current one.
    if (flight.results.known) {
        lines.push_back(
            {200, "Departure Date:                " + FormatReportDate(flight.results.departure)});
        lines.push_back(
            {300, "Departure Time:                " + FormatReportTime(flight.results.departure)});
    } else {
        lines.push_back({200, std::string("Departure Date:                ") + kNotRecordedText});
        lines.push_back({300, std::string("Departure Time:                ") + kNotRecordedText});
    }
    // GPS fills at most 400..1100 and the second block 1300..2000, so 1200 stays blank and the
    // last line falls on kReportLastY.
    AddBlock(&lines, 400, flight.gps, "*********** GPS is Available ***********",
             "********* GPS is not Available *********", "     Details for Maximum GPS Outage",
             "     No GPS Outage occurred for this flight.");
    // Both branches print flight.fde and differ in wording only. The FD verdicts carry one more
    // asterisk to keep the 40-character width of the others.
    if (receiver.detectionOnly) {
        AddBlock(&lines, 1300, flight.fde, "*********** FD is Available ************",
                 "********* FD is not Available **********", "     Details for Maximum FD Outage:",
                 "     No FD Outage occurred for this flight.");
    } else {
        AddBlock(&lines, 1300, flight.fde, "*********** FDE is Available ***********",
                 "********* FDE is not Available *********",
                 "     Details for Maximum FDE Outage:",
                 "     No FDE Outage occurred for this flight.");
    }
    return lines;
}

std::string MaxAllowedOutageText(float minutes) {
    char text[48];
    // Only an exactly whole value loses its decimals: 60 gives "60 min", but 59.999 gives "60.00
    // min".
    if (double(minutes) == std::floor(double(minutes)))
        std::snprintf(text, sizeof text, "%.0f min", double(minutes));
    else
        std::snprintf(text, sizeof text, "%.2f min", double(minutes));
    return text;
}

std::string MaxAllowedOutageOrigin(float minutes, float routeSpaceNm) {
    // The comparison is exact. For a Route Space of 10 NM the default is 60/7, so 8.57 typed by
    // hand counts as entered although both display as "8.57 min"; a typed value equal to the
    // default is credited to the Route Space.
    if (minutes != DefaultMaxAllowedOutageMin(routeSpaceNm))
        return "entered";
    char text[64];
    std::snprintf(text, sizeof text, "Route Space %g NM x 6/7", double(routeSpaceNm));
    return text;
}

std::string PositionText(double latDeg, double lonDeg) {
    char text[48];
    // The sign moves into the letter, with zero as N or E. Width 5 counts the point and the
    // decimal, so longitude gets three whole digits (-15 gives "015.0W"); latitude is not padded.
    // The letter follows the unrounded value, so -0.04 latitude reads "0.0S".
    std::snprintf(text, sizeof text, "%.1f%c %05.1f%c", std::fabs(latDeg), latDeg < 0 ? 'S' : 'N',
                  std::fabs(lonDeg), lonDeg < 0 ? 'W' : 'E');
    return text;
}

}  // namespace orvane
