/*
 * Brings an outage ledger up to date from the NANU archive while the user interface stays
 * responsive. UpdateOutagesFromArchive gathers the options and hands a copy of the ledger to the
 * dialog, whose Run starts a worker thread and then sits in exec. The worker reports through
 * atomics that a timer polls, and ends the dialog with a queued accept. Cancelling only raises a
 * flag, so the dialog closes when the worker has returned. The caller's ledger is assigned as the
 * very last step, after every refusal or failure has already left the function.
 */
#include "nanu_update_dlg.h"

#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "base/clock.h"
#include "files/http_fetch.h"
#include "unread_nanus_dlg.h"

// The label's text is built from m_options, not from the options parameter, which has been moved
// from by then. This relies on m_options being declared before m_text in the class.
CNanuUpdateDlg::CNanuUpdateDlg(orvane::OutageLedger ledger, orvane::NanuUpdateOptions options,
                               QWidget* parent)
    : QDialog(parent),
      m_ledger(std::move(ledger)),
      m_options(std::move(options)),
      m_text(new QLabel(QStringLiteral("Reading the NANUs the ledger does not hold from\n%1")
                            .arg(QString::fromStdString(orvane::RedactedUrl(m_options.baseUrl))))),
      m_bar(new QProgressBar),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"))),
      m_timer(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Update Outages"));
    m_bar->setRange(0, 0);  // how many NANUs there are is known only at the end
    m_cancel->setToolTip(QStringLiteral("Stop and keep the ledger as it is"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &CNanuUpdateDlg::reject);
    // The worker only writes atomics; the widgets are brought up to date here.
    connect(m_timer, &QTimer::timeout, this, &CNanuUpdateDlg::OnTick);
}

// The flag goes up before the join so that the wait is for a worker told to stop. After a finished
// Run the thread is already joined and nothing is waited for.
CNanuUpdateDlg::~CNanuUpdateDlg() {
    m_cancelRequested = true;
    if (m_worker.joinable())
        m_worker.join();
}

// Meant for one call per dialog: the cancel flag is not lowered again. Both options are set before
// the thread starts, because the worker reads m_options without a lock.
orvane::NanuUpdateResult CNanuUpdateDlg::Run() {
    m_options.cancel = &m_cancelRequested;
    m_options.progress = [this](const std::string& nanu, int32_t requests) {
        // Takes the number after the first space, so "NANU 2024012" stores 2024012. Without a
        // space, find gives npos, which plus one wraps to 0, and the whole string is parsed.
        m_asking.store(std::stoi(nanu.substr(nanu.find(' ') + 1)), std::memory_order_relaxed);
        m_requests.store(requests, std::memory_order_relaxed);
    };
    m_worker = std::thread([this] {
        m_result = orvane::UpdateLedgerFromArchive(m_ledger, m_options);
        // The result is complete before the dialog hears of the end.
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    });
    m_timer->start(100);
    exec();
    m_timer->stop();
    // The join comes before m_result is read, so the worker can no longer be touching it.
    m_worker.join();
    return m_result;
}

// QDialog::reject is deliberately not called: it would end exec while the worker is still running.
void CNanuUpdateDlg::reject() {
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("Cancelling the update..."));
}

void CNanuUpdateDlg::OnTick() {
    const int32_t asking = m_asking.load(std::memory_order_relaxed);
    // Once cancelling has begun, a late tick must not write over the "Cancelling" text.
    if (asking != 0 && !m_cancelRequested) {
        m_text->setText(QStringLiteral("Reading NANU %1 from the archive (%2 asked so far)")
                            .arg(asking)
                            .arg(m_requests.load(std::memory_order_relaxed) + 1));
    }
}

QString NanuArchiveUrlSetting() {
    return QSettings()
        .value(QStringLiteral("outages/url"), QString::fromLatin1(orvane::kDefaultNanuArchiveUrl))
        .toString();
}

bool UpdateOutagesFromArchive(QWidget* parent, orvane::OutageLedger* ledger) {
    orvane::NanuUpdateOptions options;
    options.baseUrl = NanuArchiveUrlSetting().toStdString();
    options.nowUtc = orvane::CurrentUtcDateTime();
    // The public archive is asked once a second; a server on this machine (tests) at once.
    if (orvane::IsLoopbackUrl(options.baseUrl))
        options.intervalMs = 0;
    CNanuUpdateDlg dlg(*ledger, options, parent);
    orvane::NanuUpdateResult result = dlg.Run();
    if (result.cancelled)
        return false;
    // Only a failure that names unread NANUs can be mended here; one without them goes straight to
    // the error box below.
    if (!result.ok && !result.unread.empty()) {
        // Passing over what could not be read needs the user to have read it: they are shown,
        // and what was fetched is applied again without them (no second download).
        CUnreadNanusDlg unread(result.unread, parent);
        if (unread.exec() != QDialog::Accepted)
            return false;
        // The time taken before the download is used again, so both passes judge the notices at
        // the same moment.
        result = orvane::ApplyFetchedNanus(*ledger, result.fetched, unread.PassedOver(),
                                           options.nowUtc);
    }
    if (!result.ok) {
        QMessageBox::critical(parent, QStringLiteral("Update Outages"),
                              QStringLiteral("The outages could not be brought up to date:\n%1\n"
                                             "The ledger was not changed.")
                                  .arg(QString::fromStdString(result.error)));
        return false;
    }
    QString changes;
    for (const orvane::NoticeOutcome& m : result.messages) {
        if (m.changed)
            changes += QStringLiteral("\n%1: %2")
                           .arg(QString::fromStdString(m.id), QString::fromStdString(m.text));
    }
    for (const std::string& skipped : result.skipped)
        changes += QStringLiteral("\n%1: passed over").arg(QString::fromStdString(skipped));
    for (const std::string& gap : result.gaps)
        changes += QStringLiteral("\nNANU %1: not in the archive, though later numbers are; "
                                  "the next update asks for it again")
                       .arg(QString::fromStdString(gap));
    // This box is modal, so the caller's ledger is replaced only after the user has closed it.
    QMessageBox::information(
        parent, QStringLiteral("Update Outages"),
        QStringLiteral("%1 NANU(s) read from the archive.%2")
            .arg(result.read.size())
            .arg(changes.isEmpty() ? QStringLiteral("\nNone changes the ledger.") : changes));
    *ledger = result.ledger;
    return true;
}
