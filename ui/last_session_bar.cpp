/*
 * Carries the planned speed, outage limit and removed satellites from one session to the next.
 * RememberSessionInputs stores them in QSettings, and RememberedSessionInputs reads them back and
 * checks them. The bar's Offer compares such a set with the shared flight data and appears only if
 * they differ. Its first button then writes the old values into the shared data, stores what is in
 * use after that, and emits applied.
 */
#include "last_session_bar.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "core/flight_data.h"
#include "core/prediction.h"
#include "core/report.h"

namespace {

const QString kSpeedKey = QStringLiteral("lastPlan/groundSpeedKt");
const QString kLimitKey = QStringLiteral("lastPlan/maxAllowedOutageMin");
const QString kRemovedKey = QStringLiteral("lastPlan/removedPrns");

QString PrnList(const QList<int>& prns) {
    QStringList names;
    for (int prn : prns)
        names << QString::number(prn);
    return names.isEmpty() ? QStringLiteral("none") : QStringLiteral("PRN ") + names.join(", ");
}

QString Speed(float knots) {
    return QString::number(double(knots), 'g', 6) + QStringLiteral(" kt");
}

QString Limit(float minutes) {
    return QString::fromStdString(orvane::MaxAllowedOutageText(minutes));
}

}  // namespace

SessionInputs CurrentSessionInputs() {
    SessionInputs inputs;
    inputs.groundSpeedKt = orvane::g_flight.groundSpeedKt;
    inputs.maxAllowedOutageMin = orvane::g_flight.maxAllowedOutageMin;
    // The PRN is itself the index into both arrays, and walking upwards gives a sorted list
    // without repeats.
    for (int prn = 1; prn <= 32; ++prn) {
        if (orvane::g_satelliteStatus[prn].listed &&
            orvane::g_almanac[prn].health == orvane::kHealthDeselected)
            inputs.removedPrns << prn;
    }
    return inputs;
}

// All or nothing: *inputs is written only when every stored value is valid, so one bad PRN rejects
// the speed and limit as well.
bool RememberedSessionInputs(SessionInputs* inputs) {
    QSettings settings;
    // The removed list is not required: a missing key reads as empty text, meaning no satellite
    // removed.
    if (!settings.contains(kSpeedKey) || !settings.contains(kLimitKey))
        return false;
    bool speedOk = false, limitOk = false;
    // A stored nan can convert without an error, so the range tests below are negated to refuse
    // it.
    const float speed = settings.value(kSpeedKey).toFloat(&speedOk);
    const float limit = settings.value(kLimitKey).toFloat(&limitOk);
    // A settings file edited by hand is not a plan.
    if (!speedOk || !limitOk || !(speed >= orvane::kMinPlannedSpeedKt) ||
        !(speed <= orvane::kMaxPlannedSpeedKt) || !(limit >= 0.0f) ||
        !(limit <= float(orvane::kMaxAllowedOutageLimitMin)))
        return false;
    SessionInputs remembered;
    remembered.groundSpeedKt = speed;
    remembered.maxAllowedOutageMin = limit;
    for (const QString& item :
         settings.value(kRemovedKey).toString().split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int prn = item.trimmed().toInt(&ok);
        // ApplySessionInputs uses these numbers as array indexes without a check of its own, so
        // the range must be enforced here.
        if (!ok || prn < 1 || prn > 32)
            return false;
        // A repeated PRN is kept once: 5,5,7 gives 5 and 7.
        if (!remembered.removedPrns.contains(prn))
            remembered.removedPrns << prn;
    }
    *inputs = remembered;
    return true;
}

void RememberSessionInputs(const SessionInputs& inputs) {
    QSettings settings;
    settings.setValue(kSpeedKey, double(inputs.groundSpeedKt));
    settings.setValue(kLimitKey, double(inputs.maxAllowedOutageMin));
    QStringList prns;
    for (int prn : inputs.removedPrns)
        prns << QString::number(prn);
    // Comma-separated, the form RememberedSessionInputs splits.
    settings.setValue(kRemovedKey, prns.join(','));
}

// Returns the PRNs that could not be removed because the almanac in use does not list them; the
// speed and limit are applied regardless.
QList<int> ApplySessionInputs(const SessionInputs& inputs) {
    orvane::g_flight.groundSpeedKt = inputs.groundSpeedKt;
    orvane::g_flight.maxAllowedOutageMin = inputs.maxAllowedOutageMin;
    QList<int> unlisted;
    for (int prn : inputs.removedPrns) {
        if (!orvane::g_satelliteStatus[prn].listed) {
            unlisted << prn;
            continue;
        }
        // The flag and the health are set together; CurrentSessionInputs recognises a removal by
        // the health.
        orvane::g_satelliteStatus[prn].selected = 0;
        orvane::g_almanac[prn].health = orvane::kHealthDeselected;
    }
    return unlisted;
}

QString LastSessionDifference(const SessionInputs& last, const SessionInputs& now) {
    // Each difference adds one entry to both lists, so they name the same items in the same order,
    // such as 450 kt in one and 480 kt in the other.
    QStringList was, is;
    if (last.groundSpeedKt != now.groundSpeedKt) {
        was << Speed(last.groundSpeedKt);
        is << Speed(now.groundSpeedKt);
    }
    if (last.maxAllowedOutageMin != now.maxAllowedOutageMin) {
        was << QStringLiteral("a limit of ") + Limit(last.maxAllowedOutageMin);
        is << QStringLiteral("a limit of ") + Limit(now.maxAllowedOutageMin);
    }
    // Sorted copies are compared, so that 7,3 and 3,7 are no difference.
    QList<int> lastRemoved = last.removedPrns, nowRemoved = now.removedPrns;
    std::sort(lastRemoved.begin(), lastRemoved.end());
    std::sort(nowRemoved.begin(), nowRemoved.end());
    if (lastRemoved != nowRemoved) {
        was << QStringLiteral("removed: ") + PrnList(lastRemoved);
        is << QStringLiteral("removed: ") + PrnList(nowRemoved);
    }
    if (was.isEmpty())
        return QString();
    return QStringLiteral("The last session planned with %1; this one starts afresh with %2.")
        .arg(was.join(QStringLiteral(", ")), is.join(QStringLiteral(", ")));
}

CLastSessionBar::CLastSessionBar(QWidget* parent)
    : QFrame(parent),
      m_text(new QLabel),
      m_use(new QPushButton(QStringLiteral("Use the Last Session's"))),
      m_dismiss(new QPushButton(QStringLiteral("Keep These"))) {
    setFrameShape(QFrame::StyledPanel);
    m_text->setWordWrap(true);
    m_use->setAutoDefault(false);
    m_dismiss->setAutoDefault(false);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_use);
    layout->addWidget(m_dismiss);
    hide();
    connect(m_dismiss, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_use, &QPushButton::clicked, this, [this] {
        const QList<int> unlisted = ApplySessionInputs(m_last);
        // Stores what is really in use rather than m_last, so a satellite the almanac does not
        // list drops out of the remembered set.
        RememberSessionInputs(CurrentSessionInputs());
        if (unlisted.isEmpty()) {
            hide();
        } else {
            // Said where the offer was: the rest was put back.
            m_text->setText(QStringLiteral("The last session's inputs are in use, except %1: "
                                           "the almanac in use does not list it.")
                                .arg(PrnList(unlisted)));
            m_use->hide();
            m_dismiss->setText(QStringLiteral("Close"));
        }
        // Sent in both cases, after the shared data has changed, so that a receiver reads the new
        // values.
        emit applied();
    });
}

void CLastSessionBar::Offer(const SessionInputs& last) {
    // Kept because the button applies it later, after this call has returned.
    m_last = last;
    const QString difference = LastSessionDifference(last, CurrentSessionInputs());
    m_text->setText(difference);
    setVisible(!difference.isEmpty());
}
