#include "window_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "base/iso_time.h"
#include "core/flight_data.h"
#include "picture_menu.h"

namespace {

constexpr int kLabelWidth = 86;
constexpr int kHeaderHeight = 22;
constexpr int kCellWidth = 46;
constexpr int kCellHeight = 14;

QString Hm(const orvane::DateTime& t) {
    return QStringLiteral("%1:%2")
        .arg(t.GetHour(), 2, 10, QLatin1Char('0'))
        .arg(t.GetMinute(), 2, 10, QLatin1Char('0'));
}

}  // namespace

CHeatMap::CHeatMap(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void CHeatMap::SetScan(const orvane::WindowScan* scan, float maxAllowedMin, float plannedSpeedKt,
                       Mode mode) {
    m_scan = scan;
    m_maxAllowedMin = maxAllowedMin;
    m_plannedSpeedKt = plannedSpeedKt;
    m_mode = mode;
    updateGeometry();
    update();
}

QSize CHeatMap::sizeHint() const {
    if (!m_scan || m_scan->runs.empty())
        return QSize(kLabelWidth + 11 * kCellWidth, kHeaderHeight + 10 * kCellHeight);
    return QSize(kLabelWidth + m_scan->runs.front().passes * kCellWidth,
                 kHeaderHeight + int(m_scan->departures.size()) * kCellHeight);
}

QRect CHeatMap::CellRect(int row, int column) const {
    return QRect(kLabelWidth + column * kCellWidth, kHeaderHeight + row * kCellHeight,
                 kCellWidth - 1, kCellHeight - 1);
}

QColor CHeatMap::CellColour(const orvane::OutageRecord& r, float maxAllowedMin) {
    if (!r.available)
        return QColor(214, 48, 49);  // STOP
    if (double(r.durationMin) > double(maxAllowedMin) - 5.0)
        return QColor(240, 173, 40);  // GO, within 5 minutes of the limit
    return QColor(46, 160, 67);       // GO
}

const orvane::OutageRecord& CHeatMap::Record(int row, int column) const {
    const orvane::PassResult& p = m_scan->runs[size_t(row)].pass[column];
    return m_mode == Mode::Fde ? p.fde : p.gps;
}

void CHeatMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_scan || m_scan->runs.empty()) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Run a scan to see the window"));
        return;
    }
    const int passes = m_scan->runs.front().passes;
    QFont small = painter.font();
    small.setPointSizeF(7.5);
    painter.setFont(small);
    for (int c = 0; c < passes; ++c) {
        const float speed = m_scan->runs.front().pass[c].speedKt;
        QRect head(kLabelWidth + c * kCellWidth, 0, kCellWidth, kHeaderHeight);
        QFont f = small;
        f.setBold(speed == m_plannedSpeedKt);
        painter.setFont(f);
        painter.drawText(
            head, Qt::AlignCenter,
            QString::number(double(speed), 'f', 0) + (speed == m_plannedSpeedKt ? "*" : ""));
    }
    for (size_t row = 0; row < m_scan->departures.size(); ++row) {
        const bool planned = int(row) == m_scan->summary.plannedIndex;
        QFont f = small;
        f.setBold(planned);
        painter.setFont(f);
        painter.setPen(palette().windowText().color());
        painter.drawText(
            QRect(0, kHeaderHeight + int(row) * kCellHeight, kLabelWidth - 4, kCellHeight),
            Qt::AlignRight | Qt::AlignVCenter,
            (planned ? QStringLiteral("planned ") : QString()) + Hm(m_scan->departures[row]));
        for (int c = 0; c < m_scan->runs[row].passes; ++c) {
            const orvane::OutageRecord& r = Record(int(row), c);
            painter.fillRect(CellRect(int(row), c), CellColour(r, m_maxAllowedMin));
            if (r.durationMin > 0.0f) {
                painter.setPen(Qt::black);
                painter.drawText(CellRect(int(row), c), Qt::AlignCenter,
                                 QString::number(double(r.durationMin), 'f', 0));
            }
        }
    }
    // The planned departure and speed, and the earliest GO at or after it, outlined.
    painter.setBrush(Qt::NoBrush);
    const int plannedRow = m_scan->summary.plannedIndex;
    for (int c = 0; c < passes && plannedRow >= 0; ++c) {
        if (m_scan->runs.front().pass[c].speedKt == m_plannedSpeedKt) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawRect(CellRect(plannedRow, c).adjusted(1, 1, -1, -1));
        }
    }
    const int earliest = m_scan->summary.earliestGoAtOrAfter;
    if (earliest >= 0) {
        painter.setPen(QPen(QColor(0, 70, 200), 2));
        painter.drawRect(
            QRect(CellRect(earliest, 0).topLeft(), CellRect(earliest, passes - 1).bottomRight()));
    }
}

int CHeatMap::CellAt(const QPoint& p, int* row, int* column) const {
    if (!m_scan || m_scan->runs.empty() || p.x() < kLabelWidth || p.y() < kHeaderHeight)
        return 0;
    *row = (p.y() - kHeaderHeight) / kCellHeight;
    *column = (p.x() - kLabelWidth) / kCellWidth;
    return *row < int(m_scan->runs.size()) && *column < m_scan->runs.front().passes;
}

bool CHeatMap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = 0, column = 0;
        if (CellAt(help->pos(), &row, &column)) {
            const orvane::PassResult& p = m_scan->runs[size_t(row)].pass[column];
            const orvane::OutageRecord& r = Record(row, column);
            QString text = QStringLiteral("Departure %1, %2 kt\n")
                               .arg(QString::fromStdString(
                                        orvane::FormatIsoUtc(m_scan->departures[size_t(row)])),
                                    QString::number(double(p.speedKt), 'g', 6));
            if (r.durationMin > 0.0f) {
                text += QStringLiteral("%1 outage %2 min from %3 at %4, %5\n")
                            .arg(m_mode == Mode::Fde ? "FDE" : "GPS")
                            .arg(double(r.durationMin))
                            .arg(QString::fromStdString(orvane::FormatIsoUtc(r.start)))
                            .arg(double(r.latDeg), 0, 'f', 2)
                            .arg(double(r.lonDeg), 0, 'f', 2);
            } else {
                text += QStringLiteral("No %1 outage\n").arg(m_mode == Mode::Fde ? "FDE" : "GPS");
            }
            if (p.margin.formed && p.margin.marginM < 0.0f)
                text += QStringLiteral("The protection level exceeds the 4 NM limit by %1 m")
                            .arg(-double(p.margin.marginM), 0, 'f', 0);
            else if (p.margin.formed)
                text += QStringLiteral("Smallest margin %1 m below the 4 NM limit")
                            .arg(double(p.margin.marginM), 0, 'f', 0);
            QToolTip::showText(help->globalPos(), text, this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void CHeatMap::mousePressEvent(QMouseEvent* event) {
    int row = 0, column = 0;
    if (CellAt(event->position().toPoint(), &row, &column))
        emit cellClicked(row, column);
}

CDepartureWindowView::CDepartureWindowView(QWidget* parent)
    : QWidget(parent),
      m_map(new CHeatMap),
      m_summary(new QLabel),
      m_run(new QPushButton(QStringLiteral("&Scan"))),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"))),
      m_halfWindow(new QSpinBox),
      m_step(new QSpinBox),
      m_mode(new QComboBox),
      m_progress(new QProgressBar),
      m_timer(new QTimer(this)) {
    m_halfWindow->setRange(5, 720);
    m_halfWindow->setValue(120);
    m_halfWindow->setSuffix(QStringLiteral(" min"));
    m_halfWindow->setPrefix(QStringLiteral("\u00b1"));
    m_halfWindow->setToolTip(QStringLiteral("Departures this far either side of the planned one"));
    m_step->setRange(1, 120);
    m_step->setValue(5);
    m_step->setSuffix(QStringLiteral(" min"));
    m_step->setToolTip(QStringLiteral("Between departures"));
    m_mode->addItems({QStringLiteral("FDE"), QStringLiteral("GPS")});
    m_mode->setToolTip(QStringLiteral("Which outage the colours show"));
    m_run->setToolTip(
        QStringLiteral("Predict for every departure of the window and every speed "
                       "of the band, on all cores"));
    m_cancel->setEnabled(false);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Window:")));
    controls->addWidget(m_halfWindow);
    controls->addWidget(new QLabel(QStringLiteral("Step:")));
    controls->addWidget(m_step);
    controls->addWidget(m_mode);
    controls->addWidget(m_run);
    controls->addWidget(m_cancel);
    controls->addWidget(m_progress, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_summary);
    layout->addWidget(m_map, 1);
    connect(m_run, &QPushButton::clicked, this, &CDepartureWindowView::Run);
    connect(m_cancel, &QPushButton::clicked, this, &CDepartureWindowView::Cancel);
    connect(m_timer, &QTimer::timeout, this, &CDepartureWindowView::OnTick);
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { ShowScan(); });
    AddPictureMenu(this, [this] { return Picture(); });
}

CDepartureWindowView::~CDepartureWindowView() {
    m_cancelRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

void CDepartureWindowView::Run() {
    if (running())
        return;
    using namespace orvane;
    m_planned = g_flight.departure;
    m_maxAllowedMin = g_flight.maxAllowedOutageMin;
    m_plannedSpeedKt = g_flight.groundSpeedKt;
    const int64_t halfS = int64_t(m_halfWindow->value()) * 60;
    const uint32_t centre = DateTimeToSeconds(DateOf(m_planned), TimeOf(m_planned));
    CalendarDate d;
    TimeOfDay t;
    DepartureWindow window;
    SecondsToDateTime(uint32_t(std::max<int64_t>(0, int64_t(centre) - halfS)), &d, &t);
    window.from = MakeDateTime(d, t);
    SecondsToDateTime(uint32_t(int64_t(centre) + halfS), &d, &t);
    window.to = MakeDateTime(d, t);
    window.stepS = m_step->value() * 60;
    m_total = int64_t(ScanDepartures(window, m_planned).size());
    m_done = 0;
    m_cancelRequested = false;
    m_finished = false;
    m_progress->setRange(0, int(m_total));
    m_progress->setValue(0);
    m_run->setEnabled(false);
    m_cancel->setEnabled(true);
    PredictionInputs inputs = InputsFromFlightData();
    // The worker reads copies of the plan only: the flight data may change meanwhile.
    auto route = std::make_shared<std::vector<RouteWaypoint>>(
        g_waypoints, g_waypoints + std::max(0, g_waypointCount));
    auto almanac = std::make_shared<std::vector<AlmanacEntry>>(g_almanac, g_almanac + 33);
    auto outages = std::make_shared<std::vector<SatelliteOutage>>(g_satelliteOutages);
    const DateTime planned = m_planned;
    m_worker = std::thread([this, inputs, route, almanac, outages, window, planned]() mutable {
        inputs.waypoints = route->data();
        inputs.almanac = almanac->data();
        inputs.outages = outages->data();
        inputs.outageCount = int32_t(outages->size());
        m_running = std::make_unique<WindowScan>(
            ScanDepartureWindow(inputs, window, planned, 0, &m_cancelRequested, &m_done));
        m_finished = true;
    });
    m_timer->start(50);
}

void CDepartureWindowView::Cancel() {
    m_cancelRequested = true;
}

void CDepartureWindowView::OnTick() {
    m_progress->setValue(int(m_done.load()));
    if (!m_finished.load())
        return;
    m_timer->stop();
    m_worker.join();
    m_run->setEnabled(true);
    m_cancel->setEnabled(false);
    if (!m_running->cancelled) {
        m_scan = std::move(m_running);
        m_progress->setValue(m_progress->maximum());
    } else {
        m_summary->setText(QStringLiteral("Scan cancelled; the last complete scan is shown."));
    }
    m_running.reset();
    ShowScan();
    emit scanFinished();
}

void CDepartureWindowView::ShowScan() {
    const CHeatMap::Mode mode =
        m_mode->currentIndex() == 0 ? CHeatMap::Mode::Fde : CHeatMap::Mode::Gps;
    m_map->SetScan(m_scan.get(), m_maxAllowedMin, m_plannedSpeedKt, mode);
    if (!m_scan)
        return;
    const orvane::WindowSummary& s = m_scan->summary;
    QString text = QStringLiteral("Planned departure %1: %2. ")
                       .arg(QString::fromStdString(orvane::FormatIsoUtc(m_planned)),
                            s.plannedIndex < 0
                                ? QStringLiteral("outside the window")
                                : (s.plannedGo ? QStringLiteral("GO") : QStringLiteral("STOP")));
    if (s.earliestGoAtOrAfter >= 0) {
        text += QStringLiteral("Earliest GO at or after it: %1.")
                    .arg(QString::fromStdString(
                        orvane::FormatIsoUtc(m_scan->departures[size_t(s.earliestGoAtOrAfter)])));
    } else {
        text += QStringLiteral("No GO at or after it in the window.");
    }
    m_summary->setText(text);
}

QImage CDepartureWindowView::Picture() {
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::white);
    render(&image);
    return image;
}
