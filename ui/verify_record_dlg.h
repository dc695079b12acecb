#pragma once
// File > Verify Record...: a dispatch record's inputs and verdicts, and the outcome of checking
// its members and signature and replaying its computation.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

class CVerifyRecordDlg : public QDialog {
    Q_OBJECT
public:
    /// Reads the record at path and checks it at once (against keyPath when given, else the
    /// key the record carries).
    CVerifyRecordDlg(const QString& path, const QString& keyPath, QWidget* parent = nullptr);

    /// "Reproduced", "Not reproduced", "Refused": the headline of the check.
    QString outcome() const;
    /// The names of the record's inputs, as listed.
    QStringList inputs() const;
    /// What the check printed.
    QString details() const;
    /// The record's own report (its standard output): the verdicts as recorded.
    QString recordedReport() const;

private:
    void Check();
    void ChooseKey();

    QString m_path, m_keyPath;
    QLabel* m_headline;
    QLabel* m_asked;
    QTreeWidget* m_inputs;
    QPlainTextEdit* m_report;
    QPlainTextEdit* m_details;
};
