#pragma once
// Along the route for one departure and speed: the worst subset protection level against the
// 4 NM alert limit (log scale), the satellites used, and the FDE and GPS outages shaded.

#include <QWidget>
#include <vector>

#include "core/outage_window.h"
#include "core/prediction.h"

class QChart;
class QChartView;
class QLabel;

/// One pass flown for the chart: every tested point with its values.
struct RouteTrace {
    orvane::DateTime departure;
    float speedKt = 0.0f;
    std::vector<orvane::PointSample> points;
    std::vector<orvane::OutageWindow> windowsApplied;  // left a satellite out at a point or more
};

/// Flies the flight data's plan once at speedKt from departure (with the plan's windows).
RouteTrace TraceOnePass(const orvane::DateTime& departure, float speedKt);

class CRouteChart : public QWidget {
    Q_OBJECT
public:
    explicit CRouteChart(QWidget* parent = nullptr);

    /// Draws a pass; the chart shows only what the trace holds.
    void Show(const RouteTrace& trace);

    /// The chart as a picture, for saving, copying and the planning report; at the given size
    /// when one is given, whatever room the chart has on screen.
    QImage Picture(const QSize& size = QSize()) const;
    /// True once a pass is shown.
    bool showing() const { return m_showing; }

    QChart* chart() const { return m_chart; }
    QLabel* caption() const { return m_caption; }
    /// The outage windows drawn, by PRN, as the legend names them.
    QStringList windowNames() const;
    /// UTC ms of the FDE outage stretches drawn (start, end), for checking.
    const std::vector<std::pair<qint64, qint64>>& fdeSpans() const { return m_fdeSpans; }

private:
    QChart* m_chart;
    QChartView* m_view;
    QLabel* m_caption;
    std::vector<std::pair<qint64, qint64>> m_fdeSpans;
    bool m_showing = false;
};
