#pragma once
// The departure window: a heat-map of the longest outage for each departure (rows) and speed
// of the band (columns), coloured against the maximum allowed outage, with the earliest GO.

#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/plan_copy.h"
#include "core/planning.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;

/// The painted grid. It only draws the scan it is given.
class CHeatMap : public QWidget {
    Q_OBJECT
public:
    explicit CHeatMap(QWidget* parent = nullptr);

    enum class Mode { Fde, Gps };
    /// summary: the scan's summary for the mode's function (its planned row and earliest one
    /// available are outlined).
    void SetScan(const orvane::WindowScan* scan, const orvane::WindowSummary& summary,
                 float maxAllowedMin, float plannedSpeedKt, Mode mode);
    /// The alert limit the margins are to, as named in the tooltips ("4 NM").
    void SetLimitName(const QString& name) { m_limitName = name; }
    /// Draws the cells veiled: the scan is not of the plan now.
    void SetOutOfDate(bool outOfDate);
    bool outOfDate() const { return m_outOfDate; }
    /// Outlines the cell whose pass the other views show (-1, -1: none).
    void SetChosenCell(int row, int column);
    QPoint chosenCell() const { return m_chosen; }
    /// The cell rectangle of a departure row and pass column, in widget pixels.
    QRect CellRect(int row, int column) const;
    /// The left edge of a column and the columns' width, in widget pixels.
    int ColumnLeft(int column) const;
    int CellWidth() const;
    /// The columns' speeds (kt), empty without a scan; the planned one is marked.
    std::vector<float> ColumnSpeeds() const;
    float plannedSpeedKt() const { return m_plannedSpeedKt; }
    /// The colour a cell is drawn in: green GO, amber within 5 minutes of the limit, red STOP.
    static QColor CellColour(const orvane::OutageRecord& record, float maxAllowedMin);
    /// What the colours mean for a function, in the order drawn.
    static std::vector<std::pair<QColor, QString>> Legend(Mode mode);
    /// The speeds, the grid and the legend at full size, for the planning report and Copy.
    QImage Picture() const;
    /// The picture's speed header and one row, in its pixels: a page can cut it between rows.
    static int PictureHeaderHeight();
    static int PictureRowHeight();
    QSize sizeHint() const override;
    /// The label of a row: its departure time, with the day where it changes when the window
    /// spans more than one, and "planned" on the planned departure's.
    QString RowLabel(int row) const;
    QSize minimumSizeHint() const override;

signals:
    void cellClicked(int row, int column);
    /// The columns moved (a resize): the speed header follows.
    void columnsMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int CellAt(const QPoint& p, int* row, int* column) const;
    const orvane::OutageRecord& Record(int row, int column) const;
    void PaintGrid(QPainter& painter, int cellWidth, int top) const;

    const orvane::WindowScan* m_scan = nullptr;
    orvane::WindowSummary m_summary;
    float m_maxAllowedMin = 0.0f;
    float m_plannedSpeedKt = 0.0f;
    Mode m_mode = Mode::Fde;
    bool m_outOfDate = false;
    QPoint m_chosen{-1, -1};  // column, row of the cell shown elsewhere
    const orvane::WindowScan* m_shownScan = nullptr;
    QString m_limitName = QStringLiteral("4 NM");
};

/// The speeds over the grid's columns, outside its scroll area so that it stays in sight.
class CHeatMapHeader : public QWidget {
    Q_OBJECT
public:
    explicit CHeatMapHeader(CHeatMap* map, QWidget* parent = nullptr);
    /// The header's text over a column ("480*" for the planned speed), for checking.
    QString ColumnText(int column) const;
    /// Where a column's speed is drawn, in this widget's pixels.
    QRect ColumnRect(int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CHeatMap* m_map;
};

class CDepartureWindowView : public QWidget {
    Q_OBJECT
public:
    explicit CDepartureWindowView(QWidget* parent = nullptr);
    ~CDepartureWindowView() override;

    /// Starts a scan of a plan around its departure on worker threads; the plan is kept with
    /// the scan.
    void Run(std::shared_ptr<const orvane::PlanCopy> plan);
    /// Stops a running scan; the view keeps the last complete one, and says so.
    void Cancel();
    bool running() const { return m_worker.joinable(); }
    /// Marks the scan out of date when its plan is not the plan now (and clears the mark when
    /// it is again).
    void SetCurrentPlan(const orvane::PlanStamp& now);

    CHeatMap* heatMap() const { return m_map; }
    CHeatMapHeader* header() const { return m_header; }
    QScrollArea* gridArea() const { return m_gridArea; }
    QLabel* summary() const { return m_summary; }
    /// What the grid shows: the function and the unit.
    QLabel* caption() const { return m_caption; }
    QLabel* legend() const { return m_legend; }
    /// Why the grid is not the plan now, or that a scan was stopped; hidden when neither.
    QLabel* note() const { return m_note; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }
    QSpinBox* halfWindowMinutes() const { return m_halfWindow; }
    QSpinBox* stepMinutes() const { return m_step; }
    QComboBox* mode() const { return m_mode; }
    const orvane::WindowScan* scan() const { return m_scan.get(); }
    /// The plan the shown scan was made for; null without a scan.
    std::shared_ptr<const orvane::PlanCopy> scanPlan() const { return m_scanPlan; }
    /// The view as a picture, for saving or copying.
    QImage Picture();

signals:
    /// The user asks for a scan (Scan): the owner checks the plan and calls Run.
    void scanRequested();
    void scanFinished();

private:
    void OnTick();
    void ShowScan();
    void ShowNote();

    CHeatMap* m_map;
    CHeatMapHeader* m_header;
    QScrollArea* m_gridArea;
    QLabel* m_summary;
    QLabel* m_caption;
    QLabel* m_legend;
    QLabel* m_note;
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
    std::shared_ptr<const orvane::PlanCopy> m_runningPlan;
    std::unique_ptr<orvane::WindowScan> m_scan;  // the one shown
    std::shared_ptr<const orvane::PlanCopy> m_scanPlan;
    orvane::WindowSummary m_shownSummary;  // of the shown scan, for the mode's function
    QString m_outOfDateNote;               // the scan's plan is not the plan now
    QString m_stoppedNote;                 // the latest scan was stopped
};
