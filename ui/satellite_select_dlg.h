#pragma once
// One check box per satellite 1..32: checked satellites are used by the calculation.

#include <QDialog>

class QCheckBox;
class QLabel;

class CSatelliteSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSatelliteSelectDlg(QWidget* parent = nullptr);

    /// 1 when the box of PRN n (index n - 1) is checked.
    int checked(int prn) const { return m_checked[prn - 1]; }
    QCheckBox* box(int prn) const { return m_boxes[prn - 1]; }
    /// How unhealthy, removed and unlisted satellites are told apart.
    QLabel* legend() const { return m_legend; }

    void accept() override;

private:
    int m_checked[32];
    QCheckBox* m_boxes[32];
    QLabel* m_legend;
};

/// Runs the satellite selection and, on OK, applies every changed box to the almanac tables:
/// the selected flag follows the box and the health byte flips between 0 (used) and 0x3C
/// (taken out by the user).
void SelectSatellites(QWidget* parent = nullptr);
