/*
 * Draws the program's icons and progress frames with QPainter instead of loading image files. The
 * scalable pictures are laid out on a fixed grid, 63 units wide for the progress frame and 32 for
 * the others, and the painter's scale fits the grid to the size asked for, so pen widths and label
 * heights grow with it. The icons start from a transparent pixmap, while the progress frame paints
 * its whole background. The results icon is put together from the flag and the stop sign.
 */
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace pictures {
namespace {

// A new QPixmap has undefined contents, so without the fill the parts not painted would show
// garbage.
QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Bold text centred in a rectangle of the picture's own 32-unit grid.
void DrawLabel(QPainter& p, const QRectF& rect, const QString& text, int pixelSize,
               const QColor& color) {
    QFont font;
    font.setBold(true);
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

QPixmap ProgressFrame(int slot, int size) {
    // The remainder in C++ keeps the sign of the dividend, so adding the count and taking it again
    // brings a negative slot into range: -1 becomes the last frame.
    slot = ((slot % kProgressFrameCount) + kProgressFrameCount) % kProgressFrameCount;
    // The red grows up to slot 8 and shrinks after it: slot 3 has 3 red eighths, slot 8 the full
    // disc, slot 12 has 4.
    const int redEighths = slot <= 8 ? slot : 16 - slot;
    QPixmap pixmap(size, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 63.0, size / 63.0);
    // Blue background with light blue spots.
    p.fillRect(QRectF(0, 0, 63, 63), QColor(0, 40, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 170, 255));
    const QPointF spots[] = {{6, 7},  {55, 9},  {9, 54},  {57, 56}, {31, 4},
                             {4, 31}, {59, 32}, {32, 59}, {16, 18}, {47, 46}};
    for (const QPointF& s : spots)
        p.drawEllipse(s, 1.6, 1.6);
    // The disc: grey, with red eighths going round clockwise from the top.
    const QRectF disc(8.5, 8.5, 46, 46);
    p.setBrush(QColor(160, 160, 160));
    p.drawEllipse(disc);
    p.setBrush(QColor(220, 20, 20));
    // After slot 8 the red is taken away from the top in the same clockwise sense: slot 12 starts
    // at eighth 4 and paints 4 to 7.
    const int firstEighth = slot <= 8 ? 0 : slot - 8;
    for (int k = 0; k < redEighths; ++k) {
        const int eighth = firstEighth + k;
        // Qt counts pie angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Eighth 0 therefore starts at 45 degrees and spans 45 up to the top, and each later one
        // starts 45 degrees less.
        p.drawPie(disc, (90 - 45 * (eighth + 1)) * 16, 45 * 16);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    // The rim comes after the pies, which would cover its inner half, and has no brush, which
    // would paint over the red.
    p.drawEllipse(disc);
    // Crossed blades, turned 45 degrees per slot.
    p.translate(31.5, 31.5);
    // The origin was moved to the disc's centre first, so the blades turn about it and not about
    // the picture's corner.
    p.rotate(45.0 * slot);
    p.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-18, 0), QPointF(18, 0));
    p.drawLine(QPointF(0, -18), QPointF(0, 18));
    p.setPen(QPen(QColor(30, 30, 30), 1.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
    return pixmap;
}

QPixmap GoFlag(int size) {
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(90, 60, 30), 1.5));
    p.drawLine(QPointF(7, 2), QPointF(7, 21));
    QPainterPath flag;
    flag.moveTo(7.5, 3);
    flag.cubicTo(13, 1, 18, 6, 27, 3.5);
    flag.lineTo(27, 13.5);
    // The lower edge runs back from right to left with each point 10 units below its partner on
    // the upper edge, which keeps the flag equally high along the wave.
    flag.cubicTo(18, 16, 13, 11, 7.5, 13);
    flag.closeSubpath();
    p.setPen(QPen(QColor(0, 90, 0), 0.8));
    p.setBrush(QColor(20, 170, 40));
    p.drawPath(flag);
    DrawLabel(p, QRectF(0, 21, 32, 11), QStringLiteral("GO"), 10, QColor(0, 120, 0));
    return pixmap;
}

QPixmap StopSign(int size) {
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    QPolygonF octagon;
    for (int k = 0; k < 8; ++k) {
        // The 22.5 degree offset puts the corners either side of the axes, so the octagon has a
        // flat edge at the top instead of a point.
        const double a = qDegreesToRadians(22.5 + 45.0 * k);
        octagon << QPointF(16 + 15 * std::cos(a), 16 + 15 * std::sin(a));
    }
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(QColor(200, 0, 0));
    p.drawPolygon(octagon);
    DrawLabel(p, QRectF(0, 0, 32, 32), QStringLiteral("STOP"), 8, Qt::white);
    return pixmap;
}

QIcon ApplicationIcon() {
    QIcon icon;
    // Each size is painted on its own, so the icon holds a sharp picture for each of the four
    // instead of scaling one.
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap = Blank(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        // An ocean globe under a satellite.
        p.setPen(QPen(QColor(0, 50, 120), 1.0));
        p.setBrush(QColor(30, 110, 200));
        p.drawEllipse(QRectF(3, 9, 22, 22));
        p.setPen(QPen(QColor(200, 230, 255), 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(9, 9, 10, 22));
        p.drawLine(QPointF(3, 20), QPointF(25, 20));
        p.setPen(QPen(QColor(60, 60, 60), 1.0));
        p.setBrush(QColor(240, 200, 40));
        p.drawRect(QRectF(23, 3, 5, 5));
        p.setBrush(QColor(40, 80, 160));
        p.drawRect(QRectF(18.5, 4.5, 4, 2));
        p.drawRect(QRectF(28.5, 4.5, 3, 2));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Painted at 32 pixels only, so a grid unit is a pixel and no scale is needed.
QIcon AboutIcon() {
    QPixmap pixmap = Blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 60, 140), 1.5));
    p.setBrush(QColor(230, 240, 255));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    DrawLabel(p, QRectF(3, 3, 26, 26), QStringLiteral("?"), 20, QColor(0, 60, 140));
    return QIcon(pixmap);
}

QIcon ResultsIcon() {
    QPixmap pixmap = Blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 4, GoFlag(24));
    // Drawn second, the sign covers the flag where they overlap, from x 12 to 24 and y 10 to 28.
    p.drawPixmap(12, 10, StopSign(20));
    return QIcon(pixmap);
}

}  // namespace pictures
