/*
 * Predicts the outages for departures around the planned one and for a band of ground speeds, and
 * shows them as a coloured grid under a row of speeds. Run gives a shared copy of the plan to a
 * worker thread; a timer in the GUI thread follows its counters, joins it and takes over the
 * finished scan. ShowScan then works out the summary for the chosen function and hands the grid a
 * pointer to the scan, which the view owns. The grid draws itself on screen and into an image with
 * the same code, and the header asks it where the columns are.
 */
#include "window_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "core/flight_data.h"
#include "core/report.h"
#include "picture_menu.h"

namespace {

// Room for the row labels at the left. Painting, hit testing and the header all count columns from
// here, so they have to use the same value.
constexpr int kLabelWidth = 118;
constexpr int kHeaderHeight = 22;
constexpr int kCellWidth = 46;     // the widest a column is drawn
constexpr int kMinCellWidth = 30;  // the narrowest: "1440" still fits in the small font
// Rows have this fixed height; painting multiplies by it and CellAt divides by it.
constexpr int kCellHeight = 14;
constexpr int kLegendHeight = 22;

// Both parts are padded to two digits: 7 hours and 5 minutes give 07:05.
QString Hm(const orvane::DateTime& t) {
    return QStringLiteral("%1:%2")
        .arg(t.GetHour(), 2, 10, QLatin1Char('0'))
        .arg(t.GetMinute(), 2, 10, QLatin1Char('0'));
}

QFont SmallFont(const QFont& base) {
    QFont small = base;
    small.setPointSizeF(7.5);
    return small;
}

// The star needs exact equality of the two floats, not of the rounded texts: with 480 planned, a
// pass at 479.6 reads "480" without a star.
QString SpeedText(float speedKt, float plannedSpeedKt) {
    return QString::number(double(speedKt), 'f', 0) +
           (speedKt == plannedSpeedKt ? QStringLiteral("*") : QString());
}

QString FunctionName(CHeatMap::Mode mode) {
    return mode == CHeatMap::Mode::Fde ? QStringLiteral("FDE") : QStringLiteral("GPS");
}

}  // namespace

CHeatMap::CHeatMap(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

// Keeps the pointer and copies nothing of the scan, so the owner has to keep the scan alive or
// pass another pointer before the grid is used again. Null empties the grid.
void CHeatMap::SetScan(const orvane::WindowScan* scan, const orvane::WindowSummary& summary,
                       float maxAllowedMin, float plannedSpeedKt, Mode mode) {
    m_scan = scan;
    m_summary = summary;
    m_maxAllowedMin = maxAllowedMin;
    m_plannedSpeedKt = plannedSpeedKt;
    m_mode = mode;
    // A new scan's cells are not the one shown before.
    if (scan != m_shownScan)
        m_chosen = QPoint(-1, -1);
    // Scans are told apart by address. Switching between FDE and GPS passes the same scan again,
    // so the chosen cell survives it.
    m_shownScan = scan;
    // The size hints depend on the numbers of rows and columns, so the scroll area has to ask for
    // them again; columnsMoved makes the header follow.
    updateGeometry();
    update();
    emit columnsMoved();
}

// The point holds the column in x and the row in y; (-1, -1) stands for no cell. The range is
// checked when the outline is painted.
void CHeatMap::SetChosenCell(int row, int column) {
    m_chosen = QPoint(column, row);
    update();
}

void CHeatMap::SetOutOfDate(bool outOfDate) {
    m_outOfDate = outOfDate;
    update();
}

// With departures at 23:50 on 14 March and at 00:00 and 00:10 on the 15th, the labels are "14/03
// 23:50", "15/03 00:00" and "00:10". Within one day no date is shown.
QString CHeatMap::RowLabel(int row) const {
    // A window across midnight names the day where it changes (and on its first row), so that
    // 00:10 of the next day never reads as the same day's.
    const orvane::DateTime& at = m_scan->departures[size_t(row)];
    const orvane::DateTime& first = m_scan->departures.front();
    // Comparing the day of the month is enough for a window set in this view: at most 720 minutes
    // either side, it spans no more than 24 hours.
    const bool severalDays = first.GetDay() != m_scan->departures.back().GetDay();
    const bool newDay = row == 0 || at.GetDay() != m_scan->departures[size_t(row) - 1].GetDay();
    const QString day = severalDays && newDay ? QStringLiteral("%1/%2 ")
                                                    .arg(at.GetDay(), 2, 10, QLatin1Char('0'))
                                                    .arg(at.GetMonth(), 2, 10, QLatin1Char('0'))
                                              : QString();
    return (row == m_summary.plannedIndex ? QStringLiteral("planned ") : QString()) + day + Hm(at);
}

// Before the first scan the grid asks for 11 columns and 10 rows: 118 + 11 * 46 = 624 pixels by
// 140.
QSize CHeatMap::sizeHint() const {
    if (!m_scan || m_scan->runs.empty())
        return QSize(kLabelWidth + 11 * kCellWidth, 10 * kCellHeight);
    return QSize(kLabelWidth + m_scan->runs.front().passes * kCellWidth,
                 int(m_scan->departures.size()) * kCellHeight);
}

QSize CHeatMap::minimumSizeHint() const {
    const int passes = m_scan && !m_scan->runs.empty() ? m_scan->runs.front().passes : 11;
    // Every row keeps its height, so that the area scrolls down to the last departure; the
    // columns may shrink to the room there is.
    const int rows = m_scan && !m_scan->runs.empty() ? int(m_scan->departures.size()) : 3;
    return QSize(kLabelWidth + passes * kMinCellWidth, std::max(3, rows) * kCellHeight);
}

// With 11 columns, a width of 558 gives (558 - 118) / 11 = 40 pixels each. At 400 the share is 25
// and is raised to 30, so the grid scrolls sideways; at 800 it is 62 and is cut to 46. The inner
// max keeps a scan without passes from dividing by zero.
int CHeatMap::CellWidth() const {
    const int passes = m_scan && !m_scan->runs.empty() ? m_scan->runs.front().passes : 11;
    // The columns share the room there is, between the narrowest legible and the widest.
    return std::clamp((width() - kLabelWidth) / std::max(1, passes), kMinCellWidth, kCellWidth);
}

int CHeatMap::ColumnLeft(int column) const {
    return kLabelWidth + column * CellWidth();
}

// The speeds of the first departure's run head the columns for all rows, so the runs are expected
// to share one band of speeds in one order.
std::vector<float> CHeatMap::ColumnSpeeds() const {
    std::vector<float> speeds;
    if (!m_scan || m_scan->runs.empty())
        return speeds;
    for (int c = 0; c < m_scan->runs.front().passes; ++c)
        speeds.push_back(m_scan->runs.front().pass[c].speedKt);
    return speeds;
}

// One pixel less each way leaves a thin gap between neighbouring cells.
QRect CHeatMap::CellRect(int row, int column) const {
    return QRect(ColumnLeft(column), row * kCellHeight, CellWidth() - 1, kCellHeight - 1);
}

// Availability is tested first, so an unavailable record is red whatever its duration. Otherwise
// the duration decides: with a limit of 25 minutes, 20 is still green and 21 is amber.
QColor CHeatMap::CellColour(const orvane::OutageRecord& r, float maxAllowedMin) {
    if (!r.available)
        return QColor(214, 48, 49);  // STOP
    if (double(r.durationMin) > double(maxAllowedMin) - 5.0)
        return QColor(240, 173, 40);  // GO, within 5 minutes of the limit
    return QColor(46, 160, 67);       // GO
}

// Repeats the colours and the 5 minutes of CellColour; a change there has to be made here too, or
// the legend no longer describes the grid.
std::vector<std::pair<QColor, QString>> CHeatMap::Legend(Mode mode) {
    const bool fde = mode == Mode::Fde;
    return {{QColor(46, 160, 67), fde ? QStringLiteral("GO") : QStringLiteral("available")},
            {QColor(240, 173, 40), fde ? QStringLiteral("GO, within 5 min of the limit")
                                       : QStringLiteral("available, within 5 min of the limit")},
            {QColor(214, 48, 49), fde ? QStringLiteral("STOP") : QStringLiteral("not available")}};
}

// Picks the record of the function shown. It checks no range, so callers must pass a cell that
// exists.
const orvane::OutageRecord& CHeatMap::Record(int row, int column) const {
    const orvane::PassResult& p = m_scan->runs[size_t(row)].pass[column];
    return m_mode == Mode::Fde ? p.fde : p.gps;
}

// A new width can change the column width, so the header has to redraw its speeds.
void CHeatMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit columnsMoved();
}

// The column width and the top are parameters so that one routine serves both the widget, with its
// current column width, and the picture, with full-width columns below a header. It reads the
// first run, so callers first make sure there is one.
void CHeatMap::PaintGrid(QPainter& painter, int cellWidth, int top) const {
    const QFont small = SmallFont(font());
    const int passes = m_scan->runs.front().passes;
    const auto cell = [&](int row, int column) {
        return QRect(kLabelWidth + column * cellWidth, top + row * kCellHeight, cellWidth - 1,
                     kCellHeight - 1);
    };
    for (size_t row = 0; row < m_scan->departures.size(); ++row) {
        const bool planned = int(row) == m_summary.plannedIndex;
        QFont f = small;
        f.setBold(planned);
        painter.setFont(f);
        painter.setPen(palette().windowText().color());
        painter.drawText(QRect(0, top + int(row) * kCellHeight, kLabelWidth - 4, kCellHeight),
                         Qt::AlignRight | Qt::AlignVCenter, RowLabel(int(row)));
        painter.setFont(small);
        for (int c = 0; c < m_scan->runs[row].passes; ++c) {
            const orvane::OutageRecord& r = Record(int(row), c);
            painter.fillRect(cell(int(row), c), CellColour(r, m_maxAllowedMin));
            // A cell without an outage keeps its colour but gets no number. The number is rounded,
            // so an outage of 0.4 minutes reads "0" and still differs from none.
            if (r.durationMin > 0.0f) {
                painter.setPen(Qt::black);
                painter.drawText(cell(int(row), c), Qt::AlignCenter,
                                 QString::number(double(r.durationMin), 'f', 0));
            }
        }
    }
    // The planned departure and speed, and the earliest available at or after it, outlined.
    painter.setBrush(Qt::NoBrush);
    const int plannedRow = m_summary.plannedIndex;
    // The black outline needs a planned row and a column whose speed equals the planned one
    // exactly; if either is missing, nothing is drawn.
    for (int c = 0; c < passes && plannedRow >= 0; ++c) {
        if (m_scan->runs.front().pass[c].speedKt == m_plannedSpeedKt) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawRect(cell(plannedRow, c).adjusted(1, 1, -1, -1));
        }
    }
    const int earliest = m_summary.earliestGoAtOrAfter;
    // The blue outline runs from the first to the last column, since it marks a departure and not
    // a single speed.
    if (earliest >= 0) {
        painter.setPen(QPen(QColor(0, 70, 200), 2));
        painter.drawRect(
            QRect(cell(earliest, 0).topLeft(), cell(earliest, passes - 1).bottomRight()));
    }
    // Painted after the black and blue outlines, so that it stays visible where they meet. The
    // bounds are tested here because SetChosenCell takes any numbers.
    if (m_scan && m_chosen.y() >= 0 && m_chosen.y() < int(m_scan->departures.size()) &&
        m_chosen.x() >= 0 && m_chosen.x() < passes) {
        // The cell whose pass the route view and the map show (the planned one is black).
        painter.setPen(QPen(QColor(255, 140, 0), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell(m_chosen.y(), m_chosen.x()).adjusted(1, 1, -1, -1));
    }
    if (m_outOfDate) {
        // Veiled: still legible, plainly not the plan now.
        const QRect all(cell(0, 0).topLeft(),
                        cell(int(m_scan->departures.size()) - 1, passes - 1).bottomRight());
        // Both fills are partly transparent, and they come last so that they cover cells, numbers
        // and outlines alike.
        painter.fillRect(all, QColor(255, 255, 255, 150));
        painter.fillRect(all, QBrush(QColor(120, 120, 120, 90), Qt::BDiagPattern));
    }
}

void CHeatMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Stops before PaintGrid, which needs at least one run.
    if (!m_scan || m_scan->runs.empty()) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Run a scan to see the window"));
        return;
    }
    PaintGrid(painter, CellWidth(), 0);
}

int CHeatMap::PictureHeaderHeight() {
    return kHeaderHeight;
}

int CHeatMap::PictureRowHeight() {
    return kCellHeight;
}

// Draws the whole grid at full column width, however little of it is scrolled into view, with
// speeds above and legend below. Without a scan it returns a null image.
QImage CHeatMap::Picture() const {
    if (!m_scan || m_scan->runs.empty())
        return QImage();
    const int passes = m_scan->runs.front().passes;
    // Eleven columns need 624 pixels. Three would need only 256, so the width is raised to 560 to
    // give the legend room.
    const int width = std::max(kLabelWidth + passes * kCellWidth, 560);
    const int gridHeight = int(m_scan->departures.size()) * kCellHeight;
    QImage image(width, kHeaderHeight + gridHeight + kLegendHeight, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    for (int c = 0; c < passes; ++c) {
        const float speed = m_scan->runs.front().pass[c].speedKt;
        QFont f = SmallFont(font());
        f.setBold(speed == m_plannedSpeedKt);
        painter.setFont(f);
        painter.drawText(QRect(kLabelWidth + c * kCellWidth, 0, kCellWidth, kHeaderHeight),
                         Qt::AlignCenter, SpeedText(speed, m_plannedSpeedKt));
    }
    PaintGrid(painter, kCellWidth, kHeaderHeight);
    // The legend under the grid, so that the picture explains itself wherever it goes.
    painter.setFont(SmallFont(font()));
    // The entries run from left to right: drawText reports the rectangle the text really took, and
    // the next colour box starts 14 pixels past its right edge.
    int x = 4;
    const int y = kHeaderHeight + gridHeight + 5;
    for (const auto& [colour, text] : Legend(m_mode)) {
        painter.fillRect(QRect(x, y, 12, 12), colour);
        painter.setPen(Qt::black);
        const QRect box(x + 16, y - 2, 400, 16);
        QRect used;
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text, &used);
        x = used.right() + 14;
    }
    return image;
}

// Finds the cell under a point and returns nonzero if there is one. With columns 40 wide, the
// point (210, 30) is row 30 / 14 = 2 and column (210 - 118) / 40 = 2. The outputs may be written
// even when the result is zero, so they count only after a hit.
int CHeatMap::CellAt(const QPoint& p, int* row, int* column) const {
    // Negative distances are turned away before the divisions, which round towards zero: 5 pixels
    // above the grid would otherwise count as row 0.
    if (!m_scan || m_scan->runs.empty() || p.x() < kLabelWidth || p.y() < 0)
        return 0;
    *row = p.y() / kCellHeight;
    *column = (p.x() - kLabelWidth) / CellWidth();
    return *row < int(m_scan->runs.size()) && *column < m_scan->runs.front().passes;
}

// Tooltips are answered here because their text depends on the cell under the mouse; other events
// go on to QWidget.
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
                text += QStringLiteral("%1 outage %2 min from %3 at %4\n")
                            .arg(FunctionName(m_mode))
                            .arg(double(r.durationMin))
                            .arg(QString::fromStdString(orvane::FormatIsoUtc(r.start)))
                            .arg(QString::fromStdString(
                                orvane::PositionText(double(r.latDeg), double(r.lonDeg))));
            } else {
                text += QStringLiteral("No %1 outage\n").arg(FunctionName(m_mode));
            }
            // A negative margin means the protection level is above the limit, and it is shown
            // without its sign: -12.3 reads "exceeds ... by 12 m". If no margin was formed, the
            // line is left out.
            if (p.margin.formed && p.margin.marginM < 0.0f)
                text += QStringLiteral("The protection level exceeds the %1 limit by %2 m")
                            .arg(m_limitName)
                            .arg(-double(p.margin.marginM), 0, 'f', 0);
            else if (p.margin.formed)
                text += QStringLiteral("Smallest margin %1 m below the %2 limit")
                            .arg(double(p.margin.marginM), 0, 'f', 0)
                            .arg(m_limitName);
            if (m_outOfDate)
                text += QStringLiteral("\nNot the plan now: scan again");
            QToolTip::showText(help->globalPos(), text, this);
        } else {
            // Over the row labels or beyond the last cell, a tip still open from another cell is
            // taken away.
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

// The click is only announced. The orange outline moves when SetChosenCell is called in answer.
void CHeatMap::mousePressEvent(QMouseEvent* event) {
    int row = 0, column = 0;
    if (CellAt(event->position().toPoint(), &row, &column))
        emit cellClicked(row, column);
}

CHeatMapHeader::CHeatMapHeader(CHeatMap* map, QWidget* parent) : QWidget(parent), m_map(map) {
    setFixedHeight(kHeaderHeight);
    connect(map, &CHeatMap::columnsMoved, this, qOverload<>(&QWidget::update));
}

// Takes the difference between the two widgets' left edges, measured in the window they share, so
// both have to be in the same one. With the grid scrolled 60 pixels to the left the offset is -60,
// and column 0 starts at 118 - 60 = 58.
QRect CHeatMapHeader::ColumnRect(int column) const {
    // Where the column is on screen, whatever the grid's scrolling.
    const int offset = m_map->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    return QRect(offset + m_map->ColumnLeft(column), 0, m_map->CellWidth(), kHeaderHeight);
}

// A column outside the scan gives an empty text, which also covers the time before the first scan.
QString CHeatMapHeader::ColumnText(int column) const {
    const std::vector<float> speeds = m_map->ColumnSpeeds();
    if (column < 0 || size_t(column) >= speeds.size())
        return {};
    return SpeedText(speeds[size_t(column)], m_map->plannedSpeedKt());
}

void CHeatMapHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const std::vector<float> speeds = m_map->ColumnSpeeds();
    painter.setPen(palette().windowText().color());
    // Scrolled columns may lie partly outside the header, so the drawing is held to its own area.
    painter.setClipRect(rect());
    for (size_t c = 0; c < speeds.size(); ++c) {
        QFont f = SmallFont(font());
        f.setBold(speeds[c] == m_map->plannedSpeedKt());
        painter.setFont(f);
        painter.drawText(ColumnRect(int(c)), Qt::AlignCenter, ColumnText(int(c)));
    }
}

CDepartureWindowView::CDepartureWindowView(QWidget* parent)
    : QWidget(parent),
      m_map(new CHeatMap),
      m_header(new CHeatMapHeader(m_map)),
      m_gridArea(new QScrollArea),
      m_summary(new QLabel),
      m_caption(new QLabel),
      m_legend(new QLabel),
      m_note(new QLabel),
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
    // The order matters: ShowScan takes index 0 as FDE and anything else as GPS.
    m_mode->addItems({QStringLiteral("FDE"), QStringLiteral("GPS")});
    m_mode->setToolTip(QStringLiteral("Which function the grid shows"));
    m_run->setToolTip(
        QStringLiteral("Predict for every departure of the window and every speed "
                       "of the band, on all cores"));
    m_cancel->setEnabled(false);
    for (QLabel* label : {m_summary, m_caption, m_legend, m_note}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_legend->setTextFormat(Qt::RichText);
    m_note->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    m_note->hide();
    // Two rows, so that the panel fits beside the others on a small or scaled screen.
    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("Window:")));
    settings->addWidget(m_halfWindow);
    settings->addWidget(new QLabel(QStringLiteral("Step:")));
    settings->addWidget(m_step);
    settings->addWidget(m_mode);
    settings->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_run);
    actions->addWidget(m_cancel);
    actions->addWidget(m_progress, 1);
    // The grid scrolls under its speeds; the columns shrink to the room before it scrolls
    // sideways, and the speeds follow them when it does.
    m_gridArea->setWidget(m_map);
    // Lets the grid grow and shrink with the viewport, down to its minimum size hint; below that
    // the scroll bars take over.
    m_gridArea->setWidgetResizable(true);
    m_gridArea->setFrameShape(QFrame::NoFrame);
    // Scrolling moves the grid without resizing it, so columnsMoved is not emitted and the header
    // needs this connection to repaint.
    connect(m_gridArea->horizontalScrollBar(), &QScrollBar::valueChanged, m_header,
            qOverload<>(&QWidget::update));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addLayout(actions);
    layout->addWidget(m_note);
    layout->addWidget(m_summary);
    layout->addWidget(m_caption);
    layout->addWidget(m_legend);
    layout->addWidget(m_header);
    layout->addWidget(m_gridArea, 1);
    connect(m_run, &QPushButton::clicked, this, &CDepartureWindowView::scanRequested);
    connect(m_cancel, &QPushButton::clicked, this, &CDepartureWindowView::Cancel);
    connect(m_timer, &QTimer::timeout, this, &CDepartureWindowView::OnTick);
    // A scan holds the records of both functions, so changing the mode shows it again without a
    // new prediction.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { ShowScan(); });
    AddPictureMenu(this, [this] { return Picture(); });
    // Called once without a scan to fill in the caption and the legend and to put the grid in its
    // empty state.
    ShowScan();
}

// The worker writes to members of this object, and destroying a std::thread that is still joinable
// ends the program. The cancel request comes first so that the join need not wait for a full scan.
CDepartureWindowView::~CDepartureWindowView() {
    m_cancelRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

// Does nothing while a scan is running or without a plan. The window is centred on the departure
// in the plan's stamp, not on whatever the flight data holds by now.
void CDepartureWindowView::Run(std::shared_ptr<const orvane::PlanCopy> plan) {
    if (running() || !plan)
        return;
    using namespace orvane;
    const DateTime planned = plan->stamp.departure;
    const int64_t halfS = int64_t(m_halfWindow->value()) * 60;
    const uint32_t centre = DateTimeToSeconds(DateOf(planned), TimeOf(planned));
    CalendarDate d;
    TimeOfDay t;
    DepartureWindow window;
    // The subtraction is done in signed 64 bits and held at zero, because a negative value would
    // wrap round to a huge one in uint32_t.
    SecondsToDateTime(uint32_t(std::max<int64_t>(0, int64_t(centre) - halfS)), &d, &t);
    window.from = MakeDateTime(d, t);
    SecondsToDateTime(uint32_t(int64_t(centre) + halfS), &d, &t);
    window.to = MakeDateTime(d, t);
    window.stepS = m_step->value() * 60;
    // Lists the departures beforehand to get the full length of the progress bar, and the total
    // for the note if the scan is stopped.
    m_total = int64_t(ScanDepartures(window, planned).size());
    // The counters and flags are reset before the thread starts. A finished flag left from the
    // last scan would make the first tick join the worker at once and block the window.
    m_done = 0;
    m_cancelRequested = false;
    m_finished = false;
    m_progress->setRange(0, int(m_total));
    m_progress->setValue(0);
    m_run->setEnabled(false);
    m_cancel->setEnabled(true);
    m_stoppedNote.clear();
    ShowNote();
    // The worker reads the plan's copy only: the flight data may change meanwhile.
    m_runningPlan = plan;
    // The thread holds its own reference to the plan. Until m_finished is set, m_running belongs
    // to the worker; setting the flag is its last act, so OnTick finds a complete result after it.
    m_worker = std::thread([this, plan, window, planned] {
        m_running = std::make_unique<WindowScan>(
            ScanDepartureWindow(plan->Inputs(), window, planned, 0, &m_cancelRequested, &m_done));
        m_finished = true;
    });
    // Polling from the GUI thread keeps the widgets out of the worker, which touches none of them.
    m_timer->start(50);
}

// Only asks for the stop. The worker ends by itself, and a later tick joins it and sets the
// buttons back.
void CDepartureWindowView::Cancel() {
    m_cancelRequested = true;
}

void CDepartureWindowView::OnTick() {
    m_progress->setValue(int(m_done.load()));
    if (!m_finished.load())
        return;
    m_timer->stop();
    // The worker has done its work by now, so this hardly waits. It is still needed, since
    // assigning a new thread over a joinable one in Run would end the program.
    m_worker.join();
    m_run->setEnabled(true);
    m_cancel->setEnabled(false);
    // A cancelled scan is not shown; the last complete one stays in place.
    if (!m_running->cancelled) {
        // This destroys the previous scan while the grid still points to it, so ShowScan has to
        // pass the new pointer before control returns to the event loop. The plan moves with its
        // scan, so that the two stay a pair.
        m_scan = std::move(m_running);
        m_scanPlan = std::move(m_runningPlan);
        m_outOfDateNote.clear();
        m_progress->setValue(m_progress->maximum());
        ShowScan();
        // The planned departure's row is the one to read first: brought into sight.
        // (After the grid's new size is laid out, or the scroll range is the old one.)
        if (const int planned = m_scan->summary.plannedIndex; planned >= 0) {
            QTimer::singleShot(0, this, [this, planned] {
                const QRect cell = m_map->CellRect(planned, 0);
                // The vertical margin of a third of the viewport keeps the planned row away from
                // the edges, so that departures around it are in sight too.
                m_gridArea->ensureVisible(cell.center().x(), cell.center().y(), 0,
                                          m_gridArea->viewport()->height() / 3);
            });
        }
    } else {
        // The wording depends on whether an earlier complete scan is still there to be shown.
        m_stoppedNote = m_scan ? QStringLiteral(
                                     "The scan was stopped at %1 of %2 departures; the grid is the "
                                     "last complete scan.")
                                     .arg(m_done.load())
                                     .arg(m_total)
                               : QStringLiteral(
                                     "The scan was stopped at %1 of %2 departures; there is no "
                                     "complete scan to show.")
                                     .arg(m_done.load())
                                     .arg(m_total);
    }
    // Drops the partial result and its plan after a stop. After a complete scan both have been
    // moved away and are already empty.
    m_running.reset();
    m_runningPlan.reset();
    ShowScan();
    // Also emitted after a stopped scan, so a receiver must look at scan(), which may then be null
    // or the earlier one.
    emit scanFinished();
}

// Compares the plan of the scan shown with the current one. An empty note means that they agree,
// and the veil is lifted; without a scan there is nothing to be out of date.
void CDepartureWindowView::SetCurrentPlan(const orvane::PlanStamp& now) {
    m_outOfDateNote =
        m_scanPlan
            ? QString::fromStdString(orvane::OutOfDateNote(&m_scanPlan->stamp, now, "Scan again."))
            : QString();
    m_map->SetOutOfDate(!m_outOfDateNote.isEmpty());
    ShowNote();
}

// The two notes are independent and can stand together, one to a line. With neither, the label is
// hidden and takes no room.
void CDepartureWindowView::ShowNote() {
    QStringList lines;
    if (!m_outOfDateNote.isEmpty())
        lines << m_outOfDateNote;
    if (!m_stoppedNote.isEmpty())
        lines << m_stoppedNote;
    m_note->setText(lines.join(QLatin1Char('\n')));
    m_note->setVisible(!lines.isEmpty());
}

// Brings the caption, legend, notes, grid and summary in line with the mode and the scan held. It
// computes the summary afresh but predicts nothing, so it can be called whenever one of them
// changes.
void CDepartureWindowView::ShowScan() {
    using namespace orvane;
    const bool fde = m_mode->currentIndex() == 0;
    const CHeatMap::Mode mode = fde ? CHeatMap::Mode::Fde : CHeatMap::Mode::Gps;
    const QString function = FunctionName(mode);
    m_caption->setText(QStringLiteral("Longest %1 outage in minutes (an empty cell has none), "
                                      "for each departure (rows, UTC) and ground speed (columns, "
                                      "kt; * planned).")
                           .arg(function));
    QStringList legend;
    for (const auto& [colour, text] : CHeatMap::Legend(mode))
        legend << QStringLiteral("<span style='color:%1'>&#9632;</span> %2")
                      .arg(colour.name(), text.toHtmlEscaped());
    legend << QStringLiteral("black outline: planned departure and speed");
    legend << (fde ? QStringLiteral("blue outline: earliest GO at or after it")
                   : QStringLiteral("blue outline: earliest with GPS available at or after it"));
    m_legend->setText(legend.join(QLatin1String(" &nbsp; ")));
    ShowNote();
    if (!m_scan) {
        // The grid is given a null scan before returning, so that it holds no pointer and shows
        // its hint.
        m_map->SetScan(nullptr, WindowSummary(), 0.0f, 0.0f, mode);
        m_summary->clear();
        return;
    }
    // The limit, the planned speed and the receiver come from the plan the scan was made with, so
    // the colours and outlines fit the numbers even after the flight has been edited.
    const PlanStamp& plan = m_scanPlan->stamp;
    // The summary is the shown function's: GPS mode says where GPS is available.
    m_shownSummary = SummariseWindow(m_scan->departures, m_scan->runs, plan.departure,
                                     fde ? IntegrityFunction::Fde : IntegrityFunction::Gps,
                                     m_scan->stepS);
    m_map->SetLimitName(QString::fromLatin1(AlertLimitName(plan.receiver.alertIndex)));
    m_map->SetScan(m_scan.get(), m_shownSummary, plan.maxAllowedOutageMin, plan.plannedSpeedKt,
                   mode);
    const WindowSummary& s = m_shownSummary;
    const QString yes = fde ? QStringLiteral("GO") : QStringLiteral("GPS available");
    const QString no = fde ? QStringLiteral("STOP") : QStringLiteral("GPS not available");
    QString text = QStringLiteral("%1: planned departure %2: %3. ")
                       .arg(function, QString::fromStdString(FormatIsoUtc(plan.departure)),
                            s.plannedIndex < 0 ? QStringLiteral("outside the window")
                                               : (s.plannedGo ? yes : no));
    // A negative index means that no departure from the planned one on qualifies; otherwise it
    // picks the time out of the scan's own list.
    if (s.earliestGoAtOrAfter >= 0) {
        text += QStringLiteral("Earliest %1 at or after it: %2.")
                    .arg(fde ? QStringLiteral("GO") : QStringLiteral("with GPS available"))
                    .arg(QString::fromStdString(
                        FormatIsoUtc(m_scan->departures[size_t(s.earliestGoAtOrAfter)])));
    } else {
        text += fde ? QStringLiteral("No GO at or after it in the window.")
                    : QStringLiteral(
                          "GPS is not available for any departure at or after it in "
                          "the window.");
    }
    m_summary->setText(text);
}

// Renders the view as it stands on screen, so rows scrolled out of sight are not in it.
QImage CDepartureWindowView::Picture() {
    // The image is sized in device pixels and then told its ratio: at 1.5, a view of 400 by 600
    // gives 600 by 900 pixels, and render still works in the view's own coordinates.
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::white);
    render(&image);
    return image;
}
