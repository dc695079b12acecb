#pragma once
// The departure window: a heat-map of the longest outage for each departure (rows) and speed
// of the band (columns), coloured against the maximum allowed outage, with the earliest GO.

#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "core/planning.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

/// The painted grid. It only draws the scan it is given.
class CHeatMap : public QWidget {
    Q_OBJECT
public:
    explicit CHeatMap(QWidget* parent = nullptr);

    enum class Mode { Fde, Gps };
    void SetScan(const orvane::WindowScan* scan, float maxAllowedMin, float plannedSpeedKt,
                 Mode mode);
    /// The cell rectangle of a departure row and pass column, in widget pixels.
    QRect CellRect(int row, int column) const;
    /// The colour a cell is drawn in: green GO, amber within 5 minutes of the limit, red STOP.
    static QColor CellColour(const orvane::OutageRecord& record, float maxAllowedMin);
    QSize sizeHint() const override;

signals:
    void cellClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int CellAt(const QPoint& p, int* row, int* column) const;
    const orvane::OutageRecord& Record(int row, int column) const;

    const orvane::WindowScan* m_scan = nullptr;
    float m_maxAllowedMin = 0.0f;
    float m_plannedSpeedKt = 0.0f;
    Mode m_mode = Mode::Fde;
};

class CDepartureWindowView : public QWidget {
    Q_OBJECT
public:
    explicit CDepartureWindowView(QWidget* parent = nullptr);
    ~CDepartureWindowView() override;

    /// Starts a scan of the flight data's plan around its departure on worker threads.
    void Run();
    /// Stops a running scan; the view keeps the last complete one.
    void Cancel();
    bool running() const { return m_worker.joinable(); }

    CHeatMap* heatMap() const { return m_map; }
    QLabel* summary() const { return m_summary; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }
    QSpinBox* halfWindowMinutes() const { return m_halfWindow; }
    QSpinBox* stepMinutes() const { return m_step; }
    QComboBox* mode() const { return m_mode; }
    const orvane::WindowScan* scan() const { return m_scan.get(); }
    /// The view as a picture, for saving or copying.
    QImage Picture();

signals:
    void scanFinished();

private:
    void OnTick();
    void ShowScan();

    CHeatMap* m_map;
    QLabel* m_summary;
    QPushButton* m_run;
    QPushButton* m_cancel;
    QSpinBox* m_halfWindow;
    QSpinBox* m_step;
    QComboBox* m_mode;
    QProgressBar* m_progress;
    QTimer* m_timer;
    std::thread m_worker;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int64_t> m_done{0};
    int64_t m_total = 0;
    std::unique_ptr<orvane::WindowScan> m_running;  // written by the worker only
    std::unique_ptr<orvane::WindowScan> m_scan;     // the one shown
    orvane::DateTime m_planned;
    float m_maxAllowedMin = 0.0f;
    float m_plannedSpeedKt = 0.0f;
};
