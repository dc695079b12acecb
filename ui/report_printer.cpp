#include "report_printer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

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

void DrawReport(QPainter* painter, const orvane::FlightSetup& flight,
                const QString& outOfDateNote, const ReportContext& context) {
    painter->setFont(ReportFont());
    const QFontMetrics metrics(painter->font(), painter->device());
    int below = 0;
    for (const orvane::ReportLine& line : orvane::BuildReportLines(flight, context.receiver)) {
        // y is the top of the line, as text is placed on the page.
        painter->drawText(QPoint(0, line.y + metrics.ascent()), QString::fromStdString(line.text));
        below = std::max(below, line.y + metrics.height());
    }
    // The inputs below the specified lines, after one line step left empty.
    std::vector<std::string> extra = context.inputLines;
    if (const std::string fd = orvane::FdOceanicWarning(context.receiver); !fd.empty())
        extra.push_back(fd);
    int y = orvane::kReportLastY + 2 * orvane::kReportLineSpacing;
    for (const std::string& text : extra) {
        painter->drawText(QPoint(0, y + metrics.ascent()), QString::fromStdString(text));
        below = std::max(below, y + metrics.height());
        y += orvane::kReportLineSpacing;
    }
    if (outOfDateNote.isEmpty())
        return;
    // Two line steps below the last line, in bold, across the page.
    QFont bold = ReportFont();
    bold.setBold(true);
    painter->setFont(bold);
    const QRect box(0, below + 200, painter->device()->width(), metrics.height() * 6);
    painter->drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      QStringLiteral("NOTE: ") + outOfDateNote);
    painter->setFont(ReportFont());
}

bool PrintReport(QPrinter* printer, const orvane::FlightSetup& flight,
                 const QString& outOfDateNote, const ReportContext& context) {
    QPainter painter;
    if (!painter.begin(printer)) {
        return false;
    }
    DrawReport(&painter, flight, outOfDateNote, context);
    return painter.end();
}
