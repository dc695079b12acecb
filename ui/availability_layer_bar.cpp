/*
 * Computes an availability layer on a worker thread and steps the map through its epochs. Run
 * starts the worker on a shared plan copy, and OnTick polls atomics from the GUI thread, joins the
 * worker and takes over a complete layer. Until then the result is kept apart in m_running, so the
 * previous layer stays usable and survives a cancelled run. Slider moves and playback both end in
 * ShowEpoch, which hands the map the layer, the epoch and the aircraft positions.
 */
#include "availability_layer_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/interference_area.h"
#include "core/planning.h"
#include "core/prediction.h"
#include "route_map.h"

namespace {

constexpr double kLayerMarginDeg = 5.0;
constexpr double kLayerCellDeg = 1.0;
constexpr int32_t kLayerStepS = 300;
// One epoch is shown for 0.4 s, so an hour of flight, 12 steps of 300 s, plays in 4.8 s.
constexpr int kPlayIntervalMs = 400;

}  // namespace

CAvailabilityLayerBar::CAvailabilityLayerBar(CRouteMap* map, QWidget* parent)
    : QWidget(parent), m_map(map) {
    m_run = new QPushButton(QStringLiteral("Draw Availability"));
    m_run->setToolTip(QStringLiteral(
        "FDE over the cells around the route for the flight's span, every 5 minutes"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setEnabled(false);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%v/%m epochs"));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setEnabled(false);
    m_slider->setAccessibleName(QStringLiteral("Time shown"));
    m_play = new QToolButton;
    m_play->setText(QStringLiteral("Play"));
    m_play->setCheckable(true);
    m_play->setEnabled(false);
    m_time = new QLabel;
    m_note = new QLabel;
    m_note->setWordWrap(true);
    m_note->setVisible(false);
    m_timer = new QTimer(this);
    m_playTimer = new QTimer(this);

    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->addWidget(m_run);
    first->addWidget(m_cancel);
    first->addWidget(m_progress, 1);
    auto* second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->addWidget(m_play);
    second->addWidget(m_slider, 1);
    second->addWidget(m_time);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(first);
    layout->addLayout(second);
    layout->addWidget(m_note);

    connect(m_run, &QPushButton::clicked, this, &CAvailabilityLayerBar::runRequested);
    connect(m_cancel, &QPushButton::clicked, this, &CAvailabilityLayerBar::Cancel);
    connect(m_timer, &QTimer::timeout, this, &CAvailabilityLayerBar::OnTick);
    connect(m_playTimer, &QTimer::timeout, this, &CAvailabilityLayerBar::OnPlayTick);
    connect(m_slider, &QSlider::valueChanged, this, &CAvailabilityLayerBar::ShowEpoch);
    // Uses toggled rather than clicked, so that unchecking the button from code, as OnPlayTick
    // does, also stops the timer and restores the label.
    connect(m_play, &QToolButton::toggled, this, [this](bool on) {
        m_play->setText(on ? QStringLiteral("Pause") : QStringLiteral("Play"));
        if (on)
            m_playTimer->start(kPlayIntervalMs);
        else
            m_playTimer->stop();
    });
}

// The worker writes to members of this object, so it must end before they are destroyed;
// destroying a joinable std::thread would also terminate the program. Waits until the computation
// notices the request.
CAvailabilityLayerBar::~CAvailabilityLayerBar() {
    m_cancelRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

void CAvailabilityLayerBar::Run(std::shared_ptr<const orvane::PlanCopy> plan) {
    using namespace orvane;
    // running() stays true until OnTick has joined the worker, so a second call during a run is
    // ignored.
    if (running() || !plan)
        return;
    const MapGrid grid = GridAroundRoute(plan->route.data(), int32_t(plan->route.size()),
                                         kLayerMarginDeg, kLayerCellDeg);
    const PredictionInputs inputs = plan->Inputs();
    // The slowest pass arrives last: the span of every pass of the band.
    DateTime last = plan->stamp.departure;
    // Keeps the latest arrival whatever the order of the passes: from a 10:00 departure, arrivals
    // at 12:10 and 11:50 give 12:10.
    for (const auto& [speedKt, arrival] : PassArrivals(inputs))
        if (SecondsBetween(last, arrival) > 0)
            last = arrival;
    const std::vector<DateTime> times = PlaceTimes(plan->stamp.departure, last, kLayerStepS);
    // Returns before any run state is touched, so a layer already on show stays.
    if (grid.Cells() == 0 || times.empty()) {
        m_stopped = QStringLiteral("No layer: the plan has no route to draw around.");
        ShowNote();
        return;
    }
    // Reset before the thread starts: a leftover m_finished would make the first tick treat the
    // new run as ended, and a leftover cancel request would stop it.
    m_done = 0;
    m_cancelRequested = false;
    m_finished = false;
    m_progress->setRange(0, int(times.size()));
    m_progress->setValue(0);
    m_run->setEnabled(false);
    m_cancel->setEnabled(true);
    m_stopped.clear();
    ShowNote();
    m_runningPlan = plan;
    m_running = std::make_unique<AvailabilityLayer>();
    // The worker reads the plan's copy only: the flight data may change meanwhile.
    m_worker = std::thread([this, plan, grid, times] {
        m_complete = ComputeAvailabilityLayer(plan->Inputs(), grid, times, 0, m_running.get(),
                                              &m_cancelRequested, &m_done);
        // Stored last: once OnTick reads true here, m_complete and the layer are fully written and
        // visible to the GUI thread.
        m_finished = true;
    });
    m_timer->start(50);
}

// Only raises the flag and returns at once; OnTick does the tidying up when the worker has
// stopped.
void CAvailabilityLayerBar::Cancel() {
    m_cancelRequested = true;
}

void CAvailabilityLayerBar::OnTick() {
    m_progress->setValue(int(m_done.load()));
    if (!m_finished.load())
        return;
    m_timer->stop();
    // Returns promptly, as the worker has nothing left to do after setting m_finished, and makes
    // running() false so that Run works again.
    m_worker.join();
    m_run->setEnabled(true);
    m_cancel->setEnabled(false);
    if (m_complete) {
        // Layer and plan are replaced together before the slider is touched, because setRange and
        // setValue can emit valueChanged and so run ShowEpoch, which reads both.
        m_layer = std::move(m_running);
        m_plan = std::move(m_runningPlan);
        m_outOfDate.clear();
        m_slider->setRange(0, int(m_layer->times.size()) - 1);
        m_slider->setEnabled(true);
        m_play->setEnabled(true);
        m_slider->setValue(0);
        // Called directly because setValue emits nothing when the slider already stands at 0, and
        // the new layer would then not reach the map.
        ShowEpoch(0);
    } else {
        m_stopped = QStringLiteral("Stopped at %1 of %2 epochs; %3")
                        .arg(m_done.load())
                        .arg(m_progress->maximum())
                        .arg(m_layer ? QStringLiteral("the layer shown is the last complete one.")
                                     : QStringLiteral("no layer to show."));
    }
    // Drops the partial layer of a stopped run; after a complete one both pointers have already
    // been moved from.
    m_running.reset();
    m_runningPlan.reset();
    ShowNote();
    emit finished();
}

void CAvailabilityLayerBar::OnPlayTick() {
    if (!m_layer) {
        m_play->setChecked(false);
        return;
    }
    // Wraps from the last epoch to the first, so playback loops. The value change calls ShowEpoch.
    m_slider->setValue(m_slider->value() >= m_slider->maximum() ? 0 : m_slider->value() + 1);
}

void CAvailabilityLayerBar::ShowEpoch(int epoch) {
    using namespace orvane;
    if (!m_layer || epoch < 0 || size_t(epoch) >= m_layer->times.size())
        return;
    const DateTime at = m_layer->times[size_t(epoch)];
    std::vector<LatLonDeg> aircraft;
    // A pass for which no position is found at this time adds no aircraft, so the map may get
    // fewer aircraft than there are passes.
    for (const auto& [speedKt, arrival] : PassArrivals(m_plan->Inputs())) {
        LatLonDeg p{};
        if (PassPositionAt(m_plan->route.data(), int32_t(m_plan->route.size()),
                           m_plan->stamp.departure, speedKt, at, &p))
            aircraft.push_back(p);
    }
    m_time->setText(QString::asprintf("%02d:%02d UTC", at.GetHour(), at.GetMinute()));
    m_map->SetAvailability(m_layer.get(), epoch, aircraft, !m_outOfDate.isEmpty());
}

void CAvailabilityLayerBar::SetCurrentPlan(const orvane::PlanStamp& now) {
    m_outOfDate = m_plan ? QString::fromStdString(
                               orvane::OutOfDateNote(&m_plan->stamp, now, "Draw it again."))
                         : QString();
    // Redraws the same epoch so that the map receives the changed out-of-date flag.
    if (m_layer)
        ShowEpoch(m_slider->value());
    ShowNote();
}

void CAvailabilityLayerBar::ShowNote() {
    QStringList lines;
    if (!m_outOfDate.isEmpty())
        lines << QStringLiteral("Availability layer: ") + m_outOfDate;
    if (!m_stopped.isEmpty())
        lines << m_stopped;
    m_note->setText(lines.join(QLatin1Char('\n')));
    m_note->setVisible(!lines.isEmpty());
}
