#pragma once
// The NANUs of the archive that an update could not read or apply: each with its text and the
// reason, so that the user can read it and pass it over. The update goes through only when
// every one of them is passed over; otherwise the ledger stays as it was.

#include <QDialog>
#include <string>
#include <vector>

#include "files/nanu_archive.h"

class QListWidget;
class QPlainTextEdit;
class QLabel;
class QPushButton;

class CUnreadNanusDlg : public QDialog {
    Q_OBJECT
public:
    explicit CUnreadNanusDlg(std::vector<orvane::UnreadNanu> unread, QWidget* parent = nullptr);

    /// The numbers the user chose to pass over ("2022004"), once accepted.
    std::vector<std::string> PassedOver() const;

    QListWidget* list() const { return m_list; }
    QPlainTextEdit* textView() const { return m_text; }
    QPushButton* passOverButton() const { return m_passOver; }

private:
    void ShowCurrent();
    void UpdateButton();

    std::vector<orvane::UnreadNanu> m_unread;
    QListWidget* m_list;
    QLabel* m_reason;
    QPlainTextEdit* m_text;
    QPushButton* m_passOver;
};
