#pragma once
// The arrival check: FD for a non-precision approach at the destination and the alternates,
// every minute across each pass's arrival +- a window; a gap there is an arrival STOP, and the
// en-route verdict stays what it is.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/plan_copy.h"
#include "core/planning.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CArrivalPanel : public QWidget {
    Q_OBJECT
public:
    explicit CArrivalPanel(QWidget* parent = nullptr);

    /// Checks the plan's arrivals (the plan is kept with the check). An alternate that cannot
    /// be placed is said, and nothing is checked; false then.
    bool Run(std::shared_ptr<const orvane::PlanCopy> plan);
    /// Marks the check out of date when its plan is not the plan now.
    void SetCurrentPlan(const orvane::PlanStamp& now);
    /// The check as lines for the planning report, with why it is out of date when it is.
    std::vector<std::string> ReportLines() const;

    const orvane::ArrivalCheck* check() const { return m_check.get(); }
    QLineEdit* alternates() const { return m_alternates; }
    QSpinBox* windowMinutes() const { return m_window; }
    QPushButton* checkButton() const { return m_run; }
    QLabel* result() const { return m_result; }
    /// Why the check is not of the plan now, or an alternate that cannot be placed.
    QLabel* note() const { return m_note; }

signals:
    /// Check Arrival is pressed: the owner checks the plan and calls Run.
    void checkRequested();

private:
    std::vector<std::string> Lines() const;
    void Show();
    /// Says which of the panel's own inputs (the alternates, the window) differ from the
    /// check's.
    void CheckOwnInputs();

    QLineEdit* m_alternates;
    QSpinBox* m_window;
    QPushButton* m_run;
    QLabel* m_result;
    QLabel* m_note;
    std::unique_ptr<orvane::ArrivalCheck> m_check;
    std::shared_ptr<const orvane::PlanCopy> m_plan;
    QString m_outOfDate;
    QString m_ownInputs;  // the alternates or the window differ from the check's
    QString m_problem;    // an alternate that cannot be placed
    QString m_checkedAlternates;
    int m_checkedWindowMin = 0;
};
