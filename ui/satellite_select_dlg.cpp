#include "satellite_select_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/almanac_file.h"

CSatelliteSelectDlg::CSatelliteSelectDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Selected Satellites"));
    auto* grid = new QGridLayout;
    for (int n = 1; n <= 32; ++n) {
        m_checked[n - 1] = orvane::g_satelliteStatus[n].selected;
        QCheckBox* box = new QCheckBox(QStringLiteral("Satellite %1").arg(n));
        box->setChecked(m_checked[n - 1] != 0);
        // Only satellites the last almanac listed can be changed.
        box->setEnabled(orvane::g_satelliteStatus[n].listed != 0);
        grid->addWidget(box, (n - 1) % 10, (n - 1) / 10);  // four columns of ten
        m_boxes[n - 1] = box;
    }
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSatelliteSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 7, 3, 3, 1, Qt::AlignBottom | Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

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
        if (dlg.checked(n) == orvane::g_satelliteStatus[n].selected) {
            continue;
        }
        orvane::g_satelliteStatus[n].selected = dlg.checked(n);
        uint8_t& health = orvane::g_almanac[n].health;
        health = health != 0 ? 0 : orvane::kHealthDeselected;
    }
}
