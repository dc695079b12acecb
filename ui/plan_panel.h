#pragma once
// The plan at a glance beside the form: speeds of the band, the limit, the satellites left
// out and unhealthy, the outage windows in the flight's day, the almanac and the last verdict.

#include <QWidget>

class QLabel;

class CPlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit CPlanPanel(QWidget* parent = nullptr);

    /// Reads the flight data again and shows it.
    void Refresh();

    QLabel* text() const { return m_text; }

private:
    QLabel* m_text;
};

/// Days since the almanac's time of applicability (its week, modulo 1024, resolved to the one
/// nearest now), or a negative number when there is no almanac.
double AlmanacAgeDays(int32_t almanacWeek, float toaS, const class QDateTime& nowUtc);
