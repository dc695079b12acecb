/*
 * Turns the shared flight data and two stored check reports into rich text for three labels.
 * Refresh rebuilds the plan text from the globals on each call, then compares the stored loss and
 * ADS-B reports with the plan stamp passed in. ShowRobustness and ShowAdsb store a report with the
 * stamp of its plan, and the matching text methods draw it. An empty note means current
 * throughout: verdicts and harmful losses are then coloured, otherwise the note appears in red
 * with the old result in grey below it. The loss check itself is only requested here, through a
 * signal.
 */
#include "plan_panel.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/calendar.h"
#include "base/clock.h"
#include "base/iso_time.h"
#include "core/almanac_age.h"
#include "core/flight_data.h"
#include "core/outage_window.h"
#include "core/prediction.h"
#include "core/report.h"
#include "files/almanac_file.h"

namespace {

// The labels are forced to rich text, so plan text holding markup characters must pass through
// here: "A<B" becomes "A&lt;B" and is shown as typed instead of being read as a tag. The bytes are
// taken as UTF-8.
QString Escaped(const std::string& s) {
    return QString::fromStdString(s).toHtmlEscaped();
}

}  // namespace

// The labels and the button start without a parent. Adding them to the layout installed on this
// widget makes them its children, so Qt deletes them with the panel.
CPlanPanel::CPlanPanel(QWidget* parent)
    : QWidget(parent),
      m_text(new QLabel),
      m_robustness(new QLabel),
      m_checkLosses(new QPushButton(QStringLiteral("Check Satellite &Losses"))),
      m_adsb(new QLabel) {
    for (QLabel* label : {m_text, m_robustness, m_adsb}) {
        // Set explicitly because the default format guesses from the content whether a text is
        // rich; here every text is built as HTML.
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_robustness->setText(
        QStringLiteral("<b>Losing one satellite</b><br>not checked yet; Calculate checks it"));
    m_checkLosses->setToolTip(
        QStringLiteral("Flies the plan again once for each satellite it uses, with that satellite "
                       "also lost, and lists the losses that would turn GO into STOP"));
    // Signal to signal: the click is passed on, and the result comes back later through
    // ShowRobustness.
    connect(m_checkLosses, &QPushButton::clicked, this, &CPlanPanel::robustnessRequested);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_robustness);
    layout->addWidget(m_checkLosses, 0, Qt::AlignLeft);
    layout->addWidget(m_adsb);
    // Stays hidden until ShowAdsbText has something to show, so a plan without an ADS-B check
    // leaves no empty gap.
    m_adsb->hide();
    // The stretch takes the spare height, which keeps the texts packed at the top when the panel
    // grows.
    layout->addStretch();
    setMinimumWidth(260);
}

void CPlanPanel::Refresh(const orvane::PlanStamp& now, const QString& verdictNote) {
    using namespace orvane;
    QString html = QStringLiteral("<b>Plan</b><br>");
    const SpeedBand band = SpeedBandFor(g_flight.groundSpeedKt);
    QStringList speeds;
    // One speed for each expected pass of the band. Format 'g' with 6 digits drops trailing zeros:
    // 120.0 gives "120" and 117.5 stays "117.5".
    for (int32_t p = 0; p < band.expectedPasses; ++p)
        speeds << QString::number(double(PassSpeedKt(band, p)), 'g', 6);
    html += QStringLiteral("Planned speed %1 kt; band %2 kt<br>")
                .arg(QString::number(double(g_flight.groundSpeedKt), 'g', 6),
                     speeds.join(QLatin1String(", ")));
    html += QStringLiteral("Maximum allowed outage %1 (%2)<br>")
                .arg(QString::fromStdString(MaxAllowedOutageText(g_flight.maxAllowedOutageMin)),
                     QString::fromStdString(
                         MaxAllowedOutageOrigin(g_flight.maxAllowedOutageMin, g_routeSpaceNm)));
    html += QStringLiteral("Receiver %1<br>").arg(Escaped(DescribeReceiver(g_receiver)));
    html += QStringLiteral("Cruise level %1: interference areas %2<br>")
                .arg(QString::fromStdString(LevelText(g_flight.cruiseLevelFt)),
                     g_flight.interferenceCounts
                         ? QStringLiteral("count as FDE and GPS outages")
                         : QStringLiteral("reported beside the verdicts"));
    QStringList removed, unhealthy;
    // The status and almanac arrays are indexed by the PRN itself, 1 to 32. PRNs not listed are
    // skipped, so neither line below mentions them.
    for (int prn = 1; prn <= 32; ++prn) {
        if (!g_satelliteStatus[prn].listed)
            continue;
        // Removal is stored as a special health value, so it is tested before the general non-zero
        // case. A PRN thus lands in one list at most, and a removed satellite is not reported as
        // unhealthy.
        if (g_almanac[prn].health == kHealthDeselected)
            removed << QString::number(prn);
        else if (g_almanac[prn].health != 0)
            unhealthy << QString::number(prn);
    }
    html +=
        QStringLiteral("Removed for the whole run: %1<br>")
            .arg(removed.isEmpty() ? QStringLiteral("none") : removed.join(QLatin1String(", ")));
    html += QStringLiteral("Unhealthy in the almanac: %1<br>")
                .arg(unhealthy.isEmpty() ? QStringLiteral("none")
                                         : unhealthy.join(QLatin1String(", ")));

    // Windows that hold on the departure's day or the next (a crossing is at most a day).
    const uint32_t from = DateTimeToSeconds(DateOf(g_flight.departure), TimeOf(g_flight.departure));
    QStringList windows;
    for (const OutageWindow& w : g_outageWindows) {
        // The window is converted alone to get its bounds in the same seconds as the departure;
        // front() needs the conversion to give at least one outage.
        const SatelliteOutage s = ToSatelliteOutages({w}).front();
        // Overlap with the 86400 s from departure, both ends exclusive. With from = 100000, a
        // window ending at 100000 is left out, one starting at 186399 is listed and one starting
        // at 186400 is not.
        if (s.endS > from && s.startS < from + 86400u)
            windows << Escaped(DescribeOutageWindow(w));
    }
    html +=
        QStringLiteral("<br><b>Outage windows in the flight's day</b><br>%1<br>")
            .arg(windows.isEmpty() ? QStringLiteral("none") : windows.join(QLatin1String("<br>")));
    // Interference areas in force in the same day, at the cruise level or not.
    QStringList areas;
    const DateTime dayEnd = AddSeconds(g_flight.departure, 86400);
    for (const InterferenceArea& a : g_interferenceAreas) {
        // Areas at other levels stay in the list with a remark, so the reader can see why an area
        // in force may not matter to this flight.
        if (InForceBetween(a, g_flight.departure, dayEnd))
            areas << Escaped(a.label + ": " + DescribeInterferenceArea(a) +
                             (CoversLevel(a, g_flight.cruiseLevelFt) ? "" : " (not at the cruise level)"));
    }
    // Without any areas in the plan the whole section is left out; "none" means there are areas
    // but none is in force in these 24 hours.
    if (!g_interferenceAreas.empty())
        html += QStringLiteral("<br><b>Interference areas in the flight's day</b><br>%1<br>")
                    .arg(areas.isEmpty() ? QStringLiteral("none") : areas.join(QLatin1String("<br>")));

    html += QStringLiteral("<br><b>Almanac</b><br>");
    // The sentinel week is tested first, so no age is worked out when there is no almanac to date.
    if (g_flight.almanacWeek == kNoAlmanacWeek) {
        html += QStringLiteral("none loaded<br>");
    } else {
        const double age = LoadedAlmanacAgeDays(CurrentUtcDateTime());
        // A negative age means the almanac's reference time is still ahead: -2.5 reads "applies in
        // 2.5 days", while 0.0 reads "0.0 days old".
        html += QStringLiteral("Week %1, %2, %3 satellites<br>")
                    .arg(g_flight.almanacWeek)
                    .arg(age >= 0.0 ? QStringLiteral("%1 days old").arg(age, 0, 'f', 1)
                                    : QStringLiteral("applies in %1 days").arg(-age, 0, 'f', 1))
                    .arg(ListedSatelliteCount());
        // A departure far from now is planned with an almanac older (or younger) by then.
        const double daysAway =
            double(SecondsBetween(CurrentUtcDateTime(), g_flight.departure)) / 86400.0;
        // The sign tells the direction and the size is tested without it, so a departure long past
        // warns too. A departure 864000 s ahead gives 10.0 and reads "10.0 days from now" if that
        // exceeds the limit.
        if (std::fabs(daysAway) > kFarDepartureDays) {
            html += QStringLiteral(
                        "<span style='color:#a05000'>The departure is %1 days %2 "
                        "now: the almanac will be %3 days old then.</span><br>")
                        .arg(std::fabs(daysAway), 0, 'f', 1)
                        .arg(daysAway > 0 ? QStringLiteral("from") : QStringLiteral("before"))
                        .arg(LoadedAlmanacAgeDays(g_flight.departure), 0, 'f', 1);
        }
    }
    html += QStringLiteral("<br><b>Last verdict</b><br>");
    // With a note and no known results there is no old verdict to grey out, so the note stands
    // alone. With an empty note the stored results are shown without checking that they are known;
    // the caller must pass a note when there are none.
    if (!verdictNote.isEmpty() && !g_flight.results.known) {
        html += Escaped(verdictNote.toStdString());
    } else {
        // A verdict of other inputs is shown without its colours, under why it is not current.
        const bool current = verdictNote.isEmpty();
        if (!current)
            html += QStringLiteral(
                        "<span style='color:#b00020'>%1</span><br><span "
                        "style='color:gray'>")
                        .arg(Escaped(verdictNote.toStdString()));
        const QString go =
            current ? QStringLiteral("<span style='color:green'>GO</span>") : QStringLiteral("GO");
        const QString stop = current ? QStringLiteral("<span style='color:red'>STOP</span>")
                                     : QStringLiteral("STOP");
        // The four texts go into one arg call, which fills all places in a single pass, so a
        // percent sign inside an inserted text is not taken for a place marker.
        html += QStringLiteral("FDE %1, GPS %2<br>for departure %3 at %4 kt")
                    .arg(g_flight.fde.available ? go : stop,
                         g_flight.gps.available ? QStringLiteral("available")
                                                : QStringLiteral("not available"),
                         Escaped(FormatIsoUtc(g_flight.results.departure)),
                         QString::number(double(g_flight.results.plannedSpeedKt), 'g', 6));
        if (!g_flight.interferenceAreas.empty())
            html += QStringLiteral("<br>") +
                    Escaped(InterferenceVerdictLine(g_flight.interferenceAreas,
                                                    g_flight.interference));
        // Closes the grey span opened above; both tests must stay on the same condition or the
        // markup is unbalanced.
        if (!current)
            html += QStringLiteral("</span>");
    }
    m_text->setText(html);
    // Stored reports are kept when the plan changes and only marked again, so going back to the
    // checked plan can make a report current once more.
    if (m_report) {
        m_reportNote = QString::fromStdString(
            OutOfDateNote(&m_reportPlan, now, "Check Satellite Losses again."));
        ShowRobustnessText();
    }
    if (m_adsbReport) {
        m_adsbNote = QString::fromStdString(OutOfDateNote(&m_adsbPlan, now, "Calculate again."));
        ShowAdsbText();
    }
}

// The note is cleared before drawing because ShowAdsbText reads it: a new report counts as current
// until the next Refresh compares its stamp.
void CPlanPanel::ShowAdsb(const orvane::AdsbReport& report, const orvane::PlanStamp& plan) {
    m_adsbReport = report;
    m_adsbPlan = plan;
    m_adsbNote.clear();
    ShowAdsbText();
}

// Hiding the label alone would not last: while a report is stored, Refresh calls ShowAdsbText,
// which shows the label again.
void CPlanPanel::ClearAdsb() {
    m_adsbReport.reset();
    m_adsb->hide();
}

// Needs a stored report, since it dereferences the optional unchecked; both callers make sure of
// that.
void CPlanPanel::ShowAdsbText() {
    using namespace orvane;
    const AdsbReport& report = *m_adsbReport;
    const bool current = m_adsbNote.isEmpty();
    QString html = QStringLiteral("<b>ADS-B Out</b> (a source that assumes SA: NIC 7, NACp 8; "
                                  "no outage allowed)<br>");
    if (!current)
        html += QStringLiteral("<span style='color:#b00020'>%1</span><br><span style='color:gray'>")
                    .arg(m_adsbNote.toHtmlEscaped());
    const QString verdict = report.go ? QStringLiteral("GO") : QStringLiteral("STOP");
    html += current ? QStringLiteral("<span style='color:%1'>%2</span>")
                          .arg(report.go ? QStringLiteral("green") : QStringLiteral("red"), verdict)
                    : verdict;
    // Builds the line for one kind of outage. The summary's longest is an index into
    // report.outages, and a negative value means there was none. A duration of 90 s is shown as
    // 1.5 min, and a pass speed of 119.6 kt as 120.
    const auto kind = [&](bool nic) {
        const AdsbKindSummary& k = nic ? report.nic : report.nacp;
        const QString name = nic ? QStringLiteral("NIC below 7") : QStringLiteral("NACp below 8");
        if (k.longest < 0)
            return name + QStringLiteral(": none");
        const AdsbOutage& o = report.outages[size_t(k.longest)];
        return QStringLiteral("%1: longest %2 min from %3 at %4, %5 kt")
            .arg(name)
            .arg(o.durationS / 60.0, 0, 'f', 1)
            .arg(Escaped(FormatIsoUtc(o.start)))
            .arg(Escaped(PositionText(o.startPosition.latRad * kDegreesPerRadian,
                                      o.startPosition.lonRad * kDegreesPerRadian)))
            .arg(std::round(o.passSpeedKt));
    };
    html += QStringLiteral("<br>%1<br>%2").arg(kind(true), kind(false));
    if (!current)
        html += QStringLiteral("</span>");
    m_adsb->setText(html);
    m_adsb->show();
}

void CPlanPanel::ShowRobustness(const orvane::RobustnessReport& report,
                                const orvane::PlanStamp& plan) {
    m_report = report;
    m_reportPlan = plan;
    m_reportNote.clear();
    ShowRobustnessText();
}

// Must be called only with a stored report. The departure in the heading comes from the checked
// plan's stamp, not from the plan now, so an outdated result still names the flight it belongs to.
void CPlanPanel::ShowRobustnessText() {
    using namespace orvane;
    const RobustnessReport& report = *m_report;
    const bool current = m_reportNote.isEmpty();
    QString html = QStringLiteral("<b>Losing one satellite</b> (departure %1)<br>")
                       .arg(Escaped(FormatIsoUtc(m_reportPlan.departure)));
    if (!current)
        html += QStringLiteral(
                    "<span style='color:#b00020'>%1</span><br><span "
                    "style='color:gray'>")
                    .arg(m_reportNote.toHtmlEscaped());
    // The order matters: a stopped check is reported before its baseline or losses are read. If
    // the baseline is already STOP, no loss can turn GO into STOP, so the lists would say nothing.
    if (report.cancelled) {
        html += QStringLiteral("the check was stopped");
    } else if (!IsGo(report.baseline)) {
        html += QStringLiteral("FDE is not available for this plan already.");
    } else {
        QStringList harmful, harmless;
        // Each loss tried goes into exactly one list. If PRN 5 turns the verdict and 12 and 20 do
        // not, the text names 5 with its outage, then "No effect: PRN 12, 20".
        for (const SatelliteLoss& loss : report.losses) {
            if (!loss.turnsGoToStop) {
                harmless << QString::number(loss.prn);
                continue;
            }
            // The inner arg fills in the PRN before the outer chain runs, so its %1 does not clash
            // with the outer one. Red is used only while the check is current, as it would stand
            // out from the grey text.
            harmful << QStringLiteral("%1: %2 min FDE outage from %3")
                           .arg(current ? QStringLiteral("<span style='color:red'>PRN %1</span>")
                                              .arg(loss.prn)
                                        : QStringLiteral("PRN %1").arg(loss.prn))
                           .arg(double(loss.results.fde.durationMin))
                           .arg(Escaped(FormatIsoUtc(loss.results.fde.start)));
        }
        html += harmful.isEmpty()
                    ? QStringLiteral("The loss of any one satellite leaves FDE available.")
                    : QStringLiteral("Would turn GO into STOP:<br>") +
                          harmful.join(QLatin1String("<br>"));
        html += QStringLiteral("<br>No effect: %1")
                    .arg(harmless.isEmpty()
                             ? QStringLiteral("none")
                             : QStringLiteral("PRN ") + harmless.join(QLatin1String(", ")));
        // Satellites the run did not use: their loss was not tried. One line per reason.
        for (const NotUsedGroup& group : GroupNotUsed(report.notUsed)) {
            QStringList prns;
            for (int32_t prn : group.prns)
                prns << QString::number(prn);
            html += QStringLiteral("<br>Not used, %1: PRN %2")
                        .arg(Escaped(DescribeNotUsedReason(group.reason)),
                             prns.join(QLatin1String(", ")));
        }
    }
    if (!current)
        html += QStringLiteral("</span>");
    m_robustness->setText(html);
}
