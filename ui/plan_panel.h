#pragma once
// The plan at a glance beside the form: speeds of the band, the limit, the satellites left
// out and unhealthy, the outage windows in the flight's day, the almanac and the last verdict.

#include <QWidget>

#include <optional>

#include "base/date_time.h"
#include "core/plan_copy.h"
#include "core/adsb_check.h"
#include "core/planning.h"

class QLabel;
class QPushButton;

class CPlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit CPlanPanel(QWidget* parent = nullptr);

    /// Reads the flight data again and shows it. verdictNote: why the last verdict does not
    /// belong to the plan now ("" when it does); the loss check is compared with now itself.
    void Refresh(const orvane::PlanStamp& now, const QString& verdictNote);

    /// The single-satellite loss check of a plan; shown until the next check, marked out of
    /// date once the plan differs from it.
    void ShowRobustness(const orvane::RobustnessReport& report, const orvane::PlanStamp& plan);

    /// The ADS-B Out check of a plan whose receiver is a source that assumes SA; shown until
    /// the next Calculate, marked out of date once the plan differs. ClearAdsb hides it.
    void ShowAdsb(const orvane::AdsbReport& report, const orvane::PlanStamp& plan);
    void ClearAdsb();

    QLabel* text() const { return m_text; }
    QLabel* adsbText() const { return m_adsb; }
    QLabel* robustnessText() const { return m_robustness; }
    QPushButton* checkLossesButton() const { return m_checkLosses; }

signals:
    /// The user asks for the single-satellite loss check.
    void robustnessRequested();

private:
    void ShowRobustnessText();
    void ShowAdsbText();

    QLabel* m_text;
    QLabel* m_robustness;
    QPushButton* m_checkLosses;
    std::optional<orvane::RobustnessReport> m_report;
    orvane::PlanStamp m_reportPlan;
    QString m_reportNote;  // why the check does not belong to the plan now; "" when it does
    QLabel* m_adsb;
    std::optional<orvane::AdsbReport> m_adsbReport;
    orvane::PlanStamp m_adsbPlan;
    QString m_adsbNote;
};
