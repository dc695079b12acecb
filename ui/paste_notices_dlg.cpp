/*
 * Reads pasted notice text into a trial copy of a ledger and lets the user accept that copy only
 * when the reading succeeded and changed something. The ledger as given is kept beside the trial
 * copy and each reading starts from it, so repeated readings do not add up. Read fills the report
 * rows and the verdict, while an edit of the text throws the trial copy away and disables Apply
 * until the next reading. The dialog itself stores nothing: its result is what ledger() returns
 * once it has been accepted.
 */
#include "paste_notices_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "files/outage_text.h"

// The trial copy is made from m_ledger, not from the parameter, which has been moved from by then.
// This relies on m_ledger being declared before m_applied, since members are initialised in
// declaration order.
CPasteNoticesDlg::CPasteNoticesDlg(orvane::OutageLedger ledger, QWidget* parent)
    : QDialog(parent),
      m_ledger(std::move(ledger)),
      m_applied(m_ledger),
      m_text(new QPlainTextEdit),
      m_read(new QPushButton(QStringLiteral("&Read"))),
      m_add(new QPushButton(QStringLiteral("&Apply to the Ledger"))),
      m_report(new QTreeWidget),
      m_verdict(new QLabel) {
    setWindowTitle(QStringLiteral("Paste NANU/NOTAM"));
    m_text->setPlaceholderText(
        QStringLiteral("Paste NANUs or GPS NOTAMs as published, several at once."));
    m_text->setToolTip(
        QStringLiteral("NANU and NOTAM text, as received by e-mail or copied from "
                       "the web"));
    m_read->setToolTip(QStringLiteral("Show what the text gives before anything is applied"));
    m_add->setEnabled(false);
    m_report->setColumnCount(3);
    m_report->setHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral("Message"), QStringLiteral("What it gives")});
    m_report->setRootIsDecorated(false);
    m_report->setWordWrap(true);
    m_report->header()->setStretchLastSection(true);
    // Wide enough for the longest identifiers ("NOTAM A0067/26 NOTAMR", "NANU 2026123
    // FCSTRESCD") whatever the font.
    m_report->setColumnWidth(
        0, m_report->fontMetrics().horizontalAdvance(QStringLiteral("Line 0000")) + 8);
    m_report->setColumnWidth(
        1, m_report->fontMetrics().horizontalAdvance(QStringLiteral("NOTAM A0067/26 NOTAMR")) + 16);
    m_verdict->setWordWrap(true);
    auto* buttons = new QDialogButtonBox;
    // With ActionRole the box emits neither accepted nor rejected, so reading leaves the dialog
    // open; OnRead runs from the button's own clicked signal.
    buttons->addButton(m_read, QDialogButtonBox::ActionRole);
    buttons->addButton(m_add, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // No mnemonic in the label: some platforms draw its ampersand as it is.
    auto* textLabel = new QLabel(QStringLiteral("Notices as received:"));
    textLabel->setBuddy(m_text);
    m_text->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel);
    layout->addWidget(m_text, 2);
    layout->addWidget(new QLabel(QStringLiteral("What was read:")));
    layout->addWidget(m_report, 1);
    layout->addWidget(m_verdict);
    layout->addWidget(buttons);
    connect(m_read, &QPushButton::clicked, this, &CPasteNoticesDlg::OnRead);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Text changed after reading must be read again before anything is applied.
    // What was read of the earlier text is cleared with it, and the verdict says to read again.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_add->setEnabled(false);
        // Puts ledger() back to the one given, so a result of the earlier text cannot be taken.
        m_applied = m_ledger;
        // Before the first reading both are empty and typing brings no message. The verdict is
        // tested too because a reading can leave one without any row.
        if (m_report->topLevelItemCount() > 0 || !m_verdict->text().isEmpty()) {
            m_report->clear();
            m_verdict->setText(
                QStringLiteral("The text has changed since it was read: Read it again."));
        }
    });
    resize(760, 520);
}

void CPasteNoticesDlg::OnRead() {
    using namespace orvane;
    const std::string text = m_text->toPlainText().toStdString();
    m_report->clear();
    m_applied = m_ledger;
    const OutageTextReport report = ApplyOutageText(m_applied, text);
    for (const NoticeOutcome& m : report.messages) {
        auto* item = new QTreeWidgetItem(m_report);
        item->setText(0, QString::number(m.line));
        item->setText(1, QString::fromStdString(m.id + (m.type.empty() ? "" : " " + m.type)));
        item->setText(2, QString::fromStdString(m.text));
        item->setToolTip(2, QString::fromStdString(m.text));
        if (m.refused) {
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, QBrush(Qt::red));
        }
    }
    if (!report.ok) {
        // Whatever the failed reading put into the copy is dropped, so ledger() gives no partial
        // result.
        m_applied = m_ledger;
        // The bold tag makes the label show rich text, so the error is escaped; an angle bracket
        // in it could otherwise be taken for a tag.
        m_verdict->setText(
            QStringLiteral("<b>Nothing can be applied:</b> %1. Mend or remove the messages "
                           "marked in red, then read the text again.")
                .arg(QString::fromStdString(report.error).toHtmlEscaped()));
    } else if (report.changed == 0) {
        m_verdict->setText(QStringLiteral("The ledger holds all of this already."));
    } else {
        m_verdict->setText(
            report.csv ? QStringLiteral("%1 window(s) are added or brought up "
                                        "to date.")
                             .arg(report.changed)
                       : QStringLiteral("%1 message(s) change the ledger.").arg(report.changed));
    }
    // Both conditions count: a reading without error that changes 0 leaves the button off, one
    // that changes 2 turns it on.
    m_add->setEnabled(report.ok && report.changed > 0);
    // The identifiers whole, whatever the font and scaling; the outcome takes the rest.
    m_report->resizeColumnToContents(0);
    m_report->resizeColumnToContents(1);
}
