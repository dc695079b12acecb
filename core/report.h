#pragma once
// The one-page text report of the latest results: departure, then for GPS and for FDE the
// verdict and the details of the longest outage.

#include <string>
#include <vector>

#include "core/flight_data.h"
#include "core/plan_copy.h"
#include "core/receiver_profile.h"

namespace orvane {

struct ReportLine {
    int y;  // fixed position on the page, 0..2000 in steps of 100
    std::string text;
};

constexpr int kReportLineSpacing = 100;
constexpr int kReportLastY = 2000;
// Shown for results whose departure the saved file does not record.
constexpr char kNotRecordedText[] = "not recorded with these results";

/// The report's lines, top to bottom. The departure is the one the results were calculated
/// for (flight.results). Lines whose condition does not hold are absent; their
/// places stay empty (y never moves up). The heading names the receiver's phase of flight, and
/// with detection only (FD) the report says FD wherever the oceanic one says FDE, so that an FD
/// result never reads as an FDE one; the default receiver gives the report as specified.
std::vector<ReportLine> BuildReportLines(const FlightSetup& flight,
                                         const ReceiverProfile& receiver = ReceiverProfile());

/// "FDE", or "FD" for detection only: the function a result is about.
const char* IntegrityFunctionName(const ReceiverProfile& receiver);

/// "Oceanic Phase of Flight", "Terminal Phase of Flight", ...
std::string PhaseHeading(const ReceiverProfile& receiver);

/// The warning an FD result of the oceanic phase carries (oceanic operation needs exclusion);
/// "" for any other receiver.
std::string FdOceanicWarning(const ReceiverProfile& receiver);

/// The lines the printed page adds below the specified report: the maximum allowed outage, the
/// receiver when it is not the default, the satellites removed and the outage windows in force.
std::vector<std::string> ReportInputLines(const PlanStamp& stamp);

/// A real number with 5 significant digits in the style of the C runtime's _gcvt: fixed
/// notation when 5 digits can show it, exponent notation otherwise, trailing zeros dropped,
/// always a decimal point (450 -> "450.", 48.5 -> "48.5", -30.25 -> "-30.25").
std::string FormatGcvt(double value, int significantDigits = 5);

/// A maximum allowed outage for people: whole minutes as they are, others to two decimals
/// (60/7 -> "8.57"), with " min".
std::string MaxAllowedOutageText(float minutes);

/// Where a maximum allowed outage comes from: the Route Space's default (Route Space x 6/7,
/// unrounded) or a value entered, as "Route Space 10 NM x 6/7" or "entered".
std::string MaxAllowedOutageOrigin(float minutes, float routeSpaceNm);

/// month/day/year, no leading zeros.
std::string FormatReportDate(const DateTime& value);
/// hour:minute:second, minutes and seconds with two digits (9:00:00, 14:07:05).
std::string FormatReportTime(const DateTime& value);

/// A position as every view and output writes it: "53.5N 015.0W".
std::string PositionText(double latDeg, double lonDeg);

}  // namespace orvane
