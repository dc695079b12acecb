#pragma once
// The installed receiver in Flight Setup: a named profile (from profiles.json in the settings
// folder) and its settings, which may be changed one by one.

#include <QGroupBox>
#include <vector>

#include "core/receiver_profile.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

class CReceiverBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CReceiverBox(QWidget* parent = nullptr);

    /// Shows a receiver: its profile chosen when one of that name is known, its settings.
    void SetReceiver(const orvane::ReceiverProfile& receiver);
    /// The receiver shown: the chosen profile's name while its settings are unchanged,
    /// "custom" otherwise.
    orvane::ReceiverProfile Receiver() const;

    QComboBox* profileChooser() const { return m_profile; }
    QComboBox* phaseChooser() const { return m_phase; }
    QDoubleSpinBox* maskDegrees() const { return m_mask; }
    QCheckBox* baroAiding() const { return m_baro; }
    QDoubleSpinBox* rangeSigma() const { return m_sigma; }
    QComboBox* functionChooser() const { return m_function; }
    QComboBox* adsbSourceChooser() const { return m_adsb; }
    /// Why the profiles file could not be read; hidden when it could.
    QLabel* problem() const { return m_problem; }

private:
    void ShowSettings(const orvane::ReceiverProfile& profile);
    orvane::ReceiverProfile Settings() const;

    std::vector<orvane::ReceiverProfile> m_profiles;
    QComboBox* m_profile;
    QComboBox* m_phase;
    QDoubleSpinBox* m_mask;
    QCheckBox* m_baro;
    QDoubleSpinBox* m_sigma;
    QComboBox* m_function;
    QComboBox* m_adsb;
    QLabel* m_problem;
};
