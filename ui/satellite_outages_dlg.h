#pragma once
// The route's outage ledger: every window with where it came from and what later messages did
// to it. Windows typed here can be edited; a message's window changes by a later message
// ("Paste NANU/NOTAM...", "Update from Archive") or goes with "Remove Message". OK writes the
// ledger beside the route.

#include <QDialog>
#include <vector>

#include "core/outage_ledger.h"

class QLabel;
class QTableWidget;
class QPushButton;

class CSatelliteOutagesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSatelliteOutagesDlg(orvane::OutageLedger ledger, QWidget* parent = nullptr);

    /// The ledger as the dialog shows it now, typed windows as edited.
    orvane::OutageLedger ledger() const;
    /// The windows in force (not cancelled), as the table shows them.
    std::vector<orvane::OutageWindow> windows() const;

    QTableWidget* table() const { return m_table; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* removeMessageButton() const { return m_removeMessage; }
    QPushButton* pasteButton() const { return m_paste; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* pruneButton() const { return m_prune; }
    QLabel* note() const { return m_note; }
    /// The interference areas the ledger keeps beside the windows (pasted NOTAMs, imported
    /// GeoJSON); hidden when it keeps none.
    QLabel* areas() const { return m_areas; }

    /// Refuses a typed window that cannot be used, naming its row; the dialog stays open.
    void accept() override;

    /// Adds a typed window.
    void AddTypedWindow(const orvane::OutageWindow& window);
    /// Applies a ledger from outside (a paste, the archive) and shows it.
    void SetLedger(const orvane::OutageLedger& ledger);

private:
    void Rebuild();
    void AddRow(const orvane::LedgerEntry& entry);
    void OnAdd();
    void OnRemove();
    void OnRemoveMessage();
    void OnPaste();
    void OnUpdate();
    void OnPrune();

    orvane::OutageLedger m_ledger;  // rows in its order; typed rows read back from the table
    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_removeMessage;
    QPushButton* m_paste;
    QPushButton* m_update;
    QPushButton* m_prune;
    QLabel* m_note;
    QLabel* m_areas;
};

/// The Satellite Outages dialog over the plan's ledger; on OK the ledger is written (atomically,
/// windows that ended more than 30 days ago dropped) beside the route in use and becomes the
/// plan's. A failed write is reported and the plan keeps its ledger. True when written.
bool EditSatelliteOutages(QWidget* parent);

/// Writes the ledger to the plan's ledger file and makes it the plan's; false with the message
/// shown when it cannot be written. base is the ledger the edits started from: when another
/// program has written the file since, the edits are applied to what it wrote (and that said).
bool StoreOutageLedger(QWidget* parent, const orvane::OutageLedger& base,
                       orvane::OutageLedger ledger);
