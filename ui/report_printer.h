#pragma once
// Draws the one-page report on a printer or a print preview.

#include <QFont>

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

/// Draws the report's lines at x = 0 and their fixed y positions (device pixels from the top of
/// the printable area), in ReportFont. A note (why the results are not those of the plan on
/// screen) goes below the last line, marked, when given.
void DrawReport(QPainter* painter, const orvane::FlightSetup& flight,
                const QString& outOfDateNote = QString());

/// Prints page 1 of 1 on the printer. False when the printer could not be opened.
bool PrintReport(QPrinter* printer, const orvane::FlightSetup& flight,
                 const QString& outOfDateNote = QString());
