#pragma once
// The day's NAT tracks: a track message (opened or pasted) and, for every track and entry time
// of its validity, the longest FDE outage across the speed band, coloured like the departure
// window, with the earliest GO of each track.

#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/plan_copy.h"
#include "core/planning.h"
#include "files/nat_track_plans.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

class CNatTracksWindow : public QWidget {
    Q_OBJECT
public:
    explicit CNatTracksWindow(QWidget* parent = nullptr);
    ~CNatTracksWindow() override;

    /// Puts a message in the message box in place of what is there; source says where it came
    /// from ("a file name", "pasted").
    void SetMessage(const QString& text, const QString& source);
    /// Reads the message in the box and scans each track with the plan's other inputs (almanac,
    /// satellites removed, outage windows, speed band, maximum allowed outage) on worker
    /// threads. A message that cannot be read, or an almanac that does not suit its validity,
    /// is said in the window and nothing is computed; false then.
    bool Run(std::shared_ptr<const orvane::PlanCopy> plan);
    /// Stops a running scan; the table keeps the last complete one, and says so.
    void Cancel();
    bool running() const { return m_worker.joinable(); }
    /// Marks the table out of date when the plan's inputs the tracks were scanned with (all but
    /// its route and departure) are not those now, and clears the mark when they are again.
    void SetCurrentPlan(const orvane::PlanStamp& now);

    /// The tracks of the shown scan, in table row order.
    const std::vector<orvane::NatTrackPlan>& tracks() const { return m_tracks; }
    /// The shown scan of a track (its entry times and one run for each); null out of range.
    const orvane::WindowScan* trackScan(int track) const;
    /// The plan of a track at one of its entry times: the scanned plan on the track's route,
    /// departing then; null out of range.
    std::shared_ptr<const orvane::PlanCopy> EntryPlan(int track, int entry) const;
    /// The table column of an entry time of a track; -1 when none.
    int ColumnOf(int track, int entry) const;
    /// The time at 30W of a track's entry.
    orvane::DateTime CrossingOf(int track, int entry) const;
    /// The entry of a track at a table column; -1 when the track has none then.
    int EntryAt(int track, int column) const;

    QPlainTextEdit* messageEdit() const { return m_message; }
    QTableWidget* table() const { return m_table; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* waypointsButton() const { return m_waypoints; }
    QSpinBox* stepMinutes() const { return m_step; }
    /// The message's validity, the tracks' verdicts and the earliest GO of each.
    QLabel* summary() const { return m_summary; }
    /// Why nothing was computed (a line of the message, the almanac), or tracks not placed.
    QLabel* problem() const { return m_problem; }
    /// Why the table is not of the plan now, or that a scan was stopped; hidden when neither.
    QLabel* note() const { return m_note; }

    /// The first column holds each track's earliest GO; entry times follow.
    static constexpr int kFirstEntryColumn = 1;

signals:
    /// Scan is pressed: the owner calls Run with the plan now.
    void scanRequested();
    void scanFinished();
    /// A cell of an entry time was clicked: that track entered then is to be shown.
    void entryChosen(int track, int entry);

private:
    void OnTick();
    void ChooseWaypoints();
    void ShowWaypoints();
    void ShowTable();
    void ShowNote();
    void ShowProblem(const QString& text);
    /// Says which of the window's own inputs differ from those the table was scanned with.
    void CheckOwnInputs();
    /// Veils the cells (paler, with a grey text) while the table is not of the inputs now.
    void VeilCells(bool veiled);

    QLabel* m_source;
    QPlainTextEdit* m_message;
    QPushButton* m_waypoints;
    QLabel* m_waypointsLabel;
    QSpinBox* m_step;
    QPushButton* m_scan;
    QPushButton* m_cancel;
    QProgressBar* m_progress;
    QLabel* m_problem;
    QLabel* m_note;
    QLabel* m_summary;
    QTableWidget* m_table;
    QTimer* m_timer;
    QString m_waypointsPath;
    QString m_waypointsNote;  // which column of the list gave the idents

    std::thread m_worker;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int64_t> m_done{0};
    int64_t m_total = 0;
    // Written by the worker only while it runs.
    std::vector<orvane::NatTrackPlan> m_runningTracks;
    std::vector<orvane::WindowScan> m_runningScans;
    std::shared_ptr<const orvane::PlanCopy> m_runningPlan;
    orvane::NatMessage m_runningMessage;
    // The scan shown.
    std::vector<orvane::NatTrackPlan> m_tracks;
    std::vector<orvane::WindowScan> m_scans;
    std::shared_ptr<const orvane::PlanCopy> m_plan;
    orvane::NatMessage m_shownMessage;
    std::vector<orvane::DateTime> m_columns;  // entry times, every track's, in order
    QString m_outOfDateNote;
    QString m_stoppedNote;
    QString m_inputsNote;  // the message, list or step differ from those of the table
    // The window's own inputs of the table shown, and of the scan running.
    struct TableInputs {
        QString message, waypoints;
        int stepMin = 0;
    };
    TableInputs m_shownInputs, m_runningInputs;
};
