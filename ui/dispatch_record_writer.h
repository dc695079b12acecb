#pragma once
// A dispatch record of the desktop's Calculate: the plan's own files in a folder of their own,
// predicted again there by the command-line program with --record, the record kept only when
// its verdicts are the ones the desktop shows.

#include <QString>

#include "core/flight_data.h"
#include "core/plan_copy.h"

struct DesktopRecordOutcome {
    bool ok = false;
    QString error;           // why nothing was written
    QString manifestSha256;  // of the record written
};

/// Writes the record of plan's results (fde and gps, as the desktop shows them) to path, signed
/// with the settings folder's key (passphrase: empty for a key without one). Refused, with
/// nothing written, when a file of the plan changed since the Calculate, when no key is there
/// or the passphrase does not open it, or when the record's verdicts differ from the desktop's.
DesktopRecordOutcome WriteDesktopDispatchRecord(const orvane::PlanCopy& plan,
                                                const orvane::OutageRecord& fde,
                                                const orvane::OutageRecord& gps,
                                                const QString& path, const QString& passphrase);

/// Whether the settings folder's signing key needs a passphrase (it is encrypted); false when
/// there is no key or it opens without one.
bool SigningKeyNeedsPassphrase();
