#pragma once
// The two results of the latest prediction: GPS on the left, FDE on the right, each with its
// verdict (text and picture) and the details of the longest outage.

#include <QDialog>

#include <vector>

#include "core/flight_data.h"
#include "core/outage_window.h"
#include "core/receiver_profile.h"

class QGroupBox;
class QLabel;
class QLineEdit;

class CResultsDlg : public QDialog {
    Q_OBJECT
public:
    /// outOfDateNote: why the results do not belong to the plan on screen, shown above them;
    /// "" when they do. windows: the outage windows of the results' plan, when they are not
    /// the plan's now (the results mark which of them applied).
    /// receiver: the one the results were calculated with; its function (FDE, or FD for
    /// detection only) names the second side.
    explicit CResultsDlg(QWidget* parent = nullptr, const QString& outOfDateNote = QString(),
                         const std::vector<orvane::OutageWindow>* windows = nullptr,
                         const orvane::ReceiverProfile& receiver = orvane::ReceiverProfile());

    /// The widgets of one side, for reading what the dialog shows.
    struct Side {
        QLabel* picture;
        QLineEdit* availability;
        QGroupBox* outage;
        QLineEdit* start;
        QLineEdit* latitude;
        QLineEdit* longitude;
        QLineEdit* duration;
        QLineEdit* groundSpeed;
        QLineEdit* noOutage;
        bool go;  // the GO picture (else the stop sign)
    };
    const Side& gps() const { return m_gps; }
    const Side& fde() const { return m_fde; }
    /// The departure and planned speed the results were calculated for.
    QLabel* basis() const { return m_basis; }
    /// The outage windows that left a satellite out somewhere in the run.
    QLabel* windowsApplied() const { return m_windows; }
    /// Why the results are not those of the plan on screen; hidden when they are.
    QLabel* outOfDate() const { return m_outOfDate; }

private:
    void OnPrint();
    Side BuildSide(const orvane::OutageRecord& record, const char* kind);

    Side m_gps;
    Side m_fde;
    QLabel* m_basis;
    QLabel* m_windows;
    QLabel* m_outOfDate;
};

/// "Calculated for departure <date time> UTC at a planned 450 knots", or that the departure
/// of these results is not recorded.
QString ResultsBasisText(const orvane::ResultsBasis& basis);

/// A coordinate as the results show it: 5 significant digits, the sign turned into a
/// hemisphere letter (-30.25 latitude -> "30.25 S", 0 -> "0. N").
QString HemisphereText(float degrees, char positive, char negative);
