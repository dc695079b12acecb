/*
 * Reads a NAT track message, scans every accepted track over its entry times on a worker thread,
 * and shows the longest FDE outages as a coloured table. Run checks the inputs and fills the
 * m_running members, which belong to the worker until OnTick has joined it. A complete scan is
 * then moved as one set into the members the table is drawn from, while a stopped one is dropped
 * and the former table stays. SetCurrentPlan and CheckOwnInputs compare the shown scan with the
 * inputs now, and ShowNote veils and disables the table when they differ. Table columns are times
 * at 30W, so ColumnOf and EntryAt convert between them and a track's own entry times.
 */
#include "nat_tracks_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/calendar.h"
#include "base/clock.h"
#include "base/iso_time.h"
#include "core/almanac_age.h"
#include "core/report.h"
#include "file_dialogs.h"
#include "import_route_dlg.h"
#include "picture_menu.h"
#include "window_view.h"

namespace {

const QString kWaypointsSetting = QStringLiteral("tracks/waypoints");
// Where a cell keeps its full colour while it is shown veiled.
constexpr int kFullColourRole = Qt::UserRole + 1;

QString Hm(const orvane::DateTime& t) {
    return QStringLiteral("%1:%2")
        .arg(t.GetHour(), 2, 10, QLatin1Char('0'))
        .arg(t.GetMinute(), 2, 10, QLatin1Char('0'));
}

QString Iso(const orvane::DateTime& t) {
    return QString::fromStdString(orvane::FormatIsoUtc(t));
}

QString Minutes(float value) {
    return QString::number(double(value), 'f', 2);
}

// Strict, as std::sort requires: a time is not before itself.
bool Before(const orvane::DateTime& a, const orvane::DateTime& b) {
    return orvane::SecondsBetween(a, b) > 0;
}

}  // namespace

CNatTracksWindow::CNatTracksWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_source(new QLabel),
      m_message(new QPlainTextEdit),
      m_waypoints(new QPushButton(QStringLiteral("&Waypoints..."))),
      m_waypointsLabel(new QLabel),
      m_step(new QSpinBox),
      m_scan(new QPushButton(QStringLiteral("&Scan Tracks"))),
      m_cancel(new QPushButton(QStringLiteral("Cancel"))),
      m_progress(new QProgressBar),
      m_problem(new QLabel),
      m_note(new QLabel),
      m_summary(new QLabel),
      m_table(new QTableWidget),
      m_timer(new QTimer(this)) {
    setWindowTitle(QStringLiteral("NAT Tracks"));
    m_message->setPlaceholderText(
        QStringLiteral("Paste the NAT track message here, every part of it, as published."));
    m_message->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    m_message->setFont(fixed);
    // Held in minutes here and passed on in seconds: the default 15 becomes 900 in Run.
    m_step->setRange(1, 120);
    m_step->setValue(15);
    m_step->setSuffix(QStringLiteral(" min"));
    m_step->setToolTip(QStringLiteral("Between entry times at each track's first point"));
    m_waypoints->setToolTip(
        QStringLiteral("A list of named points (CSV ident,lat,lon, or a route file) that places "
                       "the named ends of the tracks"));
    m_scan->setToolTip(QStringLiteral(
        "Read the message and predict every track at every entry time of its validity and every "
        "speed of the band, with the plan's almanac, satellites, outage windows and limit"));
    m_cancel->setEnabled(false);
    for (QLabel* label : {m_source, m_waypointsLabel, m_problem, m_note, m_summary}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_problem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_problem->hide();
    m_note->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    m_note->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setDefaultSectionSize(46);
    m_table->horizontalHeader()->setMinimumSectionSize(30);
    m_table->verticalHeader()->setDefaultSectionSize(22);

    auto* top = new QWidget;
    auto* messageLayout = new QVBoxLayout(top);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->addWidget(m_source);
    messageLayout->addWidget(m_message, 1);
    auto* settings = new QHBoxLayout;
    settings->addWidget(m_waypoints);
    settings->addWidget(m_waypointsLabel, 1);
    settings->addWidget(new QLabel(QStringLiteral("Step:")));
    settings->addWidget(m_step);
    messageLayout->addLayout(settings);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_scan);
    actions->addWidget(m_cancel);
    actions->addWidget(m_progress, 1);
    messageLayout->addLayout(actions);

    auto* bottom = new QWidget;
    auto* resultLayout = new QVBoxLayout(bottom);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(m_problem);
    resultLayout->addWidget(m_note);
    resultLayout->addWidget(m_summary);
    QStringList legend;
    // The legend takes its colours and texts from the same CHeatMap that colours the cells, so the
    // two cannot drift apart.
    for (const auto& [colour, text] : CHeatMap::Legend(CHeatMap::Mode::Fde))
        legend << QStringLiteral("<span style='color:%1'>&#9632;</span> %2")
                      .arg(colour.name(), text.toHtmlEscaped());
    auto* caption = new QLabel(
        QStringLiteral("Longest FDE outage in minutes across the speed band (an empty cell has "
                       "none), for each track (rows) and time at 30W (columns, UTC), each track "
                       "entered as long before as the planned speed takes it there. Click a cell "
                       "to see that track entered then. ") +
        legend.join(QLatin1String(" &nbsp; ")));
    caption->setWordWrap(true);
    caption->setTextFormat(Qt::RichText);
    resultLayout->addWidget(caption);
    resultLayout->addWidget(m_table, 1);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_scan, &QPushButton::clicked, this, &CNatTracksWindow::scanRequested);
    connect(m_cancel, &QPushButton::clicked, this, &CNatTracksWindow::Cancel);
    connect(m_waypoints, &QPushButton::clicked, this, &CNatTracksWindow::ChooseWaypoints);
    // The message, the waypoint list and the step are inputs of the table like the plan's.
    connect(m_message, &QPlainTextEdit::textChanged, this, &CNatTracksWindow::CheckOwnInputs);
    connect(m_step, qOverload<int>(&QSpinBox::valueChanged), this,
            &CNatTracksWindow::CheckOwnInputs);
    connect(m_timer, &QTimer::timeout, this, &CNatTracksWindow::OnTick);
    // EntryAt gives -1 for the "Earliest GO" column and for a time at which this track has no
    // entry, so clicks there emit nothing.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        const int entry = EntryAt(row, column);
        if (entry >= 0)
            emit entryChosen(row, entry);
    });
    AddPictureMenu(m_table, [this] { return grab().toImage(); });
    // Only the path is remembered between sessions. The file itself is read afresh at each scan,
    // so a list that has since gone or changed is noticed there.
    m_waypointsPath = QSettings().value(kWaypointsSetting).toString();
    ShowWaypoints();
    SetMessage(QString(), QString());
    resize(980, 700);
}

// The worker works on members of this window, so it must have ended before they are destroyed. The
// flag is raised first to keep the wait short.
CNatTracksWindow::~CNatTracksWindow() {
    m_cancelRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

// Replacing the text does not start a scan. It fires textChanged, so a table computed from another
// message is marked by CheckOwnInputs.
void CNatTracksWindow::SetMessage(const QString& text, const QString& source) {
    m_message->setPlainText(text);
    m_source->setText(source.isEmpty() ? QStringLiteral("Track message:")
                                       : QStringLiteral("Track message (%1):").arg(source));
}

void CNatTracksWindow::ChooseWaypoints() {
    const QString path =
        AskOpenFileName(this, QStringLiteral("Choose Waypoint List"),
                        QStringLiteral("Waypoint lists (*.csv *.dat *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    // A trial read: the points are thrown away, and only the error and the note matter. On an
    // error the former list stays in use, and so does the stored setting.
    std::string error, note;
    ReadWaypointList(path, &error, nullptr, &note);
    if (!error.empty()) {
        ShowProblem(QStringLiteral("%1 cannot be used as a waypoint list: %2.")
                        .arg(QFileInfo(path).fileName(), QString::fromStdString(error)));
        return;
    }
    m_waypointsNote = QString::fromStdString(note);
    m_waypointsPath = path;
    QSettings().setValue(kWaypointsSetting, path);
    ShowProblem(QString());
    ShowWaypoints();
    // The path is not a widget's value and sends no signal of its own, so the comparison with the
    // shown scan has to be asked for.
    CheckOwnInputs();
}

// The note comes from the trial read in ChooseWaypoints and is not stored, so after a restart the
// label shows the path alone.
void CNatTracksWindow::ShowWaypoints() {
    m_waypointsLabel->setText(
        m_waypointsPath.isEmpty()
            ? QStringLiteral("No waypoint list: tracks run between their coordinate points.")
            : QStringLiteral("Named points from %1%2")
                  .arg(m_waypointsPath, m_waypointsNote.isEmpty()
                                            ? QString()
                                            : QStringLiteral(" (%1)").arg(m_waypointsNote)));
}

// An empty text hides the label, which is how callers clear an earlier problem.
void CNatTracksWindow::ShowProblem(const QString& text) {
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

// True means that the worker has been started; the result arrives later with scanFinished. Each
// refusal returns before the running members are touched, so the table and its notes stay as they
// were. A message with some tracks refused is still scanned for the others.
bool CNatTracksWindow::Run(std::shared_ptr<const orvane::PlanCopy> plan) {
    using namespace orvane;
    if (running() || !plan)
        return false;
    const NatMessage message =
        ParseNatMessage(m_message->toPlainText().toStdString(), CurrentUtcDateTime());
    if (!message.ok) {
        ShowProblem(QStringLiteral("The message cannot be read: %1. Nothing was computed.")
                        .arg(QString::fromStdString(message.error)));
        return false;
    }
    NamedPoints named;
    if (!m_waypointsPath.isEmpty()) {
        std::string error;
        named = ReadWaypointList(m_waypointsPath, &error);
        if (!error.empty()) {
            ShowProblem(QStringLiteral("The waypoint list %1 cannot be read: %2. Nothing was "
                                       "computed.")
                            .arg(m_waypointsPath, QString::fromStdString(error)));
            return false;
        }
    }
    // The planned speed is needed already here, because each track's entry times are counted back
    // from its times at 30W.
    NatTrackPlans plans =
        PlanNatTracks(message, named, m_step->value() * 60, plan->stamp.plannedSpeedKt);
    // The almanac must suit every entry, the earliest of which is before the validity opens.
    std::vector<DateTime> ends{message.validFrom};
    for (const NatTrackPlan& track : plans.tracks)
        ends.push_back(track.entries.from);
    ends.push_back(message.validTo);
    // One unsuitable time refuses the whole scan, and the message names that time. The list starts
    // with the opening of the validity, then has the tracks' first entries, then the close.
    for (const DateTime& at : ends) {
        const std::string refusal = AlmanacRefusal(plan->almanacWeek, plan->gpsWeek, at);
        if (!refusal.empty()) {
            ShowProblem(QStringLiteral("The tracks cannot be scanned for %1: %2. Update the "
                                       "almanac or use one nearer the tracks' day.")
                            .arg(Iso(at), QString::fromStdString(refusal)));
            return false;
        }
    }
    QStringList refused;
    for (const std::string& r : plans.refused)
        refused << QString::fromStdString(r);
    // Called even when nothing was refused, because the empty text removes a problem left from an
    // earlier attempt.
    ShowProblem(refused.isEmpty()
                    ? QString()
                    : QStringLiteral("Not scanned: %1").arg(refused.join(QLatin1String("; "))));
    // ShowTable reads the first track without a test, so an empty set must not get as far as a
    // scan. The reasons for the refusals are already on show.
    if (plans.tracks.empty())
        return false;

    // The counters and flags are reset before the thread exists. Done later, the reset could wipe
    // out a cancel or the worker's own finish.
    m_total = NatEntryCount(plans);
    m_done = 0;
    m_cancelRequested = false;
    m_finished = false;
    // The progress bar counts in int while the total is 64-bit, so both the range here and the
    // value in OnTick are capped at INT32_MAX.
    m_progress->setRange(0, int(std::min<int64_t>(m_total, INT32_MAX)));
    m_progress->setValue(0);
    m_scan->setEnabled(false);
    m_cancel->setEnabled(true);
    m_stoppedNote.clear();
    ShowNote();
    m_runningTracks = std::move(plans.tracks);
    m_runningScans.clear();
    m_runningPlan = plan;
    m_runningMessage = message;
    // A snapshot of what this scan was started with. CheckOwnInputs later compares the widgets
    // with it, not with whatever they held when the scan ended.
    m_runningInputs = TableInputs{m_message->toPlainText(), m_waypointsPath, m_step->value()};
    // The worker reads its own copies only: the plan and the message box may change meanwhile.
    m_worker = std::thread([this] {
        for (const NatTrackPlan& track : m_runningTracks) {
            PredictionInputs inputs = m_runningPlan->Inputs();
            // The plan's route is replaced by the track's. The inputs hold a bare pointer into
            // m_runningTracks, so that vector must not be changed or moved until the worker has
            // been joined.
            inputs.waypoints = track.route.data();
            inputs.waypointCount = int32_t(track.route.size());
            m_runningScans.push_back(ScanDepartureWindow(inputs, track.entries, track.entries.from,
                                                         0, &m_cancelRequested, &m_done));
            // The interrupted scan stays in the list as its last element, which lets OnTick
            // recognise a stop.
            if (m_runningScans.back().cancelled)
                break;
        }
        // Set last, after the final write to m_runningScans, because OnTick takes it as leave to
        // join.
        m_finished = true;
    });
    m_timer->start(50);
    return true;
}

// Returns at once. The buttons and the note change in OnTick, when the worker has really stopped.
void CNatTracksWindow::Cancel() {
    m_cancelRequested = true;
}

void CNatTracksWindow::OnTick() {
    m_progress->setValue(int(std::min<int64_t>(m_done.load(), INT32_MAX)));
    if (!m_finished.load())
        return;
    m_timer->stop();
    // The running members may be read only after this join. It returns quickly, since setting the
    // flag was the worker's last act.
    m_worker.join();
    m_scan->setEnabled(true);
    m_cancel->setEnabled(false);
    // Two tests are needed. With five tracks, a stop in the third leaves three scans, fewer than
    // the tracks; a stop in the fifth leaves five, and only the last scan's own flag tells. A
    // cancel that comes after the last scan has completed changes nothing, and the table is shown.
    const bool cancelled = m_runningScans.size() < m_runningTracks.size() ||
                           (!m_runningScans.empty() && m_runningScans.back().cancelled);
    if (!cancelled) {
        // Tracks, scans and plan are replaced together, because m_scans[i] belongs to m_tracks[i]
        // and both were computed from m_plan.
        m_tracks = std::move(m_runningTracks);
        m_scans = std::move(m_runningScans);
        m_plan = std::move(m_runningPlan);
        m_shownMessage = std::move(m_runningMessage);
        m_shownInputs = m_runningInputs;
        m_outOfDateNote.clear();
        m_inputsNote.clear();
        m_progress->setValue(m_progress->maximum());
        ShowTable();
    } else {
        // m_plan is set only by a complete scan, so it tells whether there is an older table to
        // fall back on.
        m_stoppedNote = QStringLiteral("The scan was stopped at %1 of %2 entry times; %3")
                            .arg(m_done.load())
                            .arg(m_total)
                            .arg(m_plan ? QStringLiteral("the table is the last complete scan.")
                                        : QStringLiteral("there is no complete scan to show."));
    }
    m_runningTracks.clear();
    m_runningScans.clear();
    m_runningPlan.reset();
    ShowNote();
    // Emitted last, so that a receiver finds the table, the notes and the buttons in their final
    // state.
    emit scanFinished();
}

// The tracks have routes and entry times of their own, so a new route or departure in the plan
// does not date the table. Those two are taken from the scanned plan before comparing, and only
// the other inputs can produce a note. Without a scan there is nothing to compare.
void CNatTracksWindow::SetCurrentPlan(const orvane::PlanStamp& now) {
    m_outOfDateNote = m_plan
                          ? QString::fromStdString(orvane::OutOfDateNote(
                                &m_plan->stamp, orvane::WithRouteAndDepartureOf(now, m_plan->stamp),
                                "Scan the tracks again."))
                          : QString();
    ShowNote();
}

// Compares values instead of keeping a "changed" flag, so putting the old message, list or step
// back removes the note and lifts the veil.
void CNatTracksWindow::CheckOwnInputs() {
    QStringList differ;
    if (m_plan) {
        if (m_message->toPlainText() != m_shownInputs.message)
            differ << QStringLiteral("track message");
        if (m_waypointsPath != m_shownInputs.waypoints)
            differ << QStringLiteral("waypoint list");
        if (m_step->value() != m_shownInputs.stepMin)
            differ << QStringLiteral("step");
    }
    QString list;
    // Joins the names as in prose: "step", "track message and step", or "track message, waypoint
    // list and step". The "and" goes before the last of several, and the first name gets no
    // separator.
    for (int i = 0; i < differ.size(); ++i)
        list += (i == 0 ? QString() : i + 1 == differ.size() ? QStringLiteral(" and ")
                                                             : QStringLiteral(", ")) +
                differ[i];
    m_inputsNote = differ.isEmpty() ? QString()
                                    : QStringLiteral("Computed for the earlier %1 \u2014 Scan the "
                                                     "tracks again.")
                                          .arg(list);
    ShowNote();
}

// Gathers the three notes, one to a line. The note of a stopped scan is shown but does not veil
// the table, which may still match the inputs now.
void CNatTracksWindow::ShowNote() {
    QStringList lines;
    if (!m_outOfDateNote.isEmpty())
        lines << m_outOfDateNote;
    if (!m_inputsNote.isEmpty())
        lines << m_inputsNote;
    if (!m_stoppedNote.isEmpty())
        lines << m_stoppedNote;
    m_note->setText(lines.join(QLatin1Char('\n')));
    m_note->setVisible(!lines.isEmpty());
    // A table of other inputs is veiled, and its cells show nothing when clicked.
    const bool current = m_outOfDateNote.isEmpty() && m_inputsNote.isEmpty();
    m_table->setEnabled(current);
    VeilCells(!current);
}

// Runs over the entry columns only, so "Earliest GO" keeps its look. Cells without an item are
// times at which that track has no entry.
void CNatTracksWindow::VeilCells(bool veiled) {
    for (int r = 0; r < m_table->rowCount(); ++r) {
        for (int c = kFirstEntryColumn; c < m_table->columnCount(); ++c) {
            QTableWidgetItem* item = m_table->item(r, c);
            if (!item)
                continue;
            // The shade is worked out from the stored full colour, never from the present
            // background, so veiling twice makes a cell no paler. Each component is moved towards
            // white: 0 becomes 0.6, 0.5 becomes 0.8 and 1 stays 1.
            const QColor full = item->data(kFullColourRole).value<QColor>();
            if (!full.isValid())
                continue;
            // Still legible, plainly not the plan now: as the departure window veils its grid.
            const QColor pale = QColor::fromRgbF(0.4 * full.redF() + 0.6, 0.4 * full.greenF() + 0.6,
                                                 0.4 * full.blueF() + 0.6);
            item->setBackground(veiled ? QBrush(pale) : QBrush(full));
            item->setForeground(veiled ? QColor(90, 90, 90) : QColor(Qt::white));
        }
    }
}

// Null for a track out of range, which the callers use as their bounds check. The pointer is into
// m_scans and must not be kept past the next complete scan.
const orvane::WindowScan* CNatTracksWindow::trackScan(int track) const {
    return track >= 0 && size_t(track) < m_scans.size() ? &m_scans[size_t(track)] : nullptr;
}

// The opposite of EntryAt: the table column of a track's entry, or -1 when the track or entry does
// not exist.
int CNatTracksWindow::ColumnOf(int track, int entry) const {
    const orvane::WindowScan* scan = trackScan(track);
    if (!scan || entry < 0 || size_t(entry) >= scan->departures.size())
        return -1;
    const auto at = std::find(m_columns.begin(), m_columns.end(), CrossingOf(track, entry));
    return at == m_columns.end() ? -1 : kFirstEntryColumn + int(at - m_columns.begin());
}

// Does not check its indices; the caller must. An entry at 09:00 on a track with entryBefore30WS
// of 5400 crosses 30W at 10:30.
orvane::DateTime CNatTracksWindow::CrossingOf(int track, int entry) const {
    return orvane::AddSeconds(m_scans[size_t(track)].departures[size_t(entry)],
                              m_tracks[size_t(track)].entryBefore30WS);
}

// Takes the track's own lead off the column's time and looks for exactly that entry: the 10:30
// column less 5400 s is 09:00. The columns are gathered from all tracks, so a valid column may
// still have no entry here, which gives -1.
int CNatTracksWindow::EntryAt(int track, int column) const {
    const orvane::WindowScan* scan = trackScan(track);
    const int c = column - kFirstEntryColumn;
    if (!scan || c < 0 || size_t(c) >= m_columns.size())
        return -1;
    const orvane::DateTime entry =
        orvane::AddSeconds(m_columns[size_t(c)], -m_tracks[size_t(track)].entryBefore30WS);
    const auto at = std::find(scan->departures.begin(), scan->departures.end(), entry);
    return at == scan->departures.end() ? -1 : int(at - scan->departures.begin());
}

// Built on the plan that was scanned, not the plan now, so that the pass shown agrees with the
// cell. The caller gets a plan of its own, which stays usable when a later scan replaces m_plan.
// Null when there is no such entry.
std::shared_ptr<const orvane::PlanCopy> CNatTracksWindow::EntryPlan(int track, int entry) const {
    const orvane::WindowScan* scan = trackScan(track);
    if (!scan || !m_plan || entry < 0 || size_t(entry) >= scan->departures.size())
        return nullptr;
    const orvane::NatTrackPlan& t = m_tracks[size_t(track)];
    return std::make_shared<const orvane::PlanCopy>(
        orvane::OnOtherRoute(*m_plan, t.route, "NAT track " + t.track.id, t.routeSha256,
                             scan->departures[size_t(entry)]));
}

// Needs a complete scan with at least one track: it reads m_plan and the first track without a
// test. Run and OnTick see to both.
void CNatTracksWindow::ShowTable() {
    using namespace orvane;
    // The columns are the times at 30W, where the validity is given; each track is entered
    // earlier by its own time from its first point.
    m_columns.clear();
    for (size_t t = 0; t < m_scans.size(); ++t) {
        for (size_t e = 0; e < m_scans[t].departures.size(); ++e)
            m_columns.push_back(CrossingOf(int(t), int(e)));
    }
    // std::unique drops only equal neighbours, so the sort must come first. Two tracks crossing at
    // 10:00 and 10:15, and at 10:15 and 10:30, share three columns.
    std::sort(m_columns.begin(), m_columns.end(), Before);
    m_columns.erase(std::unique(m_columns.begin(), m_columns.end()), m_columns.end());

    const float maxAllowed = m_plan->stamp.maxAllowedOutageMin;
    m_table->clear();
    m_table->setRowCount(int(m_tracks.size()));
    m_table->setColumnCount(kFirstEntryColumn + int(m_columns.size()));
    QStringList columns{QStringLiteral("Earliest GO")};
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // The date is written where it changes, so that a validity across midnight reads right.
        const bool newDay = c == 0 || m_columns[c].GetDay() != m_columns[c - 1].GetDay();
        columns << (newDay ? QStringLiteral("%1\n%2/%3")
                                 .arg(Hm(m_columns[c]))
                                 .arg(m_columns[c].GetDay(), 2, 10, QLatin1Char('0'))
                                 .arg(m_columns[c].GetMonth(), 2, 10, QLatin1Char('0'))
                           : Hm(m_columns[c]));
    }
    m_table->setHorizontalHeaderLabels(columns);
    QStringList rows, goThroughout, stops;
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        const NatTrackPlan& track = m_tracks[t];
        const WindowScan& scan = m_scans[t];
        QStringList points;
        for (const NatTrackPoint& p : track.track.points)
            points << QString::fromStdString(p.text);
        rows << QString::fromStdString(track.track.id);
        // The index of the first run that is GO, or -1 while none is. runs[e] and departures[e]
        // are the same entry, so this index later gives the entry time as well.
        int earliestGo = -1;
        bool anyStop = false;
        for (size_t e = 0; e < scan.runs.size(); ++e) {
            const PredictionResults& run = scan.runs[e];
            const int column = ColumnOf(int(t), int(e));
            if (column < 0)
                continue;
            const bool go = IsGo(run);
            if (go && earliestGo < 0)
                earliestGo = int(e);
            anyStop = anyStop || !go;
            // Whole minutes for the narrow cells; the tooltip has two decimals. An outage of 0.3
            // min reads "0", which still differs from the empty cell of no outage.
            auto* item = new QTableWidgetItem(
                run.fde.durationMin > 0.0f ? QString::number(double(run.fde.durationMin), 'f', 0)
                                           : QString());
            item->setTextAlignment(Qt::AlignCenter);
            // A run that tested no point has no outage to grade. It gets a fixed red, so that it
            // cannot pass for a track without outages.
            const QColor colour =
                run.pointsTested ? CHeatMap::CellColour(run.fde, maxAllowed) : QColor(214, 48, 49);
            // VeilCells finds the full colour here when the veil is lifted; a cell without it
            // would be passed over.
            item->setData(kFullColourRole, colour);
            item->setBackground(colour);
            item->setForeground(Qt::white);
            QString tip = QStringLiteral("Track %1 at 30W %2, entered %3: %4\n")
                              .arg(rows.back(), Iso(CrossingOf(int(t), int(e))),
                                   Iso(scan.departures[e]),
                                   go ? QStringLiteral("GO") : QStringLiteral("STOP"));
            if (!run.pointsTested)
                tip += QStringLiteral("No point of the track was tested");
            else if (run.fde.durationMin > 0.0f)
                tip +=
                    QStringLiteral(
                        "Longest FDE outage %1 min (of %2 allowed) from %3 at "
                        "%4, %5 kt")
                        .arg(Minutes(run.fde.durationMin), Minutes(maxAllowed), Iso(run.fde.start),
                             QString::fromStdString(PositionText(double(run.fde.latDeg),
                                                                 double(run.fde.lonDeg))))
                        .arg(double(run.fde.groundSpeedKt), 0, 'f', 0);
            else
                tip += QStringLiteral("No FDE outage at any speed of the band");
            item->setToolTip(tip);
            // The table owns the item from here on and deletes it at the next clear().
            m_table->setItem(int(t), column, item);
        }
        // Both clocks are given, as in "10:30 (entry 09:00)": the time at 30W that matches the
        // column, then the time at the track's first point.
        auto* first = new QTableWidgetItem(
            earliestGo < 0 ? QStringLiteral("none")
                           : QStringLiteral("%1 (entry %2)")
                                 .arg(Hm(CrossingOf(int(t), earliestGo)),
                                      Hm(scan.departures[size_t(earliestGo)])));
        first->setTextAlignment(Qt::AlignCenter);
        first->setToolTip(earliestGo < 0
                              ? QStringLiteral("No time of the validity is GO")
                              : QStringLiteral("The first time at 30W that is GO: %1, the track "
                                               "entered at %2")
                                    .arg(Iso(CrossingOf(int(t), earliestGo)),
                                         Iso(scan.departures[size_t(earliestGo)])));
        m_table->setItem(int(t), 0, first);
        if (!anyStop)
            goThroughout << rows.back();
        else
            stops << QStringLiteral("%1 (earliest GO %2)")
                         .arg(rows.back(), earliestGo < 0
                                               ? QStringLiteral("none")
                                               : Hm(CrossingOf(int(t), earliestGo)) +
                                                     QStringLiteral(" at 30W"));
    }
    m_table->setVerticalHeaderLabels(rows);
    // A second pass, because the row header items exist only once setVerticalHeaderLabels has made
    // them.
    for (int t = 0; t < int(m_tracks.size()); ++t) {
        QStringList points;
        for (const NatTrackPoint& p : m_tracks[size_t(t)].track.points)
            points << QString::fromStdString(p.text);
        const std::string& direction = m_tracks[size_t(t)].track.direction;
        m_table->verticalHeaderItem(t)->setToolTip(
            points.join(QLatin1Char(' ')) +
            (direction.empty()
                 ? QString()
                 : QStringLiteral(" (%1bound)").arg(QString::fromStdString(direction))) +
            QStringLiteral("\n") +
            QString::fromStdString(DescribeNatEntry(m_tracks[size_t(t)],
                                                    m_plan->stamp.plannedSpeedKt)));
    }
    m_table->resizeColumnToContents(0);

    const NatMessage& m = m_shownMessage;
    QStringList validity;
    // A message can have several parts, each with its own validity and tracks. A negative tmi
    // means there is none to show, and it is left out.
    for (const NatMessageInfo& info : m.messageInfo)
        validity << QStringLiteral("%1 to %2%3 (tracks %4)")
                        .arg(Iso(info.validFrom), Iso(info.validTo),
                             info.tmi >= 0 ? QStringLiteral(", TMI %1").arg(info.tmi) : QString(),
                             QString::fromStdString(info.trackIds));
    // The step is read from the scanned tracks and not from the spin box, which may have been
    // changed since; 900 s is written as 15 min.
    QString text = QStringLiteral(
                       "Tracks valid at 30W %1; columns are times at 30W every %2 min, each "
                       "track entered as long before as %3 kt takes to 30W, across the band "
                       "around it; maximum allowed outage %4 min. ")
                       .arg(validity.join(QLatin1String("; ")))
                       .arg(m_tracks.front().crossings.stepS / 60)
                       .arg(double(m_plan->stamp.plannedSpeedKt), 0, 'f', 0)
                       .arg(Minutes(maxAllowed));
    if (!goThroughout.isEmpty())
        text +=
            QStringLiteral("GO at every time: %1. ").arg(goThroughout.join(QLatin1String(", ")));
    if (!stops.isEmpty())
        text += QStringLiteral("STOP at some time: %1.").arg(stops.join(QLatin1String(", ")));
    for (const std::string& n : m.notes)
        text += QStringLiteral("\nNote: %1").arg(QString::fromStdString(n));
    for (const NatTrackPlan& track : m_tracks) {
        // rfind with position 0 can match only at the very start, so this tests for a prefix:
        // "track " further on in a note does not count.
        for (const std::string& n : track.import.notes) {
            if (n.rfind("track ", 0) == 0)  // what the scan ran on; idents are route import's
                text += QStringLiteral("\nNote: %1").arg(QString::fromStdString(n));
        }
    }
    m_summary->setText(text);
    // ShowNote, which OnTick calls next, has the last word on whether the table stays enabled.
    m_table->setEnabled(true);
}
