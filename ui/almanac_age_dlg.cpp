/*
 * Asks whether to update the almanac or go on, and leaves the answer in
 * orvane::g_updateAlmanacChosen as well as in the dialog result. The constructor ends with
 * OnInitDialog, which sets the starting choice, and OnOK raises the flag only for an update.
 */
#include "almanac_age_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/almanac_age.h"
#include "core/flight_data.h"

CAlmanacAgeDlg::CAlmanacAgeDlg(QWidget* parent)
    : QDialog(parent),
      m_update(new QRadioButton(QStringLiteral("Update almanac via internet"))),
      m_proceed(new QRadioButton(QStringLiteral("Proceed without update"))) {
    setWindowTitle(QStringLiteral("Warning!"));
    auto* text = new QLabel(QStringLiteral("Your almanac is out of date."));
    text->setAlignment(Qt::AlignCenter);
    auto* group = new QGroupBox(QStringLiteral("Would you like to:"));
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(m_update);
    choices->addWidget(m_proceed);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CAlmanacAgeDlg::OnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    OnInitDialog();
}

void CAlmanacAgeDlg::OnInitDialog() {
    // Proceed is greyed out when the almanac week fails the rule against the current GPS week, so
    // Update is the preselected choice.
    m_proceed->setEnabled(
        orvane::IsAlmanacAcceptable(orvane::g_flight.almanacWeek, orvane::g_gpsWeek));
    m_update->setChecked(true);
    // Cleared at the start, so dismissing the dialog leaves 0, as Proceed does; only the dialog
    // result tells those two apart.
    orvane::g_updateAlmanacChosen = 0;
}

void CAlmanacAgeDlg::OnOK() {
    if (m_update->isChecked()) {
        orvane::g_updateAlmanacChosen = 1;
    }
    accept();
}
