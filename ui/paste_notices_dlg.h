#pragma once
// Paste NANU or NOTAM text, see what it gives, then add the windows.

#include <QDialog>
#include <vector>

#include "core/outage_window.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CPasteNoticesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPasteNoticesDlg(QWidget* parent = nullptr);

    /// The windows read from the text, once read.
    const std::vector<orvane::OutageWindow>& windows() const { return m_windows; }

    QPlainTextEdit* textEdit() const { return m_text; }
    QPushButton* readButton() const { return m_read; }
    QPushButton* addButton() const { return m_add; }
    /// One row per message (what it gave, changed or why it was not read), then the windows.
    QTreeWidget* report() const { return m_report; }

private:
    void OnRead();

    QPlainTextEdit* m_text;
    QPushButton* m_read;
    QPushButton* m_add;
    QTreeWidget* m_report;
    std::vector<orvane::OutageWindow> m_windows;
};
