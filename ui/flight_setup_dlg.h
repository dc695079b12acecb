#pragma once
// Route Space, planned ground speed, maximum allowed outage, cruise level and departure. The
// numbers are copies taken over by the main form on OK; the departure changes at once.

#include <QDialog>

#include "core/receiver_profile.h"

class CReceiverBox;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class CFlightSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFlightSetupDlg(QWidget* parent = nullptr);

    float m_groundSpeed;                 // knots
    int m_maxOutage;                     // whole minutes, as the field shows them
    float m_maxOutageMin;                // the limit taken on OK: the field's when typed, else
                                         // the unrounded one it stands for
    float m_routeSpace;                  // NM
    orvane::ReceiverProfile m_receiver;  // the installed receiver's settings
    double m_cruiseLevelFt;              // where interference areas are tested
    bool m_interferenceCounts;           // a stay inside an area counts as an outage

    QLineEdit* routeSpaceEdit() const { return m_routeSpaceEdit; }
    QLineEdit* groundSpeedEdit() const { return m_groundSpeedEdit; }
    QLineEdit* maxOutageEdit() const { return m_maxOutageEdit; }
    QLineEdit* cruiseLevelEdit() const { return m_levelEdit; }
    QCheckBox* interferenceCountsBox() const { return m_countsBox; }
    /// The limit in use when the dialog opened, as the plan shows it, with its origin.
    QLabel* limitInUse() const { return m_limitInUse; }
    QDateEdit* datePicker() const { return m_date; }
    QTimeEdit* timePicker() const { return m_time; }
    QPushButton* outagesButton() const { return m_outages; }
    CReceiverBox* receiverBox() const { return m_receiverBox; }
    /// The heading: the phase of flight of the receiver chosen, and FD where it detects only.
    QLabel* heading() const { return m_title; }

    void accept() override;

private:
    void OnRouteSpaceChange(const QString& text);
    void OnDepartureDateChange();
    void OnDepartureTimeChange();
    void OnDeselectSatellites();
    // The limit the fields give now: an untouched field stands for the unrounded value it was
    // filled from, an empty one for the Route Space's; none when the text is not whole minutes.
    bool LimitFromFields(float* minutes) const;
    void ShowLimitInUse();

    QLineEdit* m_routeSpaceEdit;
    QLineEdit* m_groundSpeedEdit;
    QLineEdit* m_maxOutageEdit;
    QLineEdit* m_levelEdit;
    QCheckBox* m_countsBox;
    QLabel* m_limitInUse;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QPushButton* m_outages;
    CReceiverBox* m_receiverBox;
    QLabel* m_title = nullptr;  // the phase of flight (and FD) of the receiver chosen
    QString m_limitShownText;   // what the dialog itself put into the limit field
    float m_limitShownMin;      // the limit that text stands for
    bool m_limitTyped = false;  // the user has typed in the limit field since
};

/// Outage (whole minutes) that covers a Route Space text at 70 knots; the text's leading
/// number counts (0 when there is none), truncated toward zero.
int OutageForRouteSpaceText(const QString& text);
