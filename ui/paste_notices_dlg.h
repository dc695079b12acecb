#pragma once
// Paste NANU or NOTAM text, see what each message gives or changes, then apply it to the
// ledger. Nothing is applied while a message cannot be read: the user mends or removes it and
// reads the text again.

#include <QDialog>

#include "core/outage_ledger.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CPasteNoticesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPasteNoticesDlg(orvane::OutageLedger ledger, QWidget* parent = nullptr);

    /// The ledger with the text applied (after Apply); the one given until then.
    const orvane::OutageLedger& ledger() const { return m_applied; }

    QPlainTextEdit* textEdit() const { return m_text; }
    QPushButton* readButton() const { return m_read; }
    QPushButton* addButton() const { return m_add; }
    /// One row per message: its line, what it is, and what it gives, changes or why it was
    /// not read.
    QTreeWidget* report() const { return m_report; }
    QLabel* verdict() const { return m_verdict; }

private:
    void OnRead();

    orvane::OutageLedger m_ledger;   // as given
    orvane::OutageLedger m_applied;  // with the text read last applied
    QPlainTextEdit* m_text;
    QPushButton* m_read;
    QPushButton* m_add;
    QTreeWidget* m_report;
    QLabel* m_verdict;
};
