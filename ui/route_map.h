#pragma once
// The route on a map of the world's shorelines: waypoints labelled, the longest FDE and GPS
// outages drawn in colour along the route. Azimuthal equidistant about the route's centre, so a
// route across 180 degrees or over a pole is one line like any other.

#include <QPolygonF>
#include <QWidget>
#include <vector>

#include "core/availability_map.h"
#include "core/interference_area.h"
#include "formats/coastlines.h"
#include "formats/route_export.h"
#include "geometry/map_projection.h"

class CRouteMap : public QWidget {
    Q_OBJECT
public:
    /// Reads the shorelines once; without them the map still draws the route and says why.
    explicit CRouteMap(const std::filesystem::path& coastlines = orvane::DefaultCoastlinePath(),
                       QWidget* parent = nullptr);

    /// Draws the route and its outages; the map shows only what it is given. note: why no
    /// outages are drawn (nothing calculated, or results of other inputs); it takes the
    /// legend's place.
    /// title names what is drawn when it is not the plan's route ("NAT track A entered ...").
    void Show(const orvane::RouteExport& data, const QString& note = QString(),
              const QString& title = QString());
    /// Interference areas drawn under the route at the cruise level: orange where the flight
    /// can meet them (in force during it), grey where not. level: "FL350", for the legend.
    void SetAreas(const std::vector<orvane::AreaOnMap>& areas, const QString& level);
    const std::vector<orvane::AreaOnMap>& areas() const { return m_areas; }
    /// The availability layer under the route at one of its epochs (the layer is the caller's
    /// and must outlive its showing; null clears it), with each pass's aircraft where it is
    /// then. outOfDate: the layer is not of the plan now; its cells are drawn grey.
    void SetAvailability(const orvane::AvailabilityLayer* layer, int epoch,
                         const std::vector<orvane::LatLonDeg>& aircraft, bool outOfDate);
    int availabilityEpoch() const { return m_layer ? m_layerEpoch : -1; }
    const std::vector<orvane::LatLonDeg>& aircraft() const { return m_aircraft; }

    /// The words on the map: what the colours are, or why nothing is drawn.
    QString LegendText() const;
    /// The outages drawn.
    const orvane::RouteExport& shown() const { return m_data; }

    /// Where a position is drawn, in widget pixels.
    QPointF ToWidget(double latDeg, double lonDeg) const;
    /// The route line as drawn (widget pixels), for checking.
    QPolygonF RouteLine() const;
    /// Why the shorelines are missing, or empty.
    QString coastlineError() const { return m_coastlineError; }
    /// The map as a picture, for saving, copying and the planning report.
    QImage Picture(const QSize& size = QSize()) const;
    /// Draws the map on a canvas of the given size.
    void Paint(QPainter& painter, const QSize& canvas) const;

    static QColor RouteColour() { return QColor(20, 60, 160); }
    static QColor FdeOutageColour() { return QColor(220, 30, 30); }
    static QColor GpsOutageColour() { return QColor(150, 40, 170); }
    static QColor AdsbNicOutageColour() { return QColor(230, 130, 0); }
    static QColor AdsbNacpOutageColour() { return QColor(0, 150, 150); }
    static QColor InterferenceColour() { return QColor(225, 95, 10); }
    static QColor InterferenceOutOfForceColour() { return QColor(140, 140, 140); }
    static QColor LayerUnavailableColour() { return QColor(215, 25, 28, 120); }
    static QColor LayerAvailableColour() { return QColor(40, 160, 70, 45); }
    QSize sizeHint() const override { return QSize(520, 360); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Fit();
    QPointF ToPixel(double latDeg, double lonDeg, const QSize& canvas) const;
    QPointF ToPixel(const orvane::MapPoint& projected, const QSize& canvas) const;
    void DrawGraticule(QPainter& painter, const QSize& canvas) const;
    void DrawShorelines(QPainter& painter, const QSize& canvas) const;
    void DrawLayer(QPainter& painter, const QSize& canvas) const;
    /// A line of (lat, lon) points broken where it leaves the drawn hemisphere or jumps.
    std::vector<QPolygonF> Lines(const std::vector<std::pair<double, double>>& pointsDeg,
                                 const QSize& canvas) const;

    std::vector<std::vector<orvane::ShorePoint>> m_shorelines;
    QString m_coastlineError;
    orvane::RouteExport m_data;
    QString m_note;
    QString m_title;
    std::vector<std::pair<double, double>> m_routePath;
    std::vector<orvane::AreaOnMap> m_areas;
    QString m_areaLevel;
    const orvane::AvailabilityLayer* m_layer = nullptr;
    int m_layerEpoch = 0;
    bool m_layerOutOfDate = false;
    std::vector<orvane::LatLonDeg> m_aircraft;
    orvane::MapCentre m_centre{0.0, 0.0};
    // The projected route's box (radians of arc about the centre), with room around it.
    double m_minX = -1.0, m_maxX = 1.0, m_minY = -1.0, m_maxY = 1.0;
};
