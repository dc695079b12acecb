#pragma once
// The plan's own inputs start afresh at every start (450 kt, the Route Space's limit, every
// satellite in use). What the last session planned with is remembered, and where it differs
// this bar says so and offers it back, so that nothing the user set is dropped without a word.

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;

/// The inputs a session planned with, as remembered for the next start.
struct SessionInputs {
    float groundSpeedKt = 450.0f;
    float maxAllowedOutageMin = 0.0f;
    QList<int> removedPrns;  // satellites removed for the whole run
};

/// The inputs of the plan now (speed, limit, satellites removed from the almanac tables).
SessionInputs CurrentSessionInputs();
/// The last session's inputs as remembered; false when none are.
bool RememberedSessionInputs(SessionInputs* inputs);
void RememberSessionInputs(const SessionInputs& inputs);
/// Sets the plan's speed and limit and removes the satellites again; returns the PRNs the
/// almanac in use does not list (they cannot be removed).
QList<int> ApplySessionInputs(const SessionInputs& inputs);
/// What differs between the last session and this start, in one sentence; empty when nothing.
QString LastSessionDifference(const SessionInputs& last, const SessionInputs& now);

class CLastSessionBar : public QFrame {
    Q_OBJECT
public:
    explicit CLastSessionBar(QWidget* parent = nullptr);

    /// Shows the bar when the last session's inputs differ from the plan's now.
    void Offer(const SessionInputs& last);

    QLabel* text() const { return m_text; }
    QPushButton* useButton() const { return m_use; }
    QPushButton* dismissButton() const { return m_dismiss; }

signals:
    /// The last session's inputs were put back into the plan.
    void applied();

private:
    SessionInputs m_last;
    QLabel* m_text;
    QPushButton* m_use;
    QPushButton* m_dismiss;
};
