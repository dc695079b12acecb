#include "progress_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <algorithm>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "core/flight_data.h"
#include "core/prediction.h"
#include "pictures.h"

namespace {

constexpr QPoint kPicturePosition(80, 45);
constexpr int kPictureArea = 100;

}  // namespace

int CProgressDlg::TitleWidth(const QString& title) {
    // The title bar's font is the window manager's; the application's bold font is as wide.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title);
}

namespace {

}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent), m_ok(new QPushButton("OK")) {
    setWindowTitle(QStringLiteral("Calculating availability...please wait."));
    // Wide enough for the whole title beside the title bar's icon and buttons (a window manager
    // cuts a long title to "...lease wait."); the picture and OK stay centred.
    const int width = std::max(260, TitleWidth(windowTitle()) + kTitleBarRoom);
    m_left = (width - 260) / 2;
    setFixedSize(width, 205);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    m_ok->setGeometry(80 + m_left, 165, 90, 26);
    m_ok->setParent(this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    for (int slot = 0; slot < pictures::kProgressFrameCount; ++slot) {
        m_frames[slot] = pictures::ProgressFrame(slot);
    }
    m_frameIndex = 0;
    m_timerId = startTimer(kTimerPeriodMs);
    orvane::g_flight.progressPercent.store(0, std::memory_order_relaxed);
    m_worker = std::thread([] { orvane::PredictionThreadProc(const_cast<char*>("dummy")); });
}

CProgressDlg::~CProgressDlg() {
    // The dialog closes only after the worker's last store, so this does not wait.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CProgressDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    m_frameIndex = m_frameIndex == 15 ? 0 : m_frameIndex + 1;
    if (orvane::g_flight.progressPercent.load(std::memory_order_acquire) == 100) {
        orvane::g_flight.progressPercent.store(101, std::memory_order_relaxed);
        m_frameIndex = kFinalFrame;
        // Finish here rather than in the repaint: a hidden or minimised dialog gets no paint
        // event, and OK must still come on.
        killTimer(m_timerId);
        m_finished = true;
        m_ok->setEnabled(true);
        m_ok->setFocus();
    }
    update();
}

void CProgressDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(kPicturePosition + QPoint(m_left, 0), QSize(kPictureArea, kPictureArea)),
                     palette().window());
    painter.drawPixmap(kPicturePosition + QPoint(m_left + 18, 18), m_frames[m_frameIndex]);
    const int percent = orvane::g_flight.progressPercent.load(std::memory_order_acquire);
    const QFontMetrics metrics(painter.font());
    if (percent > 100) {
        painter.drawText(QPoint(40, 10 + metrics.ascent()),
                         QStringLiteral("Calculation is complete."));
    } else {
        painter.drawText(QPoint(70, 10 + metrics.ascent()),
                         QStringLiteral("%1% complete").arg(percent));
    }
}

void CProgressDlg::reject() {
    // Escape before the end would leave the worker writing results nobody waits for.
    if (m_finished) {
        QDialog::reject();
    }
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    if (!m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
