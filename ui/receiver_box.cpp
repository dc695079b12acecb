/*
 * Keeps a profile chooser and six setting controls in step, in both directions. Choosing a profile
 * writes its settings into the controls through ShowSettings; changing a control runs a lambda
 * that looks for a profile with the settings now shown. Signal blockers keep one direction from
 * setting off the other. Entry i of the chooser must stay m_profiles[i], with "custom" last, since
 * the code looks profiles up by that index.
 */
#include "receiver_box.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "files/receiver_profiles.h"

namespace {

// The name is left out on purpose, so callers that care about it compare it themselves. Numbers
// must be exactly equal, with no tolerance.
bool SameSettings(const orvane::ReceiverProfile& a, const orvane::ReceiverProfile& b) {
    return a.alertIndex == b.alertIndex && a.maskDeg == b.maskDeg && a.baro == b.baro &&
           a.rangeSigmaM == b.rangeSigmaM && a.detectionOnly == b.detectionOnly &&
           a.adsb == b.adsb;
}

}  // namespace

CReceiverBox::CReceiverBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Receiver"), parent),
      m_profile(new QComboBox),
      m_phase(new QComboBox),
      m_mask(new QDoubleSpinBox),
      m_baro(new QCheckBox(QStringLiteral("Barometric aiding"))),
      m_sigma(new QDoubleSpinBox),
      m_function(new QComboBox),
      m_adsb(new QComboBox),
      m_problem(new QLabel) {
    const orvane::ReceiverProfiles read =
        orvane::ReadReceiverProfiles(orvane::DefaultReceiverProfilesPath());
    m_profiles = read.profiles;  // the default alone when the file cannot be read
    for (const orvane::ReceiverProfile& p : m_profiles)
        m_profile->addItem(QString::fromStdString(p.name));
    // Its index equals m_profiles.size(), so the bounds checks below treat it as no profile, and
    // choosing it leaves the settings alone.
    m_profile->addItem(QStringLiteral("custom"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_problem->setText(
        read.ok ? QString()
                : QStringLiteral("Profiles not read: %1").arg(QString::fromStdString(read.error)));
    m_problem->setVisible(!read.ok);
    // The entries run from index 3 down to 0, so position and alert index differ: alert index 1
    // sits at position 2. The index is therefore stored as item data and must be read from there.
    for (int index = 3; index >= 0; --index)
        m_phase->addItem(
            QStringLiteral("%1 (%2)").arg(orvane::PhaseName(index), orvane::AlertLimitName(index)),
            index);
    m_mask->setRange(orvane::kMinMaskDeg, orvane::kMaxMaskDeg);
    m_mask->setDecimals(1);
    m_mask->setSingleStep(0.5);
    m_mask->setSuffix(QStringLiteral("\u00b0"));
    m_sigma->setRange(orvane::kMinRangeSigmaM, orvane::kMaxRangeSigmaM);
    m_sigma->setDecimals(1);
    m_sigma->setSingleStep(0.1);
    m_sigma->setSuffix(QStringLiteral(" m"));
    // The position carries the meaning: 0 is FDE, and 1 is read back as detectionOnly.
    m_function->addItem(QStringLiteral("FDE (detection and exclusion)"));
    m_function->addItem(QStringLiteral("FD (detection only)"));
    // In the order of the enumeration: the index is the source.
    m_adsb->addItem(QStringLiteral("not stated"));
    m_adsb->addItem(QStringLiteral("assumes SA (NIC and NACp predicted)"));
    m_adsb->addItem(QStringLiteral("SA-aware"));
    m_adsb->addItem(QStringLiteral("none"));
    m_adsb->setToolTip(QStringLiteral(
        "The receiver as an ADS-B Out position source: one that assumes SA is on gets an ADS-B "
        "line in the Plan after Calculate"));
    m_baro->setToolTip(QStringLiteral("Without it FDE needs one satellite more"));
    m_sigma->setToolTip(
        QStringLiteral("Pseudorange error sigma: the protection levels scale with it"));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Profile:"), m_profile);
    form->addRow(QStringLiteral("Phase:"), m_phase);
    form->addRow(QStringLiteral("Mask angle:"), m_mask);
    form->addRow(QString(), m_baro);
    form->addRow(QStringLiteral("Range sigma:"), m_sigma);
    form->addRow(QStringLiteral("Function:"), m_function);
    form->addRow(QStringLiteral("ADS-B source:"), m_adsb);
    form->addRow(m_problem);

    // The activated signal comes from the user's choice only, not from setCurrentIndex, so
    // selecting an entry in code does not overwrite the settings.
    connect(m_profile, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < m_profiles.size())
            ShowSettings(m_profiles[size_t(index)]);
    });
    // A setting changed by hand makes the receiver "custom" unless it is some profile's again.
    const auto follow = [this] {
        const orvane::ReceiverProfile now = Settings();
        const QSignalBlocker block(m_profile);
        // The chosen profile is tried first so that, of two profiles with equal settings, the
        // user's choice stays selected.
        const int chosen = m_profile->currentIndex();
        if (chosen >= 0 && size_t(chosen) < m_profiles.size() &&
            SameSettings(m_profiles[size_t(chosen)], now))
            return;
        // Falls back to "custom", then takes the first profile that matches, if there is one.
        m_profile->setCurrentIndex(m_profile->count() - 1);
        for (size_t i = 0; i < m_profiles.size(); ++i) {
            if (SameSettings(m_profiles[i], now)) {
                m_profile->setCurrentIndex(int(i));
                break;
            }
        }
    };
    // Connected only after the choosers are filled, because adding the first item already changes
    // the current index.
    connect(m_phase, &QComboBox::currentIndexChanged, this, follow);
    connect(m_mask, &QDoubleSpinBox::valueChanged, this, follow);
    connect(m_baro, &QCheckBox::toggled, this, follow);
    connect(m_sigma, &QDoubleSpinBox::valueChanged, this, follow);
    connect(m_function, &QComboBox::currentIndexChanged, this, follow);
    connect(m_adsb, &QComboBox::currentIndexChanged, this, follow);
    SetReceiver(orvane::ReceiverProfile());
}

void CReceiverBox::ShowSettings(const orvane::ReceiverProfile& p) {
    // Unblocked, each setter would run the matching on a mix of old and new settings and could
    // move the profile chooser away from the user's choice.
    const QSignalBlocker b1(m_phase), b2(m_mask), b3(m_baro), b4(m_sigma), b5(m_function),
        b6(m_adsb);
    m_adsb->setCurrentIndex(int(p.adsb));
    // An alert index without an entry gives -1, which clears the chooser; Settings() then reads 0.
    m_phase->setCurrentIndex(m_phase->findData(p.alertIndex));
    m_mask->setValue(p.maskDeg);
    m_baro->setChecked(p.baro);
    m_sigma->setValue(p.rangeSigmaM);
    m_function->setCurrentIndex(p.detectionOnly ? 1 : 0);
}

void CReceiverBox::SetReceiver(const orvane::ReceiverProfile& receiver) {
    ShowSettings(receiver);
    const QSignalBlocker block(m_profile);
    m_profile->setCurrentIndex(m_profile->count() - 1);
    for (size_t i = 0; i < m_profiles.size(); ++i) {
        // Unlike the matching after a manual change, this wants the name as well: known settings
        // under an unknown name show as "custom". If several entries match, the last one wins.
        if (m_profiles[i].name == receiver.name && SameSettings(m_profiles[i], receiver))
            m_profile->setCurrentIndex(int(i));
    }
}

orvane::ReceiverProfile CReceiverBox::Settings() const {
    orvane::ReceiverProfile p;
    p.alertIndex = m_phase->currentData().toInt();
    // The spin boxes hold what they show: 2.0 is the default mask exactly.
    p.maskDeg = m_mask->value();
    p.baro = m_baro->isChecked();
    p.rangeSigmaM = m_sigma->value();
    p.detectionOnly = m_function->currentIndex() == 1;
    // With nothing selected the index is -1, which is raised to 0, the first source.
    p.adsb = static_cast<orvane::AdsbSource>(std::max(0, m_adsb->currentIndex()));
    return p;
}

orvane::ReceiverProfile CReceiverBox::Receiver() const {
    orvane::ReceiverProfile p = Settings();
    const int chosen = m_profile->currentIndex();
    // The settings are compared again here, so a profile's name is never returned with settings
    // that differ from it.
    p.name = chosen >= 0 && size_t(chosen) < m_profiles.size() &&
                     SameSettings(m_profiles[size_t(chosen)], p)
                 ? m_profiles[size_t(chosen)].name
                 : std::string("custom");
    return p;
}
