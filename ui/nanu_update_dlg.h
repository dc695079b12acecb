#pragma once
// Reading the NANUs the ledger does not hold yet from the public archive, in the background:
// which NANU is being read, and Cancel. A cancelled or failed update changes nothing.

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <thread>

#include "files/nanu_archive.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class CNanuUpdateDlg : public QDialog {
    Q_OBJECT
public:
    CNanuUpdateDlg(orvane::OutageLedger ledger, orvane::NanuUpdateOptions options,
                   QWidget* parent = nullptr);
    ~CNanuUpdateDlg() override;

    /// Runs the update on a worker thread and shows its progress until it ends.
    orvane::NanuUpdateResult Run();

    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* text() const { return m_text; }

    /// Escape and the close box cancel the update; the dialog closes when it has stopped.
    void reject() override;

private:
    void OnTick();

    orvane::OutageLedger m_ledger;
    orvane::NanuUpdateOptions m_options;
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QTimer* m_timer;
    std::thread m_worker;
    std::atomic<int32_t> m_asking{0};    // the NANU asked for, yyyynnn; 0 before the first
    std::atomic<int32_t> m_requests{0};  // requests sent so far
    std::atomic<bool> m_cancelRequested{false};
    orvane::NanuUpdateResult m_result;
};

/// The archive address: the user's setting outages/url, else the public archive.
QString NanuArchiveUrlSetting();

/// Help > Update Outages and the Satellite Outages dialog's button: reads the archive into the
/// ledger with the progress dialog. True with the ledger updated; otherwise the ledger is as it
/// was and the reason has been shown (nothing is shown for a cancellation).
bool UpdateOutagesFromArchive(QWidget* parent, orvane::OutageLedger* ledger);
