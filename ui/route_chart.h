#pragma once
// Along the route for one departure and speed: the worst subset protection level against the
// 4 NM alert limit (log scale), the satellites used, and the FDE and GPS outages shaded.

#include <QWidget>
#include <vector>

#include "core/pass_trace.h"

class QCategoryAxis;
class QChart;
class QGraphicsSimpleTextItem;
class QChartView;
class QLabel;

class CRouteChart : public QWidget {
    Q_OBJECT
public:
    explicit CRouteChart(QWidget* parent = nullptr);

    /// Draws a pass; the chart shows only what the trace holds.
    /// subject names what was flown when it is not the plan's route ("NAT track A entered ...").
    void Show(const orvane::PassTrace& trace, const QString& subject = QString());
    /// Adds the ADS-B check of the same pass (a source that assumes SA): its containment radius
    /// (the FD protection level) and HFOM against the NIC 7 and NACp 8 bounds, on the level axis.
    void AddAdsb(const orvane::PassTrace& adsb);
    /// Marks the pass out of date when its plan is not the plan now (and clears the mark when
    /// it is again).
    void SetCurrentPlan(const orvane::PlanStamp& now);

    /// The chart alone as a picture, for the planning report (which writes the caption and
    /// the note itself); at the given size when one is given, whatever room it has on screen.
    QImage Picture(const QSize& size = QSize()) const;
    /// The view as it is seen, for saving and copying: the note (when out of date) and the
    /// caption (what was flown, departure and speed) with the chart.
    QImage ViewPicture();
    /// True once a pass is shown.
    bool showing() const { return m_showing; }

    QChart* chart() const { return m_chart; }
    QLabel* caption() const { return m_caption; }
    /// Why the pass is not of the plan now; hidden when it is.
    QLabel* note() const { return m_note; }
    /// The waypoints marked on the time axis, in order, as labelled.
    QStringList waypointMarks() const;
    /// The waypoint names drawn over the marks now, each with its box in the chart: as many as
    /// the width holds without one touching another or leaving the chart.
    std::vector<std::pair<QString, QRectF>> waypointNames() const;
    /// What each colour and line of the chart is, wrapped to the view's width.
    QLabel* legend() const { return m_legend; }
    /// The plan of the pass shown; meaningful while showing().
    const orvane::PlanStamp& plan() const { return m_plan; }
    /// The outage windows drawn, by PRN, as the legend names them.
    QStringList windowNames() const;
    /// UTC ms of the FDE outage stretches drawn (start, end), for checking.
    const std::vector<std::pair<qint64, qint64>>& fdeSpans() const { return m_fdeSpans; }
    /// The stays inside interference areas drawn (start, end), UTC ms.
    const std::vector<std::pair<qint64, qint64>>& interferenceSpans() const {
        return m_interferenceSpans;
    }

private:
    QChart* m_chart;
    QChartView* m_view;
    QLabel* m_caption;
    QLabel* m_note;
    QLabel* m_legend;
    QCategoryAxis* m_waypointAxis = nullptr;
    QStringList m_waypointMarks;  // every mark on the time axis, named or not
    std::vector<qint64> m_waypointMs;  // the marks' places on the time axis
    std::vector<QGraphicsSimpleTextItem*> m_waypointNames;  // owned by the chart's scene
    void PlaceWaypointNames();
    orvane::PlanStamp m_plan;
    std::vector<std::pair<qint64, qint64>> m_fdeSpans;
    std::vector<std::pair<qint64, qint64>> m_interferenceSpans;
    bool m_showing = false;
};
