#pragma once
// The almanac download in the background: a progress bar and Cancel while the transfer runs.
// A cancelled or failed transfer keeps the old almanac, as the download itself guarantees.

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <thread>

#include "files/almanac_download.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class CDownloadDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDownloadDlg(orvane::DownloadOptions options, QWidget* parent = nullptr);
    ~CDownloadDlg() override;

    /// Runs the download on a worker thread and shows its progress until it ends (by itself,
    /// by failing or by Cancel). Messages the download shows come over to this thread.
    orvane::DownloadResult Run();

    QPushButton* cancelButton() const { return m_cancel; }

    /// Escape and the close box cancel the transfer; the dialog closes when it has stopped.
    void reject() override;

private:
    void OnTick();

    orvane::DownloadOptions m_options;
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QTimer* m_timer;
    std::thread m_worker;
    std::atomic<int64_t> m_receivedBytes{0};
    std::atomic<int64_t> m_totalBytes{0};
    std::atomic<bool> m_cancelRequested{false};
    orvane::DownloadResult m_result;
};
