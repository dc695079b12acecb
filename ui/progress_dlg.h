#pragma once
// Shown while the prediction runs: starts the worker when created, polls its progress every
// 250 ms, animates a picture, and enables OK once the worker has finished. It cannot be closed
// before that.

#include <QDialog>
#include <QPixmap>
#include <thread>

class QPushButton;

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    static constexpr int kTimerPeriodMs = 250;
    static constexpr int kFinalFrame = 8;  // the all-red disc
    static constexpr int kTitleBarRoom = 150;  // the title bar's icon and buttons
    /// The width a title takes in a title bar.
    static int TitleWidth(const QString& title);

    QPushButton* okButton() const { return m_ok; }
    int frameIndex() const { return m_frameIndex; }
    bool finished() const { return m_finished; }

    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPixmap m_frames[16];
    int m_frameIndex = 0;
    int m_left = 0;  // the picture and OK moved right by this in a dialog widened for its title
    int m_timerId = 0;
    bool m_finished = false;
    std::thread m_worker;
    QPushButton* m_ok;
};
