#pragma once
// "Your almanac is out of date.": update it over the Internet or go on without an update. Going
// on is offered only when the almanac passes the acceptance rule.

#include <QDialog>

class QRadioButton;

class CAlmanacAgeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAlmanacAgeDlg(QWidget* parent = nullptr);

    QRadioButton* updateButton() const { return m_update; }
    QRadioButton* proceedButton() const { return m_proceed; }

protected:
    void OnInitDialog();
    void OnOK();

private:
    QRadioButton* m_update;
    QRadioButton* m_proceed;
};
