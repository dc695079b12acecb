#include "route_chart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/iso_time.h"
#include "core/flight_data.h"
#include "core/report.h"
#include "integrity/fde.h"
#include "picture_menu.h"

namespace {

const QColor kInterferenceColour(225, 95, 10);

qint64 UtcMs(const orvane::PointSample& s) {
    return QDateTime(QDate(s.date.year, s.date.month, s.date.day),
                     QTime(s.time.hour, s.time.minute, s.time.second), Qt::UTC)
        .toMSecsSinceEpoch();
}

qint64 UtcMs(const orvane::DateTime& t) {
    return QDateTime(QDate(t.GetYear(), t.GetMonth(), t.GetDay()),
                     QTime(t.GetHour(), t.GetMinute(), t.GetSecond()), Qt::UTC)
        .toMSecsSinceEpoch();
}

// The date-time axis labels in local time; shifting by the local offset makes it show UTC.
qint64 Shifted(qint64 utcMs) {
    return utcMs - qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
}

qint64 Ms(const orvane::PointSample& s) {
    return Shifted(UtcMs(s));
}

qint64 Ms(const orvane::DateTime& t) {
    return Shifted(QDateTime(QDate(t.GetYear(), t.GetMonth(), t.GetDay()),
                             QTime(t.GetHour(), t.GetMinute(), t.GetSecond()), Qt::UTC)
                       .toMSecsSinceEpoch());
}

// The time axis' ends and tick count: whole steps of 5, 10, 15, 30, 60, 120 or 180 minutes
// around the pass, the smallest step that needs no more than 9 ticks.
struct TimeTicks {
    qint64 fromMs;
    qint64 toMs;
    int count;
};

TimeTicks RoundTimeTicks(qint64 firstUtcMs, qint64 lastUtcMs) {
    constexpr qint64 kMinuteMs = 60000;
    TimeTicks ticks{};
    for (qint64 stepMin : {5, 10, 15, 30, 60, 120, 180, 360, 720, 1440}) {
        const qint64 step = stepMin * kMinuteMs;
        // Floor and ceiling to the step, in UTC ms since the epoch (never negative here).
        ticks.fromMs = firstUtcMs / step * step;
        ticks.toMs = std::max(ticks.fromMs + step, (lastUtcMs + step - 1) / step * step);
        ticks.count = int((ticks.toMs - ticks.fromMs) / step) + 1;
        if (ticks.count <= 9)
            break;
    }
    return ticks;
}

constexpr double kLowestLevelM = 10.0;  // the log axis' floor
constexpr double kHighestLevelM = 1.0e6;

}  // namespace

CRouteChart::CRouteChart(QWidget* parent)
    : QWidget(parent),
      m_chart(new QChart),
      m_view(new QChartView(m_chart)),
      m_caption(new QLabel),
      m_note(new QLabel),
      m_legend(new QLabel) {
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(170);
    m_caption->setWordWrap(true);
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    m_note->hide();
    // The chart's own legend cuts its names short in a narrow view ("Worst protec..."): a label
    // that wraps says the same whole.
    m_chart->legend()->hide();
    m_legend->setWordWrap(true);
    m_legend->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_note);
    layout->addWidget(m_caption);
    layout->addWidget(m_legend);
    layout->addWidget(m_view, 1);
    m_caption->setText(QStringLiteral("Click a cell of the departure window to see that pass."));
    // No tooltip of the view's own: it would replace a point's values after a moment.
    AddPictureMenu(m_view, [this] { return ViewPicture(); });
    connect(m_chart, &QChart::plotAreaChanged, this, &CRouteChart::PlaceWaypointNames);
}

void CRouteChart::SetCurrentPlan(const orvane::PlanStamp& now) {
    const QString note =
        m_showing ? QString::fromStdString(orvane::OutOfDateNote(&m_plan, now, "Scan again."))
                  : QString();
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

QStringList CRouteChart::waypointMarks() const {
    return m_waypointMarks;
}

QStringList CRouteChart::windowNames() const {
    QStringList names;
    for (QAbstractSeries* series : m_chart->series())
        if (series->name().startsWith(QLatin1String("PRN ")))
            names << series->name();
    return names;
}

QImage CRouteChart::Picture(const QSize& size) const {
    QImage chart;
    if (!size.isValid()) {
        chart = m_view->grab().toImage();
    } else {
        const QSize old = m_view->size();
        m_view->resize(size);
        chart = m_view->grab().toImage();
        m_view->resize(old);
    }
    if (m_legend->text().isEmpty())
        return chart;
    // The legend goes with the picture, wrapped to its width.
    const QSize oldLegend = m_legend->size();
    m_legend->resize(chart.width(), m_legend->heightForWidth(chart.width()));
    const QImage legend = m_legend->grab().toImage();
    m_legend->resize(oldLegend);
    QImage picture(chart.width(), legend.height() + chart.height(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, legend);
    painter.drawImage(0, legend.height(), chart);
    return picture;
}

void CRouteChart::AddAdsb(const orvane::PassTrace& adsb) {
    if (!m_showing || adsb.points.empty() || m_chart->axes(Qt::Vertical).isEmpty())
        return;
    QAbstractAxis* x = m_chart->axes(Qt::Horizontal).front();
    QAbstractAxis* level = nullptr;
    for (QAbstractAxis* axis : m_chart->axes(Qt::Vertical))
        if (qobject_cast<QLogValueAxis*>(axis))
            level = axis;
    if (!level)
        return;
    const QColor radiusColour(200, 110, 0), hfomColour(150, 40, 160);
    auto* radius = new QLineSeries;
    radius->setName(QStringLiteral("ADS-B containment radius (NIC)"));
    radius->setPen(QPen(radiusColour, 1.5));
    auto* hfom = new QLineSeries;
    hfom->setName(QStringLiteral("ADS-B HFOM (NACp)"));
    hfom->setPen(QPen(hfomColour, 1.5));
    for (const orvane::PointSample& s : adsb.points) {
        if (std::isfinite(s.diagnostics.worstProtectionLevelM))
            radius->append(Ms(s), std::clamp(double(s.diagnostics.worstProtectionLevelM),
                                             kLowestLevelM, kHighestLevelM));
        if (std::isfinite(s.diagnostics.hfomM))
            hfom->append(Ms(s), std::clamp(double(s.diagnostics.hfomM), kLowestLevelM,
                                           kHighestLevelM));
    }
    auto* nicBound = new QLineSeries;
    nicBound->setName(QStringLiteral("NIC 7 bound 0.2 NM"));
    nicBound->setPen(QPen(radiusColour, 1, Qt::DashLine));
    auto* nacpBound = new QLineSeries;
    nacpBound->setName(QStringLiteral("NACp 8 bound 92.6 m"));
    nacpBound->setPen(QPen(hfomColour, 1, Qt::DashLine));
    const qint64 first = Ms(adsb.points.front()), last = Ms(adsb.points.back());
    for (auto [series, value] : {std::pair<QLineSeries*, double>{nicBound, 0.2 * 1852.0},
                                 {nacpBound, 0.05 * 1852.0}}) {
        series->append(first, value);
        series->append(last, value);
    }
    for (QLineSeries* series : {radius, hfom, nicBound, nacpBound}) {
        m_chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(level);
    }
    m_legend->setText(m_legend->text() +
                      QStringLiteral(" &nbsp; <span style='color:%1'>&#9473;</span>&nbsp;ADS-B "
                                     "containment radius against NIC 7 (&#9476; 0.2 NM) &nbsp; "
                                     "<span style='color:%2'>&#9473;</span>&nbsp;ADS-B HFOM "
                                     "against NACp 8 (&#9476; 92.6 m)")
                          .arg(radiusColour.name(), hfomColour.name()));
}

std::vector<std::pair<QString, QRectF>> CRouteChart::waypointNames() const {
    std::vector<std::pair<QString, QRectF>> names;
    for (const QGraphicsSimpleTextItem* item : m_waypointNames)
        if (item->isVisible())
            names.emplace_back(item->text(), item->mapRectToParent(item->boundingRect()));
    return names;
}

void CRouteChart::PlaceWaypointNames() {
    // The names are drawn over their marks, left to right, each where it touches neither the
    // one before nor the chart's edge; the marks of the others stay, unnamed.
    const QRectF plot = m_chart->plotArea();
    const QRectF bounds = m_chart->rect();
    qreal lastRight = -std::numeric_limits<qreal>::max();
    for (size_t i = 0; i < m_waypointNames.size(); ++i) {
        QGraphicsSimpleTextItem* item = m_waypointNames[i];
        const QRectF box = item->boundingRect();
        const QPointF at = m_chart->mapToPosition(QPointF(double(m_waypointMs[i]), 1.0));
        const qreal left = at.x() - box.width() / 2;
        const bool fits = left >= lastRight + 6 && left >= bounds.left() &&
                          left + box.width() <= bounds.right() && plot.width() > 0;
        item->setPos(left, plot.top() - box.height() - 2);
        item->setVisible(fits);
        if (fits)
            lastRight = left + box.width();
    }
}

QImage CRouteChart::ViewPicture() {
    // A picture passed on alone must say what it shows and whether it is still the plan's.
    return grab().toImage();
}

void CRouteChart::Show(const orvane::PassTrace& trace, const QString& subject) {
    m_chart->removeAllSeries();
    // A removed axis is the caller's again (series are deleted by removeAllSeries).
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_waypointAxis = nullptr;
    m_waypointMarks.clear();
    m_waypointMs.clear();
    for (QGraphicsSimpleTextItem* item : m_waypointNames)
        delete item;
    m_waypointNames.clear();
    m_legend->clear();
    m_legend->hide();
    m_fdeSpans.clear();
    m_showing = false;
    m_plan = trace.plan;
    m_note->hide();
    if (trace.points.empty()) {
        m_caption->setText(QStringLiteral("Nothing was flown."));
        return;
    }
    m_showing = true;
    auto* x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("HH:mm"));
    x->setTitleText(QStringLiteral("UTC"));
    auto* level = new QLogValueAxis;
    level->setBase(10.0);
    level->setRange(kLowestLevelM, kHighestLevelM);
    level->setTitleText(QStringLiteral("Worst protection level (m)"));
    level->setLabelFormat(QStringLiteral("%g"));
    auto* count = new QValueAxis;
    // Twelve channels at most; a label every two keeps them legible in a short chart.
    count->setRange(0, 12);
    count->setTickCount(7);
    count->setLabelFormat(QStringLiteral("%d"));
    count->setTitleText(QStringLiteral("Satellites used"));
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(level, Qt::AlignLeft);
    m_chart->addAxis(count, Qt::AlignRight);

    // Outages shaded under everything else, from a failing point to the next point.
    auto shade = [&](bool fde, const QColor& colour, const QString& name) {
        bool named = false;
        for (size_t i = 0; i < trace.points.size(); ++i) {
            const bool failing = fde ? !trace.points[i].fde : !trace.points[i].gps;
            if (!failing)
                continue;
            size_t end = i;
            while (end + 1 < trace.points.size() &&
                   (fde ? !trace.points[end + 1].fde : !trace.points[end + 1].gps))
                ++end;
            const qint64 from = Ms(trace.points[i]);
            const qint64 to = Ms(trace.points[std::min(end + 1, trace.points.size() - 1)]);
            if (fde)
                m_fdeSpans.emplace_back(
                    UtcMs(trace.points[i]),
                    UtcMs(trace.points[std::min(end + 1, trace.points.size() - 1)]));
            // The area does not own its edges: they are its children so that they go with it.
            auto* area = new QAreaSeries;
            auto* upper = new QLineSeries(area);
            auto* lower = new QLineSeries(area);
            upper->append(from, kHighestLevelM);
            upper->append(to, kHighestLevelM);
            lower->append(from, kLowestLevelM);
            lower->append(to, kLowestLevelM);
            area->setUpperSeries(upper);
            area->setLowerSeries(lower);
            QColor fill = colour;
            fill.setAlpha(70);
            area->setBrush(fill);
            area->setPen(Qt::NoPen);
            area->setName(name);
            m_chart->addSeries(area);
            area->attachAxis(x);
            area->attachAxis(level);
            const auto markers = m_chart->legend()->markers(area);
            for (QLegendMarker* m : markers)
                m->setVisible(!named);
            named = true;
            i = end;
        }
    };
    shade(true, QColor(214, 48, 49), QStringLiteral("FDE outage"));
    shade(false, QColor(120, 60, 200), QStringLiteral("GPS outage"));

    // The stays inside interference areas, to the second, as a band over the top of the chart.
    m_interferenceSpans.clear();
    for (const orvane::AreaCrossing& stay : trace.stays) {
        const qint64 from = Ms(stay.enter), to = Ms(stay.leave);
        m_interferenceSpans.emplace_back(UtcMs(stay.enter), UtcMs(stay.leave));
        auto* band = new QAreaSeries;
        auto* upper = new QLineSeries(band);
        auto* lower = new QLineSeries(band);
        upper->append(from, kHighestLevelM);
        upper->append(to, kHighestLevelM);
        lower->append(from, kHighestLevelM / 8.0);
        lower->append(to, kHighestLevelM / 8.0);
        band->setUpperSeries(upper);
        band->setLowerSeries(lower);
        QColor fill = kInterferenceColour;
        fill.setAlpha(110);
        band->setBrush(QBrush(fill, Qt::BDiagPattern));
        band->setPen(QPen(kInterferenceColour, 1));
        const size_t area = size_t(stay.area);
        band->setName(QStringLiteral("Inside %1")
                          .arg(area < trace.areaLabels.size()
                                   ? QString::fromStdString(trace.areaLabels[area])
                                   : QStringLiteral("an interference area")));
        m_chart->addSeries(band);
        band->attachAxis(x);
        band->attachAxis(level);
        for (QLegendMarker* m : m_chart->legend()->markers(band))
            m->setVisible(false);
    }

    // The outage windows that left a satellite out, one bar each near the top of the satellite
    // scale, clipped to the pass.
    const qint64 first = Ms(trace.points.front()), last = Ms(trace.points.back());
    for (size_t k = 0; k < trace.windowsApplied.size(); ++k) {
        const orvane::OutageWindow& w = trace.windowsApplied[k];
        auto* bar = new QLineSeries;
        bar->setName(
            QStringLiteral("PRN %1 out (%2)").arg(w.prn).arg(QString::fromStdString(w.source)));
        const double y = 11.5 - 0.6 * double(k % 8);
        bar->append(double(std::max(first, Ms(w.start))), y);
        bar->append(double(w.open ? last : std::min(last, Ms(w.end))), y);
        bar->setPen(QPen(QColor(90, 90, 90), 3));
        m_chart->addSeries(bar);
        bar->attachAxis(x);
        bar->attachAxis(count);
        // Named in the caption; a legend entry each would crowd out the chart.
        for (QLegendMarker* m : m_chart->legend()->markers(bar))
            m->setVisible(false);
    }

    // Colours of their own, so that a line keeps its colour from one pass to the next whatever
    // number of shaded stretches comes before it.
    auto* levels = new QLineSeries;
    levels->setName(QStringLiteral("Worst protection level"));
    levels->setPen(QPen(QColor(31, 119, 180), 2));
    auto* used = new QLineSeries;
    used->setName(QStringLiteral("Satellites used"));
    used->setPen(QPen(QColor(44, 140, 60), 2));
    for (const orvane::PointSample& s : trace.points) {
        const double pl = s.diagnostics.worstProtectionLevelM;
        if (std::isfinite(pl))
            levels->append(Ms(s), std::clamp(pl, kLowestLevelM, kHighestLevelM));
        used->append(Ms(s), s.diagnostics.satellitesUsed);
    }
    auto* limit = new QLineSeries;
    // The limit of the receiver the pass was flown with: 4 NM unless another phase was chosen.
    const int32_t alertIndex = trace.plan.receiver.alertIndex;
    limit->setName(QStringLiteral("%1 alert limit").arg(orvane::AlertLimitName(alertIndex)));
    limit->append(Ms(trace.points.front()), orvane::AlertLimitTable[alertIndex]);
    limit->append(Ms(trace.points.back()), orvane::AlertLimitTable[alertIndex]);
    limit->setPen(QPen(Qt::black, 1, Qt::DashLine));
    for (auto [series, axis] :
         {std::pair<QLineSeries*, QAbstractAxis*>{levels, level}, {limit, level}, {used, count}}) {
        m_chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(axis);
    }
    // The time axis from and to whole steps, so that every tick falls on a round time.
    const TimeTicks ticks = RoundTimeTicks(UtcMs(trace.points.front()), UtcMs(trace.points.back()));
    const qint64 axisFrom = Shifted(ticks.fromMs), axisTo = Shifted(ticks.toMs);
    x->setRange(QDateTime::fromMSecsSinceEpoch(axisFrom), QDateTime::fromMSecsSinceEpoch(axisTo));
    x->setTickCount(ticks.count);
    // The waypoints on a second time axis along the top, each at its passing time, with a
    // dotted line down the chart.
    m_waypointAxis = new QCategoryAxis;
    m_waypointAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_waypointAxis->setRange(double(axisFrom), double(axisTo));
    m_waypointAxis->setGridLinePen(QPen(QColor(110, 110, 110), 1, Qt::DotLine));
    m_waypointAxis->setGridLineVisible(true);
    m_waypointAxis->setTitleText(QStringLiteral("Waypoints"));
    qint64 lastMark = std::numeric_limits<qint64>::min();
    // The axis draws the marks; the names are drawn over them where there is room (the axis
    // would cut them short instead), placed again whenever the chart's size changes.
    QString label;
    for (const orvane::WaypointPassing& w : trace.waypoints) {
        const qint64 at = Ms(trace.points[size_t(w.sample)]);
        if (at <= lastMark)
            continue;  // passed at the same second as the one before: one mark
        m_waypointMarks << QString::fromStdString(w.ident);
        m_waypointMs.push_back(at);
        // A category's label must be unique: invisible spaces, one more each.
        label += QChar(0x200B);
        m_waypointAxis->append(label, double(at));
        auto* name = new QGraphicsSimpleTextItem(m_waypointMarks.back(), m_chart);
        name->setFont(m_waypointAxis->labelsFont());
        name->setZValue(10);
        m_waypointNames.push_back(name);
        lastMark = at;
    }
    m_chart->addAxis(m_waypointAxis, Qt::AlignTop);
    levels->attachAxis(m_waypointAxis);
    PlaceWaypointNames();
    // A hover gives the point's values, as the command line's trace row does.
    connect(levels, &QLineSeries::hovered, this, [this, trace](const QPointF& p, bool on) {
        if (!on)
            return;
        const orvane::PointSample* nearest = &trace.points.front();
        for (const orvane::PointSample& s : trace.points)
            if (std::fabs(double(Ms(s)) - p.x()) < std::fabs(double(Ms(*nearest)) - p.x()))
                nearest = &s;
        QToolTip::showText(
            QCursor::pos(),
            QStringLiteral("%1  %2\nFDE %3, GPS %4, %5 satellites, protection level %6 m")
                .arg(QString::fromStdString(
                    orvane::FormatIsoUtc(orvane::MakeDateTime(nearest->date, nearest->time))))
                .arg(QString::fromStdString(
                    orvane::PositionText(nearest->position.latRad * orvane::kDegreesPerRadian,
                                         nearest->position.lonRad * orvane::kDegreesPerRadian)))
                .arg(nearest->fde ? "available" : "not available")
                .arg(nearest->gps ? "available" : "not available")
                .arg(nearest->diagnostics.satellitesUsed)
                .arg(double(nearest->diagnostics.worstProtectionLevelM), 0, 'f', 0),
            this);
    });
    // The legend: what each colour and line is.
    QStringList entries;
    const auto entry = [&entries](const QColor& colour, const QString& mark, const QString& name) {
        entries << QStringLiteral("<span style='color:%1'>%2</span>&nbsp;%3")
                       .arg(colour.name(), mark, name.toHtmlEscaped());
    };
    const QString box = QStringLiteral("&#9632;"), line = QStringLiteral("&#9473;"),
                  dashes = QStringLiteral("&#9476;");
    if (!m_fdeSpans.empty())
        entry(QColor(214, 48, 49), box, QStringLiteral("FDE outage"));
    for (const orvane::PointSample& s : trace.points)
        if (!s.gps) {
            entry(QColor(120, 60, 200), box, QStringLiteral("GPS outage"));
            break;
        }
    entry(QColor(31, 119, 180), line, QStringLiteral("Worst protection level"));
    entry(Qt::black, dashes, limit->name());
    entry(QColor(44, 140, 60), line, QStringLiteral("Satellites used"));
    if (!trace.windowsApplied.empty())
        entry(QColor(90, 90, 90), line, QStringLiteral("Satellite out by an outage window"));
    QStringList crossed;
    for (const orvane::AreaCrossing& stay : trace.stays) {
        const QString label = size_t(stay.area) < trace.areaLabels.size()
                                  ? QString::fromStdString(trace.areaLabels[size_t(stay.area)])
                                  : QString();
        if (!crossed.contains(label))
            crossed << label;
    }
    if (!crossed.isEmpty())
        entry(kInterferenceColour, box,
              QStringLiteral("Inside GNSS interference area %1").arg(crossed.join(QStringLiteral(", "))));
    m_legend->setText(entries.join(QStringLiteral(" &nbsp; ")));
    m_legend->show();

    QString caption = QStringLiteral(
                          "Departure %1 at %2 kt: %3 points (hover over the protection "
                          "level for a point's values)")
                          .arg(QString::fromStdString(orvane::FormatIsoUtc(trace.departure)))
                          .arg(double(trace.speedKt))
                          .arg(trace.points.size());
    if (!trace.windowsApplied.empty()) {
        QStringList names;
        for (const orvane::OutageWindow& w : trace.windowsApplied)
            names << QStringLiteral("PRN %1 (%2)").arg(w.prn).arg(QString::fromStdString(w.source));
        caption += QStringLiteral(". Satellites out by outage windows (grey bars, top down): ") +
                   names.join(QLatin1String(", "));
    }
    m_caption->setText(subject.isEmpty() ? caption : subject + QStringLiteral(". ") + caption);
}
