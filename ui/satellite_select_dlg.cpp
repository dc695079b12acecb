/*
 * Lets the user tick which of the 32 satellites the plan uses. The dialog starts from the global
 * satellite status and keeps its own copy of the ticks; only after OK are the changed ones written
 * back, to the status and to the almanac's health together.
 */
#include "satellite_select_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/almanac_file.h"

namespace {

const QColor kUnhealthyColour(200, 30, 30);

}  // namespace

// Satellites are numbered from 1 in the global tables and from 0 in the dialog's arrays, hence n
// beside n - 1.
CSatelliteSelectDlg::CSatelliteSelectDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Selected Satellites"));
    auto* grid = new QGridLayout;
    for (int n = 1; n <= 32; ++n) {
        m_checked[n - 1] = orvane::g_satelliteStatus[n].selected;
        QCheckBox* box = new QCheckBox(QStringLiteral("Satellite %1").arg(n));
        box->setChecked(m_checked[n - 1] != 0);
        // Only satellites the last almanac listed can be changed.
        box->setEnabled(orvane::g_satelliteStatus[n].listed != 0);
        // Unhealthy in the almanac and removed by the user look different: one is the
        // constellation's state, the other a choice for this plan.
        const uint8_t health = orvane::g_almanac[n].health;
        // The order matters: a deselected satellite also has a nonzero health, so it must be
        // caught before the general unhealthy case.
        if (!orvane::g_satelliteStatus[n].listed) {
            box->setToolTip(QStringLiteral("Not in the almanac"));
        } else if (health == orvane::kHealthDeselected) {
            box->setToolTip(QStringLiteral("Removed by you for the whole run"));
        } else if (health != 0) {
            box->setToolTip(QStringLiteral("Unhealthy in the almanac (health %1)").arg(health));
            QPalette palette = box->palette();
            palette.setColor(QPalette::WindowText, kUnhealthyColour);
            palette.setColor(QPalette::ButtonText, kUnhealthyColour);
            box->setPalette(palette);
        } else {
            box->setToolTip(QStringLiteral("Healthy in the almanac"));
        }
        // Satellite 11 goes to row 0, column 1, and satellite 32 to row 1, column 3.
        grid->addWidget(box, (n - 1) % 10, (n - 1) / 10);  // four columns of ten
        m_boxes[n - 1] = box;
    }
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSatelliteSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Rows 7 to 9 of the last column are free, since satellites 31 and 32 fill only its first two.
    grid->addWidget(buttons, 7, 3, 3, 1, Qt::AlignBottom | Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    m_legend = new QLabel(
        QStringLiteral("<span style='color:%1'>Red</span>: unhealthy in the almanac. Unchecked: "
                       "removed for the whole run. Greyed: not in the almanac.")
            .arg(kUnhealthyColour.name()));
    layout->addWidget(m_legend);
    // The dialog keeps the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Takes the ticks from the boxes before the dialog closes; Cancel skips this.
void CSatelliteSelectDlg::accept() {
    for (int n = 1; n <= 32; ++n) {
        m_checked[n - 1] = m_boxes[n - 1]->isChecked() ? 1 : 0;
    }
    QDialog::accept();
}

void SelectSatellites(QWidget* parent) {
    CSatelliteSelectDlg dlg(parent);
    if (dlg.exec() != QDialog::Accepted) {
        return;
    }
    for (int n = 1; n <= 32; ++n) {
        // Unchanged satellites must be skipped, because the step below flips the health and would
        // alter them too.
        if (dlg.checked(n) == orvane::g_satelliteStatus[n].selected) {
            continue;
        }
        orvane::g_satelliteStatus[n].selected = dlg.checked(n);
        uint8_t& health = orvane::g_almanac[n].health;
        // A healthy satellite that is unticked goes from 0 to kHealthDeselected; ticking it again
        // later brings it back to 0.
        health = health != 0 ? 0 : orvane::kHealthDeselected;
    }
}
