#pragma once
// Draws the one-page report on a printer or a print preview.

#include <QFont>
#include <QString>
#include <string>
#include <vector>

#include "core/receiver_profile.h"

class QPainter;
class QPrinter;

namespace orvane {
class FlightSetup;
}

/// Printer resolution (dots per inch) at which the report's fixed line positions, 100 device
/// pixels apart, leave room for the default font: a line every third of an inch.
constexpr int kReportResolutionDpi = 300;

/// Prepares a printer for the report: its resolution and a single page.
void PrepareReportPrinter(QPrinter* printer);

/// The report's fixed-pitch font, so that the padded labels line the values up.
QFont ReportFont();

/// What the page says beside the specified report: the receiver the results were computed
/// with (its phase heads the report, and FD is said as FD) and the inputs' lines printed below
/// it (the limit, the receiver, the satellites removed, the outage windows).
struct ReportContext {
    orvane::ReceiverProfile receiver;
    std::vector<std::string> inputLines;
};

/// Draws the report's lines at x = 0 and their fixed y positions (device pixels from the top of
/// the printable area), in ReportFont, then the inputs' lines below them. A note (why the
/// results are not those of the plan on screen) goes below the last line, marked, when given.
void DrawReport(QPainter* painter, const orvane::FlightSetup& flight,
                const QString& outOfDateNote = QString(),
                const ReportContext& context = ReportContext());

/// Prints page 1 of 1 on the printer. False when the printer could not be opened.
bool PrintReport(QPrinter* printer, const orvane::FlightSetup& flight,
                 const QString& outOfDateNote = QString(),
                 const ReportContext& context = ReportContext());
