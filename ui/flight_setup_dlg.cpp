/*
 * Lets the user edit the numbers, receiver and departure of a planned flight. The constructor
 * copies the shared flight data into members and fields; accept() checks the fields and copies
 * them back to the members only, leaving the shared data to the caller, whereas the departure
 * pickers write to g_flight as they change. The limit field is tied to the Route Space: typing a
 * Route Space refills it, and LimitFromFields decides whether its text is the user's own number or
 * stands for an unrounded one.
 */
#include "flight_setup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "core/flight_data.h"
#include "core/prediction.h"
#include "core/report.h"
#include "departure_pickers.h"
#include "receiver_box.h"
#include "satellite_outages_dlg.h"
#include "satellite_select_dlg.h"

namespace {

// A float shown the way a text field shows one: general format, 6 significant digits.
QString FloatText(float value) {
    return QString::number(double(value), 'g', 6);
}

// The whole text as a finite number.
bool ParseFloat(const QString& text, float* value) {
    // Kept in a local because strtod leaves end pointing into this text.
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Text left after the number, as in 12kt, is refused. The bound lies just under the largest
    // float, so the cast below cannot overflow; 1e999 already comes back as infinity.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.4e38)
        return false;
    *value = static_cast<float>(v);
    return true;
}

// The field has no parent until the layout holding it is installed in the dialog, which then owns
// and deletes it.
QLineEdit* NumberEdit() {
    auto* edit = new QLineEdit;
    edit->setAlignment(Qt::AlignCenter);
    edit->setMaximumWidth(90);
    return edit;
}

}  // namespace

int OutageForRouteSpaceText(const QString& text) {
    const double routeSpace = std::atof(text.toStdString().c_str());
    // The factor is 1/70, so 50 NM gives 50 / 70 * 60 = 42.857 minutes, returned as 42.
    const double minutes = routeSpace * 0.014285714285714285 * 60.0;
    // Written as a negated range test so that NaN, which fails both comparisons, gives 0 too;
    // casting a value outside the int range would be undefined.
    if (!(minutes > -2147483648.0 && minutes < 2147483648.0))
        return 0;
    return static_cast<int>(minutes);
}

// The limit is held twice: m_maxOutage is clamped to the int range and truncated for display,
// while m_maxOutageMin keeps the fraction, so a limit of 42.857 is shown as 42 without being
// changed to it.
CFlightSetupDlg::CFlightSetupDlg(QWidget* parent)
    : QDialog(parent),
      m_groundSpeed(orvane::g_flight.groundSpeedKt),
      m_maxOutage(static_cast<int>(std::trunc(std::fmax(
          std::fmin(double(orvane::g_flight.maxAllowedOutageMin), 2147483647.0), -2147483648.0)))),
      m_maxOutageMin(orvane::g_flight.maxAllowedOutageMin),
      m_routeSpace(orvane::g_routeSpaceNm),
      m_cruiseLevelFt(orvane::g_flight.cruiseLevelFt),
      m_interferenceCounts(orvane::g_flight.interferenceCounts),
      m_routeSpaceEdit(NumberEdit()),
      m_groundSpeedEdit(NumberEdit()),
      m_maxOutageEdit(NumberEdit()),
      m_levelEdit(NumberEdit()),
      m_countsBox(new QCheckBox(QStringLiteral("Interference areas count as outages"))),
      m_limitInUse(new QLabel),
      m_date(MakeDeparturePicker()),
      m_time(MakeDepartureTimePicker()) {
    setWindowTitle(QStringLiteral("Flight Setup"));

    // The heading names the phase of the receiver chosen below, and FD where it detects only.
    auto* title = new QLabel(QStringLiteral("Oceanic Phase of Flight"));
    title->setAlignment(Qt::AlignCenter);
    m_title = title;

    auto withUnit = [](QLineEdit* edit, const QString& unit) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(unit));
        row->addStretch();
        return row;
    };
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Route Space:")), 0, 0);
    numbers->addLayout(withUnit(m_routeSpaceEdit, QStringLiteral("NM")), 1, 0);
    numbers->addWidget(new QLabel(QStringLiteral("Ground Speed:")), 0, 1);
    numbers->addLayout(withUnit(m_groundSpeedEdit, QStringLiteral("knots")), 1, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Maximum Allowed Outage:")), 2, 0);
    numbers->addLayout(withUnit(m_maxOutageEdit, QStringLiteral("min.")), 3, 0);
    // The field takes whole minutes; the limit in use may be the Route Space's unrounded one,
    // and the label says which the fields give as they are typed.
    numbers->addWidget(m_limitInUse, 4, 0);
    // The level where announced interference is tested (its radius grows with altitude).
    // Beside the speed, so that the dialog grows no taller.
    numbers->addWidget(new QLabel(QStringLiteral("Cruise Level:")), 0, 2);
    numbers->addWidget(m_levelEdit, 1, 2, Qt::AlignLeft);
    numbers->addWidget(m_countsBox, 2, 2, Qt::AlignTop);
    m_levelEdit->setToolTip(QStringLiteral(
        "The level the flight cruises at: GNSS interference areas (announced by NOTAM, typed "
        "or imported) are tested there. FL350, or feet; FL350 unless set."));
    m_countsBox->setToolTip(QStringLiteral(
        "Checked, every second inside an interference area counts as an FDE and GPS outage, so "
        "that the verdicts and the departure window avoid it; unchecked, the stays are reported "
        "beside the verdicts."));
    auto* departure = new QGroupBox(QStringLiteral("Departure"));
    auto* pickers = new QGridLayout(departure);
    pickers->addWidget(new QLabel(QStringLiteral("Date(UTC):")), 0, 0);
    pickers->addWidget(m_date, 0, 1);
    pickers->addWidget(new QLabel(QStringLiteral("Time(UTC):")), 1, 0);
    pickers->addWidget(m_time, 1, 1);
    // Covers rows 2 to 4 of the middle column, beside the limit's caption, field and label.
    numbers->addWidget(departure, 2, 1, 3, 1);

    auto* deselect = new QPushButton(QStringLiteral("De-select Satellites"));
    // Push buttons in a dialog are auto-default, so one with the focus would take the Enter key
    // from OK; it is turned off here and on the buttons below for that reason.
    deselect->setAutoDefault(false);
    m_outages = new QPushButton(QStringLiteral("Satellite &Outages..."));
    m_outages->setAutoDefault(false);
    m_outages->setToolTip(
        QStringLiteral("Satellites left out only while an announced outage (NANU, NOTAM) holds. "
                       "The outage windows are saved when that dialog's OK is pressed: Cancel "
                       "here does not undo them."));
    // As the satellites removed, the windows take effect in their own dialog: Cancel here
    // leaves them as saved, and both dialogs say so.
    deselect->setToolTip(QStringLiteral("Satellites left out for the whole run; they take effect "
                                        "in that dialog, whatever Cancel here"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    auto* okCancel = new QVBoxLayout;
    okCancel->addWidget(ok);
    okCancel->addWidget(cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deselect, 0, Qt::AlignBottom);
    buttons->addWidget(m_outages, 0, Qt::AlignBottom);
    buttons->addStretch();
    buttons->addLayout(okCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addLayout(numbers);
    // The box must exist and hold the receiver before showHeading first runs, as the heading is
    // built from the box and not from m_receiver, which keeps its opening value until accept().
    m_receiverBox = new CReceiverBox;
    m_receiverBox->SetReceiver(orvane::g_receiver);
    m_receiver = orvane::g_receiver;
    // Reads the whole profile afresh at each call, so it does not matter which of the three
    // choosers changed.
    const auto showHeading = [this] {
        const orvane::ReceiverProfile r = m_receiverBox->Receiver();
        m_title->setText(QString::fromStdString(orvane::PhaseHeading(r)) +
                         (r.detectionOnly ? QStringLiteral(" (FD)") : QString()));
    };
    showHeading();
    for (QComboBox* chooser : {m_receiverBox->phaseChooser(), m_receiverBox->functionChooser(),
                               m_receiverBox->profileChooser()})
        connect(chooser, qOverload<int>(&QComboBox::currentIndexChanged), this, showHeading);
    layout->addWidget(m_receiverBox);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // The dialog is held at its size hint: the user cannot resize it, and it adapts when a heading
    // or label text needs more room.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Filling the fields raises no change handling; only the user's edits do.
    m_groundSpeedEdit->setText(FloatText(m_groundSpeed));
    // The text put into the field is stored with the exact limit it stands for, so that
    // LimitFromFields can return the exact one while the field is untouched.
    m_limitShownText = QString::number(m_maxOutage);
    m_limitShownMin = orvane::g_flight.maxAllowedOutageMin;
    m_maxOutageEdit->setText(m_limitShownText);
    m_routeSpaceEdit->setText(FloatText(m_routeSpace));
    m_levelEdit->setText(QString::fromStdString(orvane::LevelText(m_cruiseLevelFt)));
    m_countsBox->setChecked(m_interferenceCounts);
    // Called directly because the textChanged connections are made only further down.
    ShowLimitInUse();
    // Done before the date and time signals are connected, so that showing the departure does not
    // write it back to g_flight.
    ShowDeparture(m_date, m_time, orvane::g_flight.departure);

    // textEdited comes only from the user's typing, textChanged from setText as well. The refill
    // in OnRouteSpaceChange therefore does not mark the limit as typed, yet still updates the
    // label.
    connect(m_routeSpaceEdit, &QLineEdit::textEdited, this, &CFlightSetupDlg::OnRouteSpaceChange);
    connect(m_maxOutageEdit, &QLineEdit::textEdited, this, [this] { m_limitTyped = true; });
    connect(m_maxOutageEdit, &QLineEdit::textChanged, this, &CFlightSetupDlg::ShowLimitInUse);
    // The label must follow the Route Space directly too: going from 50 to 50.1 NM leaves the
    // limit text at 42, so the limit field raises no textChanged although the unrounded limit may
    // differ.
    connect(m_routeSpaceEdit, &QLineEdit::textChanged, this, &CFlightSetupDlg::ShowLimitInUse);
    connect(m_date, &QDateEdit::dateChanged, this, &CFlightSetupDlg::OnDepartureDateChange);
    connect(m_time, &QTimeEdit::timeChanged, this, &CFlightSetupDlg::OnDepartureTimeChange);
    connect(deselect, &QPushButton::clicked, this, &CFlightSetupDlg::OnDeselectSatellites);
    connect(m_outages, &QPushButton::clicked, this, [this] { EditSatelliteOutages(this); });
    connect(ok, &QPushButton::clicked, this, &CFlightSetupDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A newly typed Route Space replaces the limit, even one the user had typed before.
void CFlightSetupDlg::OnRouteSpaceChange(const QString& text) {
    // The field shows whole minutes; left as filled, it stands for the Route Space's own limit.
    float routeSpace = 0.0f;
    m_limitShownText = QString::number(OutageForRouteSpaceText(text));
    // Text such as 50 NM fails ParseFloat, but its leading number still gives a limit, here the
    // whole 42 minutes.
    m_limitShownMin = ParseFloat(text, &routeSpace)
                          ? orvane::DefaultMaxAllowedOutageMin(routeSpace)
                          : static_cast<float>(OutageForRouteSpaceText(text));
    m_limitTyped = false;
    // Comes last because it can raise textChanged, and ShowLimitInUse then reads the text, value
    // and flag set above.
    m_maxOutageEdit->setText(m_limitShownText);
}

bool CFlightSetupDlg::LimitFromFields(float* minutes) const {
    const QString text = m_maxOutageEdit->text().trimmed();
    // An empty field fails only when the Route Space is not a number either.
    if (text.isEmpty()) {
        float routeSpace = 0.0f;
        if (!ParseFloat(m_routeSpaceEdit->text(), &routeSpace))
            return false;
        *minutes = orvane::DefaultMaxAllowedOutageMin(routeSpace);
        return true;
    }
    // Both tests are needed. With 42 filled in, typing 42 again means exactly 42, while the
    // untouched 42 stands for m_limitShownMin; and a text replaced through setText does not set
    // the flag, so it is caught by the comparison.
    if (!m_limitTyped && text == m_limitShownText) {
        *minutes = m_limitShownMin;
        return true;
    }
    bool ok = false;
    // toInt refuses fractions and trailing text, such as 42.5 or 42 min. A negative whole number
    // passes here and is turned down by the range check in accept().
    const int whole = text.toInt(&ok);
    if (!ok)
        return false;
    *minutes = static_cast<float>(whole);
    return true;
}

void CFlightSetupDlg::ShowLimitInUse() {
    float minutes = 0.0f, routeSpace = 0.0f;
    if (!LimitFromFields(&minutes)) {
        m_limitInUse->setText(QStringLiteral("In use: none (not whole minutes)"));
        return;
    }
    // An unreadable Route Space does not hide a typed limit; its origin is then judged against the
    // shared Route Space.
    if (!ParseFloat(m_routeSpaceEdit->text(), &routeSpace))
        routeSpace = orvane::g_routeSpaceNm;
    m_limitInUse->setText(
        QStringLiteral("In use: %1 (%2)")
            .arg(QString::fromStdString(orvane::MaxAllowedOutageText(minutes)),
                 QString::fromStdString(orvane::MaxAllowedOutageOrigin(minutes, routeSpace))));
}

void CFlightSetupDlg::OnDepartureDateChange() {
    // Goes straight into the shared flight data; this class does not put the old departure back on
    // Cancel.
    orvane::g_flight.departure = WithDate(orvane::g_flight.departure, m_date->date());
}

void CFlightSetupDlg::OnDepartureTimeChange() {
    orvane::g_flight.departure = WithTime(orvane::g_flight.departure, m_time->time());
}

void CFlightSetupDlg::OnDeselectSatellites() {
    SelectSatellites(this);
}

// Checks the fields in a fixed order and reports the first bad one. No member is written until all
// checks pass, so a refused OK leaves them as they were.
void CFlightSetupDlg::accept() {
    float groundSpeed = 0.0f, routeSpace = 0.0f, limit = 0.0f;
    // When this fails with an empty limit field, the Route Space is at fault, so the checks below
    // pass over the limit and report the Route Space.
    const bool outageOk = LimitFromFields(&limit);
    const double outage = double(limit);
    QLineEdit* bad = nullptr;
    QString message;
    if (!ParseFloat(m_groundSpeedEdit->text(), &groundSpeed)) {
        bad = m_groundSpeedEdit;
        message = QStringLiteral("Please enter a number.");
    } else if (!outageOk && !m_maxOutageEdit->text().trimmed().isEmpty()) {
        bad = m_maxOutageEdit;
        message = QStringLiteral("Please enter an integer.");
    } else if (!ParseFloat(m_routeSpaceEdit->text(), &routeSpace)) {
        bad = m_routeSpaceEdit;
        message = QStringLiteral("Please enter a number.");
    } else if (!(groundSpeed >= orvane::kMinPlannedSpeedKt &&
                 groundSpeed <= orvane::kMaxPlannedSpeedKt)) {
        bad = m_groundSpeedEdit;
        message = QStringLiteral("Please enter a ground speed from 1 to 1500 knots.");
    } else if (outage < 0 || outage > orvane::kMaxAllowedOutageLimitMin) {
        bad = m_maxOutageEdit;
        message = QStringLiteral("Please enter a maximum allowed outage from 0 to 1440 minutes.");
    } else if (double level = 0.0;
               !orvane::ParseFlightLevel(m_levelEdit->text().trimmed().toStdString(), &level)) {
        bad = m_levelEdit;
        message = QStringLiteral("Please enter a cruise level from FL000 to FL600, such as FL350.");
    }
    // The dialog stays open with the refused text selected, ready to be typed over.
    if (bad) {
        QMessageBox::warning(this, QStringLiteral("Orvane"), message);
        bad->setFocus();
        bad->selectAll();
        return;
    }
    m_groundSpeed = groundSpeed;
    m_maxOutageMin = limit;
    m_maxOutage = static_cast<int>(std::trunc(outage));
    m_routeSpace = routeSpace;
    m_receiver = m_receiverBox->Receiver();
    // Parsed a second time, now into the member; the check above used a scratch variable so that a
    // refused OK could not alter the level.
    orvane::ParseFlightLevel(m_levelEdit->text().trimmed().toStdString(), &m_cruiseLevelFt);
    m_interferenceCounts = m_countsBox->isChecked();
    // The members must be set before this call, which closes the dialog and lets the caller read
    // them.
    QDialog::accept();
}
