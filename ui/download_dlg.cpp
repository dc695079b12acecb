#include "download_dlg.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CDownloadDlg::CDownloadDlg(orvane::DownloadOptions options, QWidget* parent)
    : QDialog(parent),
      m_options(std::move(options)),
      m_text(new QLabel(QStringLiteral("Downloading the almanac from\n%1")
                            .arg(QString::fromStdString(orvane::RedactedUrl(m_options.url))))),
      m_bar(new QProgressBar),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"))),
      m_timer(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Update Almanac"));
    m_bar->setRange(0, 0);  // busy until the size is known
    m_cancel->setToolTip(QStringLiteral("Stop the transfer and keep the almanac you have"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &CDownloadDlg::reject);
    // The worker only writes atomics; the widgets are brought up to date here.
    connect(m_timer, &QTimer::timeout, this, &CDownloadDlg::OnTick);
}

CDownloadDlg::~CDownloadDlg() {
    m_cancelRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

orvane::DownloadResult CDownloadDlg::Run() {
    m_options.progress = [this](int64_t received, int64_t total) {
        m_receivedBytes.store(received, std::memory_order_relaxed);
        m_totalBytes.store(total, std::memory_order_relaxed);
        return !m_cancelRequested.load(std::memory_order_relaxed);
    };
    m_worker = std::thread([this] {
        m_result = orvane::DownloadAlmanac(m_options);
        // The result is complete before the dialog hears of the end.
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    });
    m_timer->start(100);
    exec();
    m_timer->stop();
    m_worker.join();
    return m_result;
}

void CDownloadDlg::reject() {
    // The transfer stops at its next progress call (within about a second); the worker then
    // reports the cancellation and closes the dialog.
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("Cancelling the download..."));
}

void CDownloadDlg::OnTick() {
    const int64_t total = m_totalBytes.load(std::memory_order_relaxed);
    const int64_t received = m_receivedBytes.load(std::memory_order_relaxed);
    if (total > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::min<int64_t>(1000, received * 1000 / total)));
    }
}
