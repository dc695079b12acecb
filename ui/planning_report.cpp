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

// A heading in bold, then the caption wrapped to the page's width. Returns the y below them;
// with no painter, only measures.
int DrawHeading(QPainter* painter, QPaintDevice* device, int y, const QString& heading,
                const QString& caption) {
    const int width = device->width();
    QFont headingFont = ReportFont();
    headingFont.setBold(true);
    const QFontMetrics headingMetrics(headingFont, device);
    if (painter) {
        painter->setFont(headingFont);
        painter->drawText(QPoint(0, y + headingMetrics.ascent()), heading);
        painter->setFont(ReportFont());
    }
    y += headingMetrics.height() * 3 / 2;
    const QFontMetrics metrics(ReportFont(), device);
    if (!caption.isEmpty()) {
        // As many lines as the caption takes: a long one is wrapped, never cut.
        const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
        const QRect box = metrics.boundingRect(QRect(0, y, width, device->height()), flags, caption);
        if (painter)
            painter->drawText(QRect(0, y, width, box.height()), flags, caption);
        y += box.height() + metrics.height() / 2;
    }
    return y;
}

// A heading, then the picture scaled to the page's width (and the room left), then a caption.
// Returns the y below it.
int DrawPicture(QPainter& painter, int y, const QString& heading, const QImage& picture,
                const QString& caption, int maxHeight) {
    QPaintDevice* device = painter.device();
    y = DrawHeading(&painter, device, y, heading, caption);
    const QFontMetrics metrics(ReportFont(), device);
    if (picture.isNull()) {
        painter.drawText(QPoint(0, y + metrics.ascent()), QStringLiteral("Not shown."));
        return y + metrics.height() * 2;
    }
    const QSize size =
        picture.size().scaled(device->width(), std::max(1, maxHeight - y), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, y), size), picture);
    return y + size.height() + metrics.height();
}

// A picture of rows under a header, at the page's width: where it is taller than the room, it is
// cut between rows over as many pages as it takes, the header repeated on each, so that a
// window of a day at 1-minute steps stays as legible as one of an hour.
void DrawRowsPicture(QPainter& painter, QPagedPaintDevice* device, const QString& heading,
                     const QImage& picture, const QString& caption, int headerPx, int rowPx) {
    const int pageWidth = device->width();
    const int pageHeight = device->height();
    const int captionBottom = DrawHeading(nullptr, device, 0, heading, caption);
    const double scale = picture.isNull() ? 1.0 : double(pageWidth) / picture.width();
    if (picture.isNull() || rowPx <= 0 || headerPx + rowPx > picture.height() ||
        captionBottom + picture.height() * scale <= pageHeight) {
        DrawPicture(painter, 0, heading, picture, caption, pageHeight);
        return;
    }
    const int rows = (picture.height() - headerPx) / rowPx;
    const int tailPx = picture.height() - headerPx - rows * rowPx;  // the legend under the rows
    // Rows on a page: what fits under the heading (and the caption on the first), the header
    // repeated and room for the legend.
    const auto fitting = [&](int top) {
        return std::max(1, int((pageHeight - top - (headerPx + tailPx) * scale) / (rowPx * scale)));
    };
    const int firstRows = fitting(captionBottom);
    const int laterRows = fitting(DrawHeading(nullptr, device, 0, heading, QString()));
    const int pages = 1 + (std::max(0, rows - firstRows) + laterRows - 1) / laterRows;
    const QImage header = picture.copy(0, 0, picture.width(), headerPx);
    int first = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device->newPage();
        const QString title = heading + QStringLiteral(", page %1 of %2").arg(page + 1).arg(pages);
        // The caption goes with the first page; the others have the heading alone.
        const int y = DrawHeading(&painter, device, 0, title, page == 0 ? caption : QString());
        const int count = std::min(page == 0 ? firstRows : laterRows, rows - first);
        const int bottomPx = page == pages - 1 ? tailPx : 0;
        QImage slice(picture.width(), headerPx + count * rowPx + bottomPx, picture.format());
        slice.fill(Qt::white);
        QPainter sliced(&slice);
        sliced.drawImage(0, 0, header);
        sliced.drawImage(QPoint(0, headerPx), picture.copy(0, headerPx + first * rowPx,
                                                            picture.width(), count * rowPx + bottomPx));
        sliced.end();
        painter.drawImage(QRect(0, y, pageWidth, int(slice.height() * scale)), slice);
        first += count;
    }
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
    DrawRowsPicture(painter, device, QStringLiteral("DEPARTURE WINDOW"), views.heatMap,
                    views.windowSummary, views.heatMapHeaderPx, views.heatMapRowPx);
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
