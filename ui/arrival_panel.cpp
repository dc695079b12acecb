/*
 * Runs the arrival check on a given plan and shows its verdict, gaps and notes. Run turns the
 * destination and the typed alternates into places, checks them on the calling thread and stores
 * the check with its plan and a copy of the inputs used. Later changes don't recompute anything:
 * SetCurrentPlan and CheckOwnInputs only fill in the notes that mark the stored check as out of
 * date. Show rebuilds both labels from that state, so whatever changes the state must call it
 * afterwards. Lines makes the text used both on screen and in the report.
 */
#include "arrival_panel.h"

#include <cmath>

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdio>

#include "base/iso_time.h"
#include "formats/route_import.h"

namespace {

// Uses %g to drop trailing zeros: 5.0 becomes "5" and 2.5 stays "2.5", where std::to_string would
// give "5.000000".
std::string Minutes(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

CArrivalPanel::CArrivalPanel(QWidget* parent)
    : QWidget(parent),
      m_alternates(new QLineEdit),
      m_window(new QSpinBox),
      m_run(new QPushButton(QStringLiteral("Check &Arrival"))),
      m_result(new QLabel),
      m_note(new QLabel) {
    m_alternates->setPlaceholderText(
        QStringLiteral("route waypoints or positions (47.6N,52.75W), separated by spaces"));
    // The range comes before the value, because a spin box clamps a new value to the range it has
    // at that moment.
    m_window->setRange(1, orvane::kMaxArrivalWindowMin);
    m_window->setValue(orvane::kDefaultArrivalWindowMin);
    m_window->setPrefix(QStringLiteral("\u00b1"));
    m_window->setSuffix(QStringLiteral(" min"));
    m_run->setToolTip(QStringLiteral(
        "FD for a non-precision approach (0.3 NM) every minute across each pass's arrival, at "
        "the destination (the route's last waypoint) and each alternate"));
    for (QLabel* label : {m_result, m_note}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
    m_note->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    m_note->hide();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Alternates:"), m_alternates);
    form->addRow(QStringLiteral("Around the arrival:"), m_window);
    // The result scrolls: a check of many passes and gaps never pushes the panel's neighbours
    // out of the window, nor its own last lines out of reach.
    auto* scroll = new QScrollArea;
    // Lets the label follow the width of the scroll area, so long lines wrap and only the height
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_result);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_run, 0, Qt::AlignLeft);
    layout->addWidget(m_note);
    layout->addWidget(scroll, 1);
    connect(m_run, &QPushButton::clicked, this, &CArrivalPanel::checkRequested);
    connect(m_alternates, &QLineEdit::textChanged, this, &CArrivalPanel::CheckOwnInputs);
    connect(m_window, qOverload<int>(&QSpinBox::valueChanged), this,
            &CArrivalPanel::CheckOwnInputs);
    Show();
}

// Replaces the stored check only on success. A null plan or a route of fewer than two waypoints
// returns false with nothing changed; a bad alternate also returns false but leaves a message, and
// the earlier check stays on show.
bool CArrivalPanel::Run(std::shared_ptr<const orvane::PlanCopy> plan) {
    using namespace orvane;
    if (!plan || plan->route.size() < 2)
        return false;
    std::vector<std::string> idents;
    for (const RouteWaypoint& w : plan->route)
        idents.push_back(w.ident);
    // Lets an alternate be typed as the name of a waypoint of this route.
    const NamedPoints named = NamedPointsFromRoute(plan->route, idents);
    std::vector<ArrivalPlace> places;
    const RouteWaypoint& last = plan->route.back();
    // The destination must be first: the delays below are measured from places.front(), and Lines
    // labels index 0 as the destination.
    places.push_back({last.ident, double(last.latDeg), double(last.lonDeg)});
    // Repeated spaces make no empty entries, and a typed position must not contain a space, or it
    // would be split in two.
    for (const QString& text : m_alternates->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Place place;
        std::string error;
        if (!ResolvePlace(text.toStdString(), named, &place, &error)) {
            // The first alternate that fails ends the run, so a result never silently lacks a
            // place the user typed.
            m_problem = QStringLiteral("Alternate %1. Nothing was checked.")
                            .arg(QString::fromStdString(error));
            Show();
            return false;
        }
        ArrivalPlace alternate{place.name, place.latDeg, place.lonDeg, place.elevationFt};
        // Reached after the destination, by the flight there at the planned speed.
        alternate.delayS =
            DiversionSeconds(places.front(), alternate, plan->stamp.plannedSpeedKt);
        // Each delay counts from the destination, not from the alternate before it, so the order
        // in which alternates are typed does not change their times.
        places.push_back(alternate);
    }
    const QCursor wait(Qt::WaitCursor);
    // The check blocks this thread, so the wait cursor is set before it. Override cursors stack,
    // so each one set needs its own restore.
    QApplication::setOverrideCursor(wait);
    m_check =
        std::make_unique<ArrivalCheck>(CheckArrivals(plan->Inputs(), places, m_window->value(), 0));
    QApplication::restoreOverrideCursor();
    // Moved only now, after the last use of plan. It is kept so that SetCurrentPlan can compare
    // its stamp with later ones.
    m_plan = std::move(plan);
    // Remembers the inputs this check used, which CheckOwnInputs compares with the fields from now
    // on.
    m_checkedAlternates = m_alternates->text();
    m_checkedWindowMin = m_window->value();
    m_outOfDate.clear();
    m_ownInputs.clear();
    m_problem.clear();
    Show();
    return true;
}

// Compares the fields with the check's inputs afresh at each edit, so undoing a change removes the
// note: a window checked at 10 and moved to 15 is out of date, and back at 10 it is current again.
void CArrivalPanel::CheckOwnInputs() {
    QStringList differ;
    if (m_check) {
        // Compares with extra spaces removed, so "A  B " equals "A B"; a change of order or of
        // letter case still counts as a difference.
        if (m_alternates->text().simplified() != m_checkedAlternates.simplified())
            differ << QStringLiteral("alternates");
        if (m_window->value() != m_checkedWindowMin)
            differ << QStringLiteral("window around the arrival");
    }
    m_ownInputs = differ.isEmpty()
                      ? QString()
                      : QStringLiteral("Computed for the earlier %1 \u2014 Check the arrival again.")
                            .arg(differ.join(QStringLiteral(" and ")));
    Show();
}

// Without a stored plan there is nothing to compare, and the note is empty; elsewhere in the panel
// an empty note means up to date.
void CArrivalPanel::SetCurrentPlan(const orvane::PlanStamp& now) {
    m_outOfDate = m_plan ? QString::fromStdString(orvane::OutOfDateNote(&m_plan->stamp, now,
                                                                        "Check the arrival again."))
                         : QString();
    Show();
}

// Formats the stored check as plain text: a heading, the places, the passes and the verdict last.
// Gives no lines before the first check. Show escapes these lines for HTML itself, so no markup
// belongs here.
std::vector<std::string> CArrivalPanel::Lines() const {
    using namespace orvane;
    std::vector<std::string> lines;
    if (!m_check)
        return lines;
    const ArrivalCheck& c = *m_check;
    lines.push_back("Arrival check: FD for a non-precision approach (0.3 NM), arrival +-" +
                    std::to_string(c.windowMin) + " min, every minute.");
    std::string places;
    // Each place opens a parenthesis here that the height text below closes. For whole seconds,
    // adding 30 before dividing by 60 rounds to the nearest minute: 1000 s reads as 17 min, not
    // 16.
    for (size_t p = 0; p < c.places.size(); ++p) {
        places += (p ? ", " : "") + c.places[p].name +
                  (p == 0 ? " (destination" : " (alternate, " +
                                                  std::to_string((c.places[p].delayS + 30) / 60) +
                                                  " min after the destination's arrival");
        // NaN stands for an unknown elevation and must be tested before rounding, since lround has
        // no meaningful result for it. A field at 461.4 ft reads as checked at 1961 ft.
        places += std::isnan(c.places[p].elevationFt)
                      ? std::string(", field elevation not known: checked at 1500 ft)")
                      : ", checked at " +
                            std::to_string(int(std::lround(c.places[p].elevationFt + 1500.0))) +
                            " ft)";
    }
    lines.push_back("Places: " + places + ".");
    for (const ArrivalPass& pass : c.passes) {
        char speed[32];
        std::snprintf(speed, sizeof speed, "%g kt", double(pass.speedKt));
        std::string line = std::string(speed) + ", arrival " + FormatIsoUtc(pass.arrival) + ": ";
        // An available pass takes one line; any other takes one line for each gap, repeating speed
        // and arrival so that every line can be read alone.
        if (pass.available) {
            lines.push_back(line + "available throughout");
            continue;
        }
        // pass.gaps is indexed like c.places, so p pairs a gap with the name of its place.
        for (size_t p = 0; p < c.places.size(); ++p) {
            for (const UnavailableInterval& gap : pass.gaps[p]) {
                lines.push_back(line + c.places[p].name + " not available " +
                                FormatIsoUtc(gap.start) + " to " + FormatIsoUtc(gap.end) + " (" +
                                Minutes(gap.Minutes()) + " min, fewest satellites " +
                                std::to_string(gap.fewestSatellites) + ")");
                line = std::string(speed) + ", arrival " + FormatIsoUtc(pass.arrival) + ": ";
            }
        }
    }
    lines.push_back(std::string("Arrival: ") + (c.available ? "GO" : "STOP") +
                    (c.available ? "" : " (the en-route verdict stands on its own)"));
    return lines;
}

// Puts the out-of-date notes ahead of the results, so a reader meets the warning before the
// figures. The message about a bad alternate is not included.
std::vector<std::string> CArrivalPanel::ReportLines() const {
    std::vector<std::string> lines;
    if (!m_check) {
        lines.push_back("No arrival check was made.");
        return lines;
    }
    if (!m_outOfDate.isEmpty())
        lines.push_back(m_outOfDate.toStdString());
    if (!m_ownInputs.isEmpty())
        lines.push_back(m_ownInputs.toStdString());
    for (const std::string& l : Lines())
        lines.push_back(l);
    return lines;
}

// Up to three notes can stand together, one per line; with none, the label is hidden and takes no
// space.
void CArrivalPanel::Show() {
    QStringList notes;
    for (const QString& n : {m_problem, m_outOfDate, m_ownInputs}) {
        if (!n.isEmpty())
            notes << n;
    }
    m_note->setText(notes.join(QLatin1Char('\n')));
    m_note->setVisible(!notes.isEmpty());
    if (!m_check) {
        m_result->setText(
            QStringLiteral("Check Arrival to see whether FD for a non-precision "
                           "approach is there at the destination and alternates "
                           "at every pass's arrival."));
        return;
    }
    QStringList html;
    // Names may contain < or &, which the label would otherwise read as markup, because the text
    // is shown as HTML.
    for (const std::string& l : Lines())
        html << QString::fromStdString(l).toHtmlEscaped();
    // The headline is part of the result: out of date, it is greyed with the details and says
    // so, never a green GO of other inputs.
    const bool current = m_outOfDate.isEmpty() && m_ownInputs.isEmpty();
    const QString word = m_check->available ? QStringLiteral("Arrival GO")
                                            : QStringLiteral("Arrival STOP");
    // Being out of date is tested first, so it overrides both the green and the red headline.
    const QString verdict =
        !current ? QStringLiteral("<span style='color:#808080'>%1 (out of date)</span>").arg(word)
        : m_check->available ? QStringLiteral("<b style='color:#2e7d32'>%1</b>").arg(word)
                             : QStringLiteral("<b style='color:#c62828'>%1</b>").arg(word);
    m_result->setText(verdict + QStringLiteral("<br>") + html.join(QStringLiteral("<br>")));
    // Disabling greys the detail lines, which have no colour of their own; the headline carries an
    // explicit colour and so needs its own grey above.
    m_result->setEnabled(current);
}
