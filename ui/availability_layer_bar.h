#pragma once
// The Route Map's availability layer: FDE (or FD) over the cells around the route for the
// flight's span, computed on worker threads with progress and Cancel, shown at a time chosen
// on a slider (or played), with each pass's aircraft where it is then. Marked out of date
// like every view when the plan changes.

#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "core/availability_map.h"
#include "core/plan_copy.h"

class CRouteMap;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

class CAvailabilityLayerBar : public QWidget {
    Q_OBJECT
public:
    explicit CAvailabilityLayerBar(CRouteMap* map, QWidget* parent = nullptr);
    ~CAvailabilityLayerBar() override;

    /// Computes the layer of the plan (kept with it): the cells within 5 degrees of the route,
    /// 1 degree each, every 5 minutes from the departure to the slowest pass's arrival.
    void Run(std::shared_ptr<const orvane::PlanCopy> plan);
    void Cancel();
    bool running() const { return m_worker.joinable(); }
    /// Marks the layer out of date when its plan is not the plan now.
    void SetCurrentPlan(const orvane::PlanStamp& now);
    /// Shows the layer at an epoch (the slider's position).
    void ShowEpoch(int epoch);

    const orvane::AvailabilityLayer* layer() const { return m_layer.get(); }
    QPushButton* drawButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }
    QSlider* slider() const { return m_slider; }
    QToolButton* playButton() const { return m_play; }
    QLabel* note() const { return m_note; }

signals:
    /// Draw Availability is pressed: the owner checks the plan and calls Run.
    void runRequested();
    /// A layer was computed or a run stopped.
    void finished();

private:
    void OnTick();
    void OnPlayTick();
    void ShowNote();

    CRouteMap* m_map;
    QPushButton* m_run;
    QPushButton* m_cancel;
    QProgressBar* m_progress;
    QSlider* m_slider;
    QToolButton* m_play;
    QLabel* m_time;
    QLabel* m_note;
    QTimer* m_timer;
    QTimer* m_playTimer;

    std::thread m_worker;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int64_t> m_done{0};
    bool m_complete = false;
    std::unique_ptr<orvane::AvailabilityLayer> m_running;
    std::shared_ptr<const orvane::PlanCopy> m_runningPlan;
    std::unique_ptr<orvane::AvailabilityLayer> m_layer;
    std::shared_ptr<const orvane::PlanCopy> m_plan;
    QString m_outOfDate;
    QString m_stopped;
};
