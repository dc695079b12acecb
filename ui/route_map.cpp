/*
 * Draws a flight's route, its outages, interference areas and an availability grid over
 * shorelines, on an azimuthal equidistant map centred on the route. The setters store what they
 * are given and ask for a repaint; only Show also refits the view, so areas and grid cells never
 * move or widen it. On screen and in pictures alike everything goes through Paint, which takes the
 * canvas size as an argument. A position is projected about m_centre to plane coordinates in
 * radians, and ToPixel then scales these with the box that Fit left. LegendText is built from the
 * same stored state, so words and drawing have to be changed together.
 */
#include "route_map.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "picture_menu.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// About 101.5 degrees of arc from the centre. Lines and DrawLayer share this limit, so lines and
// cells end at the same circle.
constexpr double kVisibleArcRad = kPi / 2.0 + 0.2;  // shorelines drawn a little past 90 deg
// Smallest half width of the view before padding. It stops a very short route from being magnified
// without bound, and it keeps the box from having zero width, by which ToPixel would divide.
constexpr double kMinHalfSpanRad = 8.0 * kPi / 180.0;
// Measured in the projected plane, about 20 degrees. Line data has to be sampled more densely than
// this, or Lines cuts it between its points.
constexpr double kBreakRad = 0.35;  // a jump larger than this between neighbours is a break
constexpr int kMarginPx = 12;

}  // namespace

CRouteMap::CRouteMap(const std::filesystem::path& coastlines, QWidget* parent) : QWidget(parent) {
    orvane::CoastlineRead read = orvane::ReadCoastlines(coastlines);
    // A failed read is not fatal: the map works without shorelines, and the error text is kept for
    // the end of the legend.
    if (read.ok)
        m_shorelines = std::move(read.lines);
    else
        m_coastlineError = QString::fromStdString(read.error);
    setMinimumSize(200, 150);
    setToolTip(QStringLiteral("The route with its longest FDE (red) and GPS (purple) outages"));
    // Picture is called without a size here, so the menu's image has the widget's size at the
    // moment it is asked for.
    AddPictureMenu(this, [this] { return Picture(); });
}

void CRouteMap::Show(const orvane::RouteExport& data, const QString& note, const QString& title) {
    m_data = data;
    m_note = note;
    m_title = title;
    // Has to come before Fit, which takes centre and extent from this path and not from the
    // waypoints in data.route.
    m_routePath = orvane::RoutePath(data.route);
    Fit();
    update();
}

void CRouteMap::SetAreas(const std::vector<orvane::AreaOnMap>& areas, const QString& level) {
    m_areas = areas;
    m_areaLevel = level;
    update();
}

void CRouteMap::SetAvailability(const orvane::AvailabilityLayer* layer, int epoch,
                                const std::vector<orvane::LatLonDeg>& aircraft, bool outOfDate) {
    // Only the pointer is kept, so the layer must stay alive until another one or null is set;
    // every repaint reads it. The aircraft positions, in contrast, are copied.
    m_layer = layer;
    m_layerEpoch = epoch;
    m_layerOutOfDate = outOfDate;
    // Without a layer there is no time for the aircraft to belong to, so the dots go with it.
    m_aircraft = layer ? aircraft : std::vector<orvane::LatLonDeg>();
    update();
}

void CRouteMap::DrawLayer(QPainter& painter, const QSize& canvas) const {
    // LegendText makes the same test, so the legend speaks of the layer exactly when its epoch can
    // be drawn.
    if (!m_layer || m_layerEpoch < 0 || size_t(m_layerEpoch) >= m_layer->times.size())
        return;
    const orvane::MapGrid& g = m_layer->grid;
    painter.setPen(Qt::NoPen);
    for (int32_t r = 0; r < g.rows; ++r) {
        // Rows count northward from the south edge, columns eastward from the west edge. With
        // southDeg 40 and cellDeg 2, row 3 spans 46 to 48.
        const double south = g.southDeg + r * g.cellDeg, north = south + g.cellDeg;
        for (int32_t c = 0; c < g.cols; ++c) {
            const double west = g.westDeg + c * g.cellDeg, east = west + g.cellDeg;
            // A cell past the drawn hemisphere has no place on this map.
            if (orvane::ProjectAzimuthalEquidistant(m_centre, (south + north) / 2,
                                                    (west + east) / 2)
                    .arcRad > kVisibleArcRad)
                continue;
            const bool available = m_layer->Available(size_t(m_layerEpoch), r, c);
            QColor fill = available ? LayerAvailableColour() : LayerUnavailableColour();
            // Out of date, both states turn grey, but the opacity still differs (25 against 90),
            // so the pattern of cells without availability can still be made out.
            if (m_layerOutOfDate)
                fill = QColor(120, 120, 120, available ? 25 : 90);
            painter.setBrush(fill);
            painter.drawPolygon(QPolygonF({ToPixel(south, west, canvas), ToPixel(south, east, canvas),
                                           ToPixel(north, east, canvas),
                                           ToPixel(north, west, canvas)}));
        }
    }
    painter.setBrush(Qt::NoBrush);
}

// The box starts at the smallest size and only grows. If the path reaches x = 0.3 rad and nothing
// further left than the centre, x runs from -0.140 to 0.3; a sixth of that width, 0.073, is then
// added on both sides, giving -0.213 to 0.373. An empty path leaves the padded smallest box.
void CRouteMap::Fit() {
    // Set first, since the projections in the loop are made about this centre.
    m_centre = orvane::CentreOf(m_routePath);
    m_minX = m_minY = -kMinHalfSpanRad;
    m_maxX = m_maxY = kMinHalfSpanRad;
    for (const auto& [lat, lon] : m_routePath) {
        const orvane::MapPoint p = orvane::ProjectAzimuthalEquidistant(m_centre, lat, lon);
        m_minX = std::min(m_minX, p.x), m_maxX = std::max(m_maxX, p.x);
        m_minY = std::min(m_minY, p.y), m_maxY = std::max(m_maxY, p.y);
    }
    // A sixth again on every side, so that the coasts around the route are seen.
    const double padX = (m_maxX - m_minX) / 6.0, padY = (m_maxY - m_minY) / 6.0;
    m_minX -= padX, m_maxX += padX, m_minY -= padY, m_maxY += padY;
}

QPointF CRouteMap::ToWidget(double latDeg, double lonDeg) const {
    return ToPixel(latDeg, lonDeg, size());
}

QPointF CRouteMap::ToPixel(double latDeg, double lonDeg, const QSize& canvas) const {
    return ToPixel(orvane::ProjectAzimuthalEquidistant(m_centre, latDeg, lonDeg), canvas);
}

// The smaller of the two ratios wins, so the whole box fits inside the margins. A 624 by 424
// canvas and a box of 0.6 by 0.5 rad give 1000 and 800 pixels per radian; 800 is used and the
// spare width is shared left and right. The floor keeps the scale positive when the canvas is
// smaller than its margins.
QPointF CRouteMap::ToPixel(const orvane::MapPoint& p, const QSize& canvas) const {
    // One scale for both axes, the box's middle in the canvas' middle.
    const double pxPerRad =
        std::max(1e-6, std::min((canvas.width() - 2.0 * kMarginPx) / (m_maxX - m_minX),
                                (canvas.height() - 2.0 * kMarginPx) / (m_maxY - m_minY)));
    const double midX = (m_minX + m_maxX) / 2.0, midY = (m_minY + m_maxY) / 2.0;
    // The y term is subtracted because pixel rows count downward while the map's y counts upward.
    return QPointF(canvas.width() / 2.0 + (p.x - midX) * pxPerRad,
                   canvas.height() / 2.0 - (p.y - midY) * pxPerRad);
}

// Splits a run of points into the pieces that can be drawn. Hidden points are dropped and end the
// current piece, so five points with the third hidden give two lines of two. The result is empty
// when no point is visible, and a piece may hold a single point.
std::vector<QPolygonF> CRouteMap::Lines(const std::vector<std::pair<double, double>>& pointsDeg,
                                        const QSize& canvas) const {
    std::vector<QPolygonF> lines(1);
    orvane::MapPoint previous{0.0, 0.0, 0.0};
    bool havePrevious = false;
    for (const auto& [lat, lon] : pointsDeg) {
        const orvane::MapPoint p = orvane::ProjectAzimuthalEquidistant(m_centre, lat, lon);
        const bool jump =
            havePrevious && std::hypot(p.x - previous.x, p.y - previous.y) > kBreakRad;
        // At a jump the point itself is still drawn, as the start of the next piece. The emptiness
        // check keeps a long hidden stretch from opening more than one new piece.
        if (p.arcRad > kVisibleArcRad || jump) {
            if (!lines.back().isEmpty())
                lines.emplace_back();
        }
        if (p.arcRad <= kVisibleArcRad)
            lines.back() << ToPixel(p, canvas);
        // Updated for hidden points too, so a jump is always measured between true neighbours in
        // the input.
        previous = p;
        havePrevious = true;
    }
    if (lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// In widget pixels, one point per path point. Unlike the painted route it is not cut at jumps or
// at the visible limit.
QPolygonF CRouteMap::RouteLine() const {
    QPolygonF line;
    for (const auto& [lat, lon] : m_routePath)
        line << ToWidget(lat, lon);
    return line;
}

void CRouteMap::DrawGraticule(QPainter& painter, const QSize& canvas) const {
    painter.setPen(QPen(QColor(190, 205, 220), 0.8));
    std::vector<std::pair<double, double>> line;
    // Stops before 180, which is the same meridian as -180. The parallels below do run to 180, to
    // close their circle.
    for (int lon = -180; lon < 180; lon += 10) {
        line.clear();
        for (int lat = -80; lat <= 80; lat += 2)
            line.emplace_back(lat, lon);
        for (const QPolygonF& part : Lines(line, canvas))
            painter.drawPolyline(part);
    }
    for (int lat = -80; lat <= 80; lat += 10) {
        line.clear();
        for (int lon = -180; lon <= 180; lon += 2)
            line.emplace_back(lat, lon);
        for (const QPolygonF& part : Lines(line, canvas))
            painter.drawPolyline(part);
    }
}

void CRouteMap::DrawShorelines(QPainter& painter, const QSize& canvas) const {
    painter.setPen(QPen(QColor(90, 110, 90), 1.0));
    std::vector<std::pair<double, double>> line;
    for (const auto& shore : m_shorelines) {
        line.clear();
        for (const orvane::ShorePoint& p : shore)
            line.emplace_back(p.latDeg, p.lonDeg);
        for (const QPolygonF& part : Lines(line, canvas))
            painter.drawPolyline(part);
    }
}

void CRouteMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, size());
}

// The order of the steps is the stacking order: each covers what was drawn before it, and the
// legend comes last. Pen widths and marker sizes are in pixels and do not grow with the canvas.
void CRouteMap::Paint(QPainter& painter, const QSize& canvas) const {
    const QRect area(QPoint(0, 0), canvas);
    painter.fillRect(area, QColor(236, 243, 250));
    painter.setRenderHint(QPainter::Antialiasing);
    DrawGraticule(painter, canvas);
    DrawLayer(painter, canvas);
    DrawShorelines(painter, canvas);

    // Interference areas under the route, those the flight can meet over those it cannot.
    for (const bool inForce : {false, true}) {
        for (const orvane::AreaOnMap& a : m_areas) {
            if (a.inForce != inForce)
                continue;
            std::vector<std::pair<double, double>> outline;
            for (const orvane::LatLonDeg& p : a.outline)
                outline.emplace_back(p.latDeg, p.lonDeg);
            const QColor edge = inForce ? InterferenceColour() : InterferenceOutOfForceColour();
            QColor fill = edge;
            fill.setAlpha(inForce ? 60 : 35);
            const std::vector<QPolygonF> parts = Lines(outline, canvas);
            painter.setPen(QPen(edge, 1.5, inForce ? Qt::SolidLine : Qt::DashLine));
            // Only an outline that came through in one piece is closed and filled. Closing each
            // piece of a broken one would draw false edges and fill shapes the area does not have.
            painter.setBrush(parts.size() == 1 ? QBrush(fill) : QBrush(Qt::NoBrush));
            for (const QPolygonF& part : parts) {
                if (parts.size() == 1)
                    painter.drawPolygon(part);
                else
                    painter.drawPolyline(part);
            }
            painter.setBrush(Qt::NoBrush);
            if (!parts.empty() && !parts.front().isEmpty()) {
                // The name at the area's top edge, inside the map.
                QPointF top = parts.front().front();
                for (const QPolygonF& part : parts)
                    for (const QPointF& p : part)
                        if (p.y() < top.y())
                            top = p;
                painter.setPen(edge.darker(130));
                painter.drawText(top + QPointF(-20, -4), QString::fromStdString(a.label));
            }
        }
    }

    if (!m_routePath.empty()) {
        painter.setPen(QPen(RouteColour(), 2.0));
        for (const QPolygonF& part : Lines(m_routePath, canvas))
            painter.drawPolyline(part);
        for (const orvane::ExportOutage& outage : m_data.outages) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            const bool adsb = outage.kind.rfind("ADS-B", 0) == 0;
            // Kinds are compared as exact text, and one that matches none of these takes the GPS
            // colour.
            const QColor colour = outage.kind == "FDE"         ? FdeOutageColour()
                                  : outage.kind == "ADS-B NIC"  ? AdsbNicOutageColour()
                                  : outage.kind == "ADS-B NACp" ? AdsbNacpOutageColour()
                                                                : GpsOutageColour();
            // ADS-B outages dashed and thinner, so that an FDE outage under one still shows.
            painter.setPen(QPen(colour, adsb ? 3.0 : 5.0, adsb ? Qt::DashLine : Qt::SolidLine,
                                Qt::RoundCap));
            for (const QPolygonF& part : Lines(outage.path, canvas))
                painter.drawPolyline(part);
        }
        // pointSize() is -1 for a font set in pixels, and the floor of 7 covers that too. The font
        // stays on the painter, so with a route the legend is also written in it.
        painter.setFont(QFont(font().family(), std::max(7, font().pointSize() - 1)));
        // Every waypoint is marked; a label that would cover one already written is left out,
        // the first and last waypoints' labels first, so that the ends are always named.
        const QFontMetricsF metrics(painter.font());
        std::vector<QRectF> labels;
        const size_t count = m_data.route.size();
        std::vector<size_t> order;
        // Five waypoints give the order 0, 4, 1, 2, 3. A single one gives 0, 0: its mark is drawn
        // twice in the same place, and the overlap test drops the repeated label.
        if (count > 0)
            order = {0, count - 1};
        for (size_t i = 1; i + 1 < count; ++i)
            order.push_back(i);
        for (size_t i : order) {
            const orvane::ExportPoint& w = m_data.route[i];
            const QPointF at = ToPixel(w.latDeg, w.lonDeg, canvas);
            painter.setPen(QPen(RouteColour(), 1.0));
            painter.setBrush(Qt::white);
            painter.drawEllipse(at, 3.5, 3.5);
            const QString ident = QString::fromStdString(w.ident);
            // The offset must equal the one in drawText below, or the overlap test would judge a
            // box where the label is not.
            const QRectF box = metrics.boundingRect(ident).translated(at + QPointF(5, -5));
            if (std::any_of(labels.begin(), labels.end(),
                            [&](const QRectF& r) { return r.intersects(box); }))
                continue;
            labels.push_back(box);
            painter.setPen(Qt::black);
            painter.drawText(at + QPointF(5, -5), ident);
        }
    }

    // Each pass's aircraft at the layer's time: the band's spread along the route.
    for (const orvane::LatLonDeg& p : m_aircraft) {
        // Outside the route block, so the aircraft are drawn even when there is no route.
        const QPointF at = ToPixel(p.latDeg, p.lonDeg, canvas);
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(QColor(255, 220, 0));
        painter.drawEllipse(at, 4.0, 4.0);
    }
    painter.setBrush(Qt::NoBrush);

    painter.setPen(Qt::black);
    const QString legend = LegendText();
    // On a light panel of its own, so that shorelines never run through the words.
    const QRect textArea = area.adjusted(6, 4, -6, -4);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // Measured with the same rectangle, flags and font as the drawing below, so that the panel
    // fits the wrapped text.
    const QRect used = painter.boundingRect(textArea, flags, legend);
    painter.fillRect(used.adjusted(-4, -2, 4, 2), QColor(255, 255, 255, 210));
    painter.drawText(textArea, flags, legend);
}

// The opening sentence is the first that applies: no route, the caller's note, no outages, or the
// colour key. A note therefore replaces the red and purple key. The other parts are appended,
// except the title, which is put on a line above.
QString CRouteMap::LegendText() const {
    QString legend;
    if (m_routePath.empty())
        legend = QStringLiteral("No route to show.");
    else if (!m_note.isEmpty())
        legend = m_note;
    else if (m_data.outages.empty())
        legend = QStringLiteral("No FDE or GPS outage of a minute or more.");
    else
        legend = QStringLiteral("Red: longest FDE outage. Purple: longest GPS outage.");
    if (std::any_of(m_data.outages.begin(), m_data.outages.end(),
                    [](const orvane::ExportOutage& o) { return o.kind.rfind("ADS-B", 0) == 0; }))
        legend += QStringLiteral(" Orange dashes: longest ADS-B NIC outage. Teal dashes: longest "
                                 "ADS-B NACp outage.");
    if (!m_areas.empty()) {
        const bool any = std::any_of(m_areas.begin(), m_areas.end(),
                                     [](const orvane::AreaOnMap& a) { return a.inForce; });
        // All three arguments go in at once, so a percent sign in the level text is not taken for
        // a placeholder. With level FL350 and no area in force it reads "GNSS interference areas
        // at FL350, grey: none in force during the flight at that level."
        legend += QStringLiteral(" %1 at %2%3.")
                      .arg(any ? QStringLiteral("Orange: GNSS interference areas in force during "
                                                "the flight,")
                               : QStringLiteral("GNSS interference areas"),
                           m_areaLevel,
                           any ? QStringLiteral("; grey: not in force then or not at that level")
                               : QStringLiteral(", grey: none in force during the flight at that "
                                                "level"));
    }
    if (m_layer && m_layerEpoch >= 0 && size_t(m_layerEpoch) < m_layer->times.size()) {
        const orvane::DateTime at = m_layer->times[size_t(m_layerEpoch)];
        legend += m_layerOutOfDate
                      ? QStringLiteral(" Grey cells: an availability layer of other inputs "
                                       "(out of date).")
                      : QString::asprintf(" At %02d:%02d UTC: red cells without FDE, green "
                                          "with; yellow dots: each pass's aircraft.",
                                          at.GetHour(), at.GetMinute());
    }
    if (!m_title.isEmpty())
        legend = m_title + QStringLiteral("\n") + legend;
    if (!m_coastlineError.isEmpty())
        legend += QStringLiteral("\nShorelines not shown: ") + m_coastlineError;
    return legend;
}

QImage CRouteMap::Picture(const QSize& size) const {
    // A default QSize is -1 by -1 and so not valid, which selects the widget's size. Another shape
    // of canvas shows the same box at another scale, without a new Fit.
    const QSize canvas = size.isValid() ? size : this->size();
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter, canvas);
    return image;
}
