#include "report_printer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "core/flight_data.h"
#include "core/report.h"

void PrepareReportPrinter(QPrinter* printer) {
    printer->setResolution(kReportResolutionDpi);
    printer->setFromTo(1, 1);
    printer->setDocName(QStringLiteral("Orvane Prediction Results"));
}

QFont ReportFont() {
    // The labels are padded for a fixed pitch; 10 pt keeps the longest line well inside the
    // page at the report's 100-pixel line steps.
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void DrawReport(QPainter* painter, const orvane::FlightSetup& flight) {
    painter->setFont(ReportFont());
    const QFontMetrics metrics(painter->font(), painter->device());
    for (const orvane::ReportLine& line : orvane::BuildReportLines(flight)) {
        // y is the top of the line, as text is placed on the page.
        painter->drawText(QPoint(0, line.y + metrics.ascent()), QString::fromStdString(line.text));
    }
}

bool PrintReport(QPrinter* printer, const orvane::FlightSetup& flight) {
    QPainter painter;
    if (!painter.begin(printer)) {
        return false;
    }
    DrawReport(&painter, flight);
    return painter.end();
}
