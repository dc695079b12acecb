/*
 * Makes a dispatch record by having the command-line program compute the plan again in a temporary
 * folder, and keeps it only when the recomputed outages match the ones passed in. The route and
 * almanac are copied there once their hashes agree with the plan's stamp, the outage file is
 * copied as it is now, and the plan's settings become arguments. The results come back as JSON to
 * be compared, and the archive is read through before it is written to the caller's path. Success
 * is set only at the end; an earlier return carries its reason in the outcome's error.
 */
#include "dispatch_record_writer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/iso_time.h"
#include "command_line_program.h"
#include "core/receiver_profile.h"
#include "files/atomic_file.h"
#include "files/dispatch_record.h"
#include "files/outage_file.h"
#include "files/settings_folder.h"
#include "files/sha256.h"
#include "files/signing_key.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

// The staging folder, removed however the writing ends.
struct Staging {
    fs::path path;
    ~Staging() {
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // the destructor, which would end the application.
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

// Seventeen significant digits let a double read back to exactly the same value, so the program
// computes with the plan's own numbers: 0.1 is passed as 0.10000000000000001. The longest such
// text is 24 characters, well within the buffer.
QString Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return QString::fromLatin1(text);
}

// A file of the plan, as it was when the plan was calculated.
bool CopyPlanFile(const std::string& from, const std::string& sha256, const fs::path& to,
                  const char* what, QString* error) {
    std::string bytes, why;
    if (!ReadWholeFile(from, &bytes, &why)) {
        *error = QStringLiteral("The %1 cannot be read: %2").arg(what, QString::fromStdString(why));
        return false;
    }
    // The hash is taken over the bytes in memory, and those same bytes are written below, so a
    // change on disk after the read cannot get into the copy.
    if (Sha256Hex(bytes) != sha256) {
        *error = QStringLiteral("The %1 file %2 has changed since the Calculate: Calculate again.")
                     .arg(what, QString::fromStdString(from));
        return false;
    }
    if (!WriteFileAtomically(to, bytes, &why)) {
        *error = QString::fromStdString(why);
        return false;
    }
    return true;
}

// The JSON writes the duration as the float's shortest text, which reads back to the same
// float, and a pass's speed to a thousandth of a knot (420.00003 as 420), compared so here.
bool SameOutage(const nlohmann::json& recorded, const OutageRecord& shown) {
    // A missing entry arrives here as JSON null, on which value() would throw.
    if (!recorded.is_object())
        return false;
    // Dividing the whole number of thousandths by 1000 gives the double nearest to the decimal,
    // the same one the parser makes of the text, so the == below holds: 431.2567 becomes 431257
    // and then 431.257.
    const double speedKt = std::round(double(shown.groundSpeedKt) * 1000.0) / 1000.0;
    // The fallback values make an absent duration or speed differ from a real one. With a duration
    // of 0 there is no outage to place, so speed and start are not compared.
    return recorded.value("available", false) == (shown.available == 1) &&
           float(recorded.value("durationMin", -1.0)) == shown.durationMin &&
           (shown.durationMin == 0.0f ||
            (recorded.value("groundSpeedKt", -1.0) == speedKt &&
             recorded.value("startUtc", "") == FormatIsoUtc(shown.start)));
}

}  // namespace

bool SigningKeyNeedsPassphrase() {
    std::string pem, ignored;
    // A key file that is absent, unreadable or over 64 KiB counts as needing no passphrase.
    if (!ReadWholeFile(SettingsFolder() / kPrivateKeyFileName, &pem, &ignored, 64 * 1024))
        return false;
    // PEM text names encryption in its readable header lines, so the key need not be decoded to
    // tell.
    return pem.find("ENCRYPTED") != std::string::npos;
}

DesktopRecordOutcome WriteDesktopDispatchRecord(const PlanCopy& plan, const OutageRecord& fde,
                                                const OutageRecord& gps, const QString& path,
                                                const QString& passphrase) {
    DesktopRecordOutcome outcome;
    const PlanStamp& s = plan.stamp;
    // mkdtemp replaces the six X's in place and creates the folder for this user only, so
    // afterwards pattern holds the real name.
    std::string pattern = (fs::temp_directory_path() / "orvane-record-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        outcome.error = QStringLiteral("No temporary folder could be made for the record.");
        return outcome;
    }
    // Declared before the first copy, so each return from here on removes the folder and what is
    // in it.
    Staging staging{pattern};
    const fs::path ledger = FolderOf(s.routeFile) / kOutageFileName;
    if (!CopyPlanFile(s.routeFile, s.routeSha256, staging.path / "Orvane.dat", "route",
                      &outcome.error) ||
        !CopyPlanFile(s.almanacFile, s.almanacSha256, staging.path / "ALMANAC.dat", "almanac",
                      &outcome.error))
        return outcome;
    // The outage file is optional and is copied without a hash check; a change in it that moves
    // either outage is caught by SameOutage below.
    if (ProbePath(ledger).kind == PathKind::File) {
        std::string bytes, why;
        if (!ReadWholeFile(ledger, &bytes, &why) ||
            !WriteFileAtomically(staging.path / kOutageFileName, bytes, &why)) {
            outcome.error = QString::fromStdString(why);
            return outcome;
        }
    }

    // The plan as the command line gives it: every input named, nothing left to a default.
    QStringList arguments{QStringLiteral("predict"),
                          QStringLiteral("--departure"),
                          QString::fromStdString(FormatIsoUtc(s.departure)),
                          QStringLiteral("--speed"),
                          Number(s.plannedSpeedKt),
                          QStringLiteral("--max-outage"),
                          Number(s.maxAllowedOutageMin),
                          QStringLiteral("--level"),
                          Number(s.cruiseLevelFt),
                          QStringLiteral("--phase"),
                          QString::fromLatin1(PhaseKey(s.receiver.alertIndex)),
                          QStringLiteral("--mask"),
                          Number(s.receiver.maskDeg),
                          QStringLiteral("--range-sigma"),
                          Number(s.receiver.rangeSigmaM)};
    QStringList removed;
    for (int prn = 1; prn <= 32; ++prn) {
        // PRN n is held in bit n - 1, so a mask of 5 gives "1,3" and PRN 32 uses the top bit; the
        // unsigned 1 keeps that last shift well defined.
        if (s.removedPrns & (1u << (prn - 1)))
            removed << QString::number(prn);
    }
    if (!removed.isEmpty())
        arguments << QStringLiteral("--exclude") << removed.join(QLatin1Char(','));
    if (!s.receiver.baro)
        arguments << QStringLiteral("--no-baro");
    if (s.receiver.detectionOnly)
        arguments << QStringLiteral("--fd");
    if (s.interferenceCounts)
        arguments << QStringLiteral("--interference-counts");
    // These names are relative, and the program's working directory is the staging folder, so both
    // files land there and are read back from it.
    arguments << QStringLiteral("--json") << QStringLiteral("results.json")
              << QStringLiteral("--record") << QStringLiteral("record.zip") << QStringLiteral("--now")
              << QString::fromStdString(FormatIsoUtc(CurrentUtcDateTime()));
    if (!passphrase.isEmpty()) {
        // Handed over in a file only this user can read, removed with the folder.
        const fs::path secret = staging.path / "passphrase";
        const QByteArray bytes = passphrase.toUtf8() + '\n';
        // The mask takes away group and other access as the file is created. It applies to the
        // whole process, so it is put back before the result is looked at, on failure too.
        const mode_t previous = umask(077);
        std::string why;
        const bool written = WriteFileAtomically(secret, bytes.toStdString(), &why);
        umask(previous);
        if (!written) {
            outcome.error = QString::fromStdString(why);
            return outcome;
        }
        arguments << QStringLiteral("--key-passphrase-file") << QString::fromStdString(secret.string());
    }

    const ProgramRun run =
        RunCommandLineProgram(arguments, QString::fromStdString(staging.path.string()));
    // An empty failure means only that the program ran to its end; a nonzero exit code is its own
    // refusal, explained by its error output.
    if (!run.failure.isEmpty() || (run.exitCode != 0)) {
        outcome.error = !run.failure.isEmpty()
                            ? run.failure
                            : QStringLiteral("The record could not be made:\n%1").arg(run.err.trimmed());
        return outcome;
    }
    std::string results, archive, why;
    if (!ReadWholeFile(staging.path / "results.json", &results, &why) ||
        !ReadWholeFile(staging.path / "record.zip", &archive, &why)) {
        outcome.error = QString::fromStdString(why);
        return outcome;
    }
    // With exceptions off, malformed text gives a discarded value, tested first below.
    const nlohmann::json document = nlohmann::json::parse(results, nullptr, false);
    // The order matters: "results" must be known to exist before it is indexed, or value() would
    // be called on a null.
    if (document.is_discarded() || !document.contains("results") ||
        !SameOutage(document["results"].value("fde", nlohmann::json()), fde) ||
        !SameOutage(document["results"].value("gps", nlohmann::json()), gps)) {
        outcome.error = QStringLiteral(
            "The record's verdicts differ from the ones shown, so it was not kept: the plan's "
            "inputs may have changed on disk since the Calculate. Calculate again.");
        return outcome;
    }
    DispatchRecord record;
    // Reading comes before writing, so an archive that does not parse never replaces a file at
    // path; it also fills in the manifest hashed below.
    if (!ReadDispatchRecord(archive, RecordLimits(), &record, &why) ||
        !WriteFileAtomically(path.toStdString(), archive, &why)) {
        outcome.error = QString::fromStdString(why);
        return outcome;
    }
    outcome.ok = true;
    // This is the hash of the manifest inside the record, not of the archive file.
    outcome.manifestSha256 = QString::fromStdString(Sha256Hex(record.manifest));
    return outcome;
}
