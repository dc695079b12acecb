/*
 * Shows a dispatch record by two separate ways. The constructor reads the file itself and fills in
 * the command, inputs and report; Check hands the same path to the command-line program and turns
 * its exit code and output into the headline. What is listed therefore does not depend on the
 * verdict, and choosing another key repeats only Check. The accessors read the widgets back, so
 * they return what is on screen.
 */
#include "verify_record_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "command_line_program.h"
#include "file_dialogs.h"
#include "files/atomic_file.h"
#include "files/dispatch_record.h"

using namespace orvane;

// The widgets are created without a parent; adding them to the layouts gives them one, and Qt then
// deletes them with the dialog. Check comes last because it writes to m_details and m_headline.
CVerifyRecordDlg::CVerifyRecordDlg(const QString& path, const QString& keyPath, QWidget* parent)
    : QDialog(parent),
      m_path(path),
      m_keyPath(keyPath),
      m_headline(new QLabel),
      m_asked(new QLabel),
      m_inputs(new QTreeWidget),
      m_report(new QPlainTextEdit),
      m_details(new QPlainTextEdit) {
    setWindowTitle(QStringLiteral("Verify Record - %1").arg(QFileInfo(path).fileName()));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_headline->setWordWrap(true);
    m_asked->setWordWrap(true);
    m_asked->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_inputs->setColumnCount(2);
    m_inputs->setHeaderLabels({QStringLiteral("Input"), QStringLiteral("Bytes")});
    m_inputs->setRootIsDecorated(false);
    m_inputs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A fixed font without wrapping keeps columns of printed text aligned.
    for (QPlainTextEdit* text : {m_report, m_details}) {
        text->setReadOnly(true);
        text->setFont(fixed);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    auto* inputsBox = new QGroupBox(QStringLiteral("Inputs kept in the record"));
    (new QVBoxLayout(inputsBox))->addWidget(m_inputs);
    auto* reportBox = new QGroupBox(QStringLiteral("Report as recorded"));
    (new QVBoxLayout(reportBox))->addWidget(m_report);
    auto* detailsBox = new QGroupBox(QStringLiteral("Check and replay"));
    (new QVBoxLayout(detailsBox))->addWidget(m_details);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* key = buttons->addButton(QStringLiteral("Signer's Key..."),
                                          QDialogButtonBox::ActionRole);
    key->setToolTip(QStringLiteral("Check the signature against a public key from orvane keys "
                                   "export, to know who signed the record"));
    connect(key, &QPushButton::clicked, this, &CVerifyRecordDlg::ChooseKey);
    // Close has the reject role, so it arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(m_asked);
    // The numbers share out spare height: the report gets two parts, the inputs and the check one
    // each.
    layout->addWidget(inputsBox, 1);
    layout->addWidget(reportBox, 2);
    layout->addWidget(detailsBox, 1);
    layout->addWidget(buttons);
    resize(820, 720);

    // What the record holds is shown even when it fails the check; a record that cannot be
    // read at all shows why.
    std::string bytes, error;
    DispatchRecord record;
    const RecordLimits limits;
    // The file may be 1 << 20 (1,048,576) bytes larger than maxTotalBytes before reading gives up.
    // The second call runs only if the first succeeds, so error holds the message of the step that
    // failed.
    if (ReadWholeFile(path.toStdString(), &bytes, &error,
                      size_t(limits.maxTotalBytes) + (1u << 20)) &&
        ReadDispatchRecord(bytes, limits, &record, &error)) {
        const RecordHeader& h = record.header;
        QStringList line{QStringLiteral("orvane")};
        for (const std::string& a : h.commandLine)
            line << QString::fromStdString(a);
        // All the texts go in through one arg call, which fills the places in a single pass: a
        // "%2" inside a recorded argument stays as it is. In chained calls it would be taken for a
        // place to fill.
        m_asked->setText(
            QStringLiteral("%1\nNow: %2   Created: %3 by orvane %4\nSigner: %5")
                .arg(line.join(QLatin1Char(' ')), QString::fromStdString(h.now),
                     QString::fromStdString(h.created), QString::fromStdString(h.version),
                     h.signer.empty() ? QStringLiteral("(none given)")
                                      : QString::fromStdString(h.signer)));
        for (const RecordMember& m : record.members) {
            // rfind from position 0 can match only at the start, so this asks whether the name
            // begins with "inputs/"; other members are not listed.
            if (m.name.rfind("inputs/", 0) != 0)
                continue;
            auto* item = new QTreeWidgetItem(m_inputs);
            // Named as the run named them: files of its folder by their paths, the settings
            // folder's and standard input by what they are.
            std::string name = m.name;
            // The settings prefix is replaced by words, not just cut off, so a settings file
            // cannot be mistaken for a file of the same name in the run's folder. A name that fits
            // no case is shown whole.
            if (name.rfind(kRecordWorkPrefix, 0) == 0)
                name = name.substr(std::string(kRecordWorkPrefix).size());
            else if (name.rfind(kRecordSettingsPrefix, 0) == 0)
                name = "settings folder: " + name.substr(std::string(kRecordSettingsPrefix).size());
            else if (name == kRecordStandardInput)
                name = "standard input";
            item->setText(0, QString::fromStdString(name));
            item->setText(1, QString::number(qulonglong(m.bytes.size())));
        }
        // A record without this member leaves the report empty. The length is passed along, so a
        // zero byte in the output does not end the text early.
        if (const RecordMember* out = FindMember(record, kRecordStandardOutput))
            m_report->setPlainText(QString::fromUtf8(out->bytes.data(), qsizetype(out->bytes.size())));
    } else {
        // The reason takes the command's place; the inputs and the report stay empty.
        m_asked->setText(QString::fromStdString(error));
    }
    // Runs for an unreadable record too, so the headline is filled in either way.
    Check();
}

void CVerifyRecordDlg::Check() {
    // Absolute paths name the same files whatever folder the program runs in; a relative one would
    // depend on it.
    QStringList arguments{QStringLiteral("verify"), QFileInfo(m_path).absoluteFilePath()};
    if (!m_keyPath.isEmpty())
        arguments << QStringLiteral("--key") << QFileInfo(m_keyPath).absoluteFilePath();
    // Override cursors are stacked, so each set needs its restore; a return added between the two
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ProgramRun run = RunCommandLineProgram(arguments, QDir::tempPath());
    QApplication::restoreOverrideCursor();
    m_details->setPlainText(run.out + run.err);
    QString headline;
    // Asked first, since an exit code means something only when the program could be run.
    if (!run.failure.isEmpty()) {
        headline = QStringLiteral("Not checked: %1").arg(run.failure);
    } else if (run.exitCode == 0) {
        headline = QStringLiteral("Reproduced: every member matches the signed manifest and the "
                                  "computation gives the recorded outputs, byte for byte.");
    } else if (run.out.contains(QStringLiteral("Replay: not reproduced"))) {
        // Told apart from a refusal only by the text the program prints: if "Replay: not
        // reproduced" is reworded there, this case falls through to "Refused".
        headline = QStringLiteral("Not reproduced: the record is whole and signed, but the "
                                  "computation gives other outputs (see below).");
    } else {
        headline = QStringLiteral("Refused: the record is not whole, not signed by the key, or "
                                  "cannot be replayed (see below).");
    }
    if (run.exitCode == 0 && m_keyPath.isEmpty())
        headline += QStringLiteral(" Checked against the key the record carries: choose the "
                                   "signer's key to know who signed it.");
    m_headline->setText(headline);
    m_headline->setStyleSheet(run.exitCode == 0 ? QStringLiteral("color: #1a7f37; font-weight: bold")
                                                : QStringLiteral("color: #b42318; font-weight: bold"));
}

void CVerifyRecordDlg::ChooseKey() {
    const QString key = AskOpenFileName(this, QStringLiteral("Signer's Public Key"),
                                        QStringLiteral("Public key (*.pem);;All files (*)"));
    // A cancelled choice gives an empty path; the earlier key and its verdict stay.
    if (key.isEmpty())
        return;
    // Kept for later checks in this dialog. The record's inputs and report are not read again, as
    // the key has no bearing on them.
    m_keyPath = key;
    Check();
}

// The whole headline sentence, not a single word, so a caller has to compare its beginning. It can
// also begin with "Not checked:" when the program could not be run.
QString CVerifyRecordDlg::outcome() const {
    return m_headline->text();
}

// The names as rewritten for the list, in the record's order, not the members' own names.
QStringList CVerifyRecordDlg::inputs() const {
    QStringList names;
    for (int i = 0; i < m_inputs->topLevelItemCount(); ++i)
        names << m_inputs->topLevelItem(i)->text(0);
    return names;
}

// Standard output followed by standard error of the latest check; each check replaces the text.
QString CVerifyRecordDlg::details() const {
    return m_details->toPlainText();
}

// Empty when the record could not be read or holds no standard output.
QString CVerifyRecordDlg::recordedReport() const {
    return m_report->toPlainText();
}
