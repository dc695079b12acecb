/*
 * Shows the prediction held in the global orvane::g_flight, read once while the dialog is
 * constructed; later changes to it do not appear. BuildSide turns each of the two outage records
 * into a column of read-only widgets, and the constructor adds the basis, the applied outage
 * windows and the out-of-date note around them. Nothing is printed here: the Print button only
 * sets orvane::g_printRequested and closes the dialog, so the flag has to be read after that.
 */
#include "results_dlg.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/outage_window.h"
#include "core/report.h"
#include "pictures.h"

namespace {

QLineEdit* Field(Qt::Alignment alignment, int minimumChars = 0) {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setAlignment(alignment);
    // The width is reckoned in digits of the field's own font; 0 keeps Qt's default width.
    if (minimumChars > 0) {
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                              minimumChars);
    }
    return edit;
}

QString DateTimeText(const orvane::DateTime& value) {
    const QDate date(value.GetYear(), value.GetMonth(), value.GetDay());
    const QTime time(value.GetHour(), value.GetMinute(), value.GetSecond());
    // The date follows the user's locale, but the time is fixed to 24 hours. No time zone
    // conversion takes place: the stored values are taken to be UTC already.
    return QLocale().toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" UTC");
}

int WholeMinutes(float durationMin) {
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0.
    // Converting a float outside the range of int would be undefined behaviour.
    if (!(durationMin > -2147483648.0f && durationMin < 2147483648.0f))
        return 0;
    // Cuts off the fraction: 7.8 gives 7, and 0.9 gives 0, which the dialog reports as no outage.
    return static_cast<int>(durationMin);
}

}  // namespace

QString HemisphereText(float degrees, char positive, char negative) {
    std::string text = orvane::FormatGcvt(degrees);
    char hemisphere = positive;
    // The sign is taken from the formatted text, not from the number, so the letter always agrees
    // with the digits shown. With 'E' and 'W', "-97.5" becomes "97.5 W".
    if (!text.empty() && text.front() == '-') {
        text.erase(0, 1);
        hemisphere = negative;
    }
    return QString::fromStdString(text) + QLatin1Char(' ') + QLatin1Char(hemisphere);
}

// The verdict comes from record.available and the outage details from record.durationMin,
// independently of each other, so a side can be available and still list an outage. The widgets
// start without a parent and get one when they are put into a layout.
CResultsDlg::Side CResultsDlg::BuildSide(const orvane::OutageRecord& record, const char* kind) {
    Side side{};
    const QString name = QString::fromLatin1(kind);
    side.go = record.available != 0;
    side.picture = new QLabel;
    side.picture->setPixmap(side.go ? pictures::GoFlag(45) : pictures::StopSign(45));
    side.picture->setAlignment(Qt::AlignCenter);
    side.availability = Field(Qt::AlignCenter, 30);
    side.availability->setText(
        side.go ? QStringLiteral("%1 is available for this route.").arg(name)
                : QStringLiteral("%1 is not available for this route.").arg(name));
    const int minutes = WholeMinutes(record.durationMin);
    side.noOutage = Field(Qt::AlignCenter);
    // With an outage the field stays in place but empty, so both columns keep the same rows.
    if (minutes == 0) {
        side.noOutage->setText(QStringLiteral("There is no %1 outage for this route.").arg(name));
    }

    side.outage = new QGroupBox(QStringLiteral("Maximum %1 Outage").arg(name));
    side.outage->setAlignment(Qt::AlignHCenter);
    side.start = Field(Qt::AlignCenter);
    side.start->setText(DateTimeText(record.start));
    side.latitude = Field(Qt::AlignLeft, 8);
    side.latitude->setText(HemisphereText(record.latDeg, 'N', 'S'));
    side.longitude = Field(Qt::AlignLeft, 8);
    side.longitude->setText(HemisphereText(record.lonDeg, 'E', 'W'));
    side.duration = Field(Qt::AlignRight, 5);
    side.duration->setText(QString::number(minutes));
    side.groundSpeed = Field(Qt::AlignRight, 6);
    side.groundSpeed->setText(QString::number(double(record.groundSpeedKt), 'g', 6));

    // Four columns: latitude and longitude use one each for label and field, while duration and
    // ground speed take two each.
    auto* grid = new QGridLayout(side.outage);
    grid->addWidget(side.start, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Lat:")), 1, 0);
    grid->addWidget(side.latitude, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Lon:")), 1, 2);
    grid->addWidget(side.longitude, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Duration:")), 2, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Ground Speed:")), 2, 2, 1, 2, Qt::AlignCenter);
    auto* duration = new QHBoxLayout;
    duration->addWidget(side.duration);
    duration->addWidget(new QLabel(QStringLiteral("min.")));
    auto* speed = new QHBoxLayout;
    speed->addWidget(side.groundSpeed);
    speed->addWidget(new QLabel(QStringLiteral("knots")));
    grid->addLayout(duration, 3, 0, 1, 2);
    grid->addLayout(speed, 3, 2, 1, 2);
    // The details, labels included, are only live when there was an outage of a minute or more.
    side.outage->setEnabled(minutes >= 1);
    return side;
}

QString ResultsBasisText(const orvane::ResultsBasis& basis) {
    // Without a recorded basis the departure and speed are not looked at.
    if (!basis.known) {
        return QStringLiteral("The departure of these results is not recorded.");
    }
    QString text = QStringLiteral("Calculated for departure %1 at a planned %2 knots")
                       .arg(DateTimeText(basis.departure))
                       .arg(QString::number(double(basis.plannedSpeedKt), 'g', 6));
    // NaN stands for no recorded limit and leaves the clause out.
    if (!std::isnan(basis.maxAllowedOutageMin)) {
        text += QStringLiteral(",\njudged against a maximum allowed outage of %1")
                    .arg(QString::fromStdString(
                        orvane::MaxAllowedOutageText(basis.maxAllowedOutageMin)));
    }
    return text;
}

CResultsDlg::CResultsDlg(QWidget* parent, const QString& outOfDateNote,
                         const std::vector<orvane::OutageWindow>* windows,
                         const orvane::ReceiverProfile& receiver)
    : QDialog(parent), m_basis(new QLabel), m_outOfDate(new QLabel(outOfDateNote)) {
    // Cleared at the start, so that a 1 found after closing comes from this dialog's Print button.
    orvane::g_printRequested = 0;
    const char* function = orvane::IntegrityFunctionName(receiver);
    setWindowTitle(QStringLiteral("GPS/%1 Availability Results").arg(QLatin1String(function)));
    m_gps = BuildSide(orvane::g_flight.gps, "GPS");
    m_fde = BuildSide(orvane::g_flight.fde, function);

    auto* columns = new QHBoxLayout;
    for (const Side* side : {&m_gps, &m_fde}) {
        auto* column = new QVBoxLayout;
        column->addWidget(side->picture);
        column->addWidget(side->availability);
        column->addWidget(side->outage);
        column->addWidget(side->noOutage);
        columns->addLayout(column);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* print = new QPushButton(QStringLiteral("Print"));
    // Qt makes a dialog's push buttons auto-default, so Enter would print while Print has the
    // focus. With this off, Enter goes to OK.
    print->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(print, &QPushButton::clicked, this, &CResultsDlg::OnPrint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addSpacing(40);
    buttons->addWidget(print);
    buttons->addStretch();

    m_basis->setText(ResultsBasisText(orvane::g_flight.results));
    m_basis->setAlignment(Qt::AlignCenter);
    m_windows = new QLabel;
    // Entry i of outagesApplied belongs to window i, so this must be the list the results were
    // calculated with. A null pointer means the plan's present list. The reference is used only in
    // this constructor.
    const std::vector<orvane::OutageWindow>& ran = windows ? *windows : orvane::g_outageWindows;
    QStringList applied;
    // Stops at the shorter of the two lists. With three windows and marks 1, 0, 1, the first and
    // third are listed.
    for (size_t i = 0; i < ran.size() && i < orvane::g_flight.outagesApplied.size(); ++i) {
        if (orvane::g_flight.outagesApplied[i])
            applied << QString::fromStdString(orvane::DescribeOutageWindow(ran[i]));
    }
    m_windows->setText(applied.isEmpty() ? QString()
                                         : QStringLiteral("Outage windows applied:\n") +
                                               applied.join(QLatin1Char('\n')));
    m_windows->setVisible(!applied.isEmpty());

    m_outOfDate->setWordWrap(true);
    m_outOfDate->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    m_outOfDate->setVisible(!outOfDateNote.isEmpty());
    // Wrapped at the width of the two columns, not stretched to one line.
    m_outOfDate->setMaximumWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_outOfDate);
    layout->addWidget(m_basis);
    layout->addLayout(columns);
    layout->addWidget(m_windows);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The dialog takes the size its contents ask for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CResultsDlg::OnPrint() {
    // Set before accept() ends the dialog. OK and Print both give the result Accepted, so only
    // this flag tells them apart.
    orvane::g_printRequested = 1;
    accept();
}
