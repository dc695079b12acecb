#pragma once
// The plan at a glance beside the form: speeds of the band, the limit, the satellites left
// out and unhealthy, the outage windows in the flight's day, the almanac and the last verdict.

#include <QWidget>

#include <optional>
#include "base/date_time.h"

#include "core/planning.h"

class QLabel;
class QPushButton;

class CPlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit CPlanPanel(QWidget* parent = nullptr);

    /// Reads the flight data again and shows it.
    void Refresh();

    /// The single-satellite loss check for the planned departure, and the departure it was
    /// made for; shown until the next check.
    void ShowRobustness(const orvane::RobustnessReport& report, const orvane::DateTime& departure);

    QLabel* text() const { return m_text; }
    QLabel* robustnessText() const { return m_robustness; }
    QPushButton* checkLossesButton() const { return m_checkLosses; }

signals:
    /// The user asks for the single-satellite loss check.
    void robustnessRequested();

private:
    QLabel* m_text;
    QLabel* m_robustness;
    QPushButton* m_checkLosses;
};
