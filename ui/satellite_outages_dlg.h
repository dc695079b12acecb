#pragma once
// The plan's satellite outage windows: a table to add, edit and remove them, and "Paste
// NANU/NOTAM..." to read them from announcements. OK stores them in outages.csv.

#include <QDialog>
#include <vector>

#include "core/outage_window.h"

class QTableWidget;
class QPushButton;

class CSatelliteOutagesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSatelliteOutagesDlg(std::vector<orvane::OutageWindow> windows,
                                  QWidget* parent = nullptr);

    /// The windows as the table shows them now (valid after OK).
    std::vector<orvane::OutageWindow> windows() const;

    QTableWidget* table() const { return m_table; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* pasteButton() const { return m_paste; }

    /// Refuses a window that cannot be used, naming its row; the dialog stays open.
    void accept() override;

    /// Appends a row for a window.
    void AddRow(const orvane::OutageWindow& window);

private:
    void OnAdd();
    void OnRemove();
    void OnPaste();

    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_paste;
};

/// The Satellite Outages dialog over g_outageWindows; on OK the windows go to outages.csv in
/// the working folder (atomically) and to the plan. A failed write is reported and the plan
/// keeps its windows.
void EditSatelliteOutages(QWidget* parent);
