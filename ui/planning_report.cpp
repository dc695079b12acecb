#include "planning_report.h"

#include <QBuffer>
#include <algorithm>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "core/flight_data.h"
#include "files/atomic_file.h"
#include "report_printer.h"

namespace {

// A heading, then the picture scaled to the page's width (and the room left), then a caption.
// Returns the y below it.
int DrawPicture(QPainter& painter, int y, const QString& heading, const QImage& picture,
                const QString& caption, int maxHeight) {
    const int width = painter.device()->width();
    QFont headingFont = ReportFont();
    headingFont.setBold(true);
    painter.setFont(headingFont);
    const QFontMetrics headingMetrics(headingFont, painter.device());
    painter.drawText(QPoint(0, y + headingMetrics.ascent()), heading);
    y += headingMetrics.height() * 3 / 2;
    painter.setFont(ReportFont());
    const QFontMetrics metrics(ReportFont(), painter.device());
    if (!caption.isEmpty()) {
        // As many lines as the caption takes: a long one is wrapped, never cut.
        const QRect box = metrics.boundingRect(QRect(0, y, width, maxHeight),
                                               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                               caption);
        painter.drawText(QRect(0, y, width, box.height()),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption);
        y += box.height() + metrics.height() / 2;
    }
    if (picture.isNull()) {
        painter.drawText(QPoint(0, y + metrics.ascent()), QStringLiteral("Not shown."));
        return y + metrics.height() * 2;
    }
    const QSize size =
        picture.size().scaled(width, std::max(1, maxHeight - y), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, y), size), picture);
    return y + size.height() + metrics.height();
}

}  // namespace

bool PaintPlanningReport(QPagedPaintDevice* device, const orvane::FlightSetup& flight,
                         const QString& outOfDateNote, const std::vector<std::string>& recordLines,
                         const PlanningReportViews& views) {
    QPainter painter;
    if (!painter.begin(device))
        return false;
    DrawReport(&painter, flight, outOfDateNote, views.report);

    // The record, as many pages as it takes.
    device->newPage();
    painter.setFont(ReportFont());
    const QFontMetrics metrics(ReportFont(), painter.device());
    const int pageHeight = device->height();
    int y = 0;
    const int pageWidth = device->width();
    // A line longer than the page (the receiver, an arrival gap, a caption) is wrapped onto
    // the lines below it, never cut at the margin.
    const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    for (const std::string& line : recordLines) {
        const QString text = QString::fromStdString(line);
        const int height = std::max(
            metrics.height(),
            metrics.boundingRect(QRect(0, 0, pageWidth, pageHeight), flags, text).height());
        if (y + height > pageHeight && y > 0) {
            device->newPage();
            y = 0;
        }
        painter.drawText(QRect(0, y, pageWidth, height), flags, text);
        y += height;
    }

    device->newPage();
    DrawPicture(painter, 0, QStringLiteral("DEPARTURE WINDOW"), views.heatMap, views.windowSummary,
                pageHeight);
    device->newPage();
    y = DrawPicture(painter, 0, QStringLiteral("ROUTE CHART"), views.routeChart, views.chartCaption,
                    pageHeight * 2 / 5);
    DrawPicture(painter, y, QStringLiteral("ROUTE MAP"), views.map, views.mapLegend, pageHeight);
    return painter.end();
}

bool WritePlanningReportPdf(const QString& path, const orvane::FlightSetup& flight,
                            const QString& outOfDateNote,
                            const std::vector<std::string>& recordLines,
                            const PlanningReportViews& views, QString* error) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kReportResolutionDpi);
        pdf.setTitle(QStringLiteral("Orvane Planning Report"));
        pdf.setCreator(QStringLiteral("Orvane ") + QStringLiteral(ORVANE_VERSION));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        if (!PaintPlanningReport(&pdf, flight, outOfDateNote, recordLines, views)) {
            *error = QStringLiteral("the report could not be drawn");
            return false;
        }
    }
    std::string reason;
    if (!orvane::WriteFileAtomically(path.toStdString(), buffer.data().toStdString(), &reason)) {
        *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}
