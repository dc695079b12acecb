#include "paste_notices_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "files/outage_file.h"
#include "files/outage_notices.h"

CPasteNoticesDlg::CPasteNoticesDlg(QWidget* parent)
    : QDialog(parent),
      m_text(new QPlainTextEdit),
      m_read(new QPushButton(QStringLiteral("&Read"))),
      m_add(new QPushButton(QStringLiteral("&Add Windows"))),
      m_report(new QTreeWidget) {
    setWindowTitle(QStringLiteral("Paste NANU/NOTAM"));
    m_text->setPlaceholderText(
        QStringLiteral("Paste NANUs or GPS NOTAMs as published, several at once."));
    m_text->setToolTip(
        QStringLiteral("NANU and NOTAM text, as received by e-mail or copied from "
                       "the web"));
    m_read->setToolTip(QStringLiteral("Show what the text gives before anything is added"));
    m_add->setEnabled(false);
    m_report->setColumnCount(2);
    m_report->setHeaderLabels({QStringLiteral("Message"), QStringLiteral("What it gives")});
    m_report->setRootIsDecorated(false);
    m_report->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_read, QDialogButtonBox::ActionRole);
    buttons->addButton(m_add, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("&Text:")));
    layout->addWidget(m_text, 2);
    layout->addWidget(new QLabel(QStringLiteral("What was read:")));
    layout->addWidget(m_report, 1);
    layout->addWidget(buttons);
    connect(m_read, &QPushButton::clicked, this, &CPasteNoticesDlg::OnRead);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Text changed after reading must be read again before anything is added.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_add->setEnabled(false); });
    resize(640, 480);
}

void CPasteNoticesDlg::OnRead() {
    using namespace orvane;
    const std::string text = m_text->toPlainText().toStdString();
    m_report->clear();
    m_windows.clear();
    NoticeParseResult read;
    switch (RecogniseOutageText(text)) {
        case OutageTextKind::Nanu:
            read = ParseNanuText(text);
            break;
        case OutageTextKind::Notam:
            read = ParseNotamText(text);
            break;
        case OutageTextKind::OutageFile: {
            const OutageFileResult file = ParseOutageCsv(text);
            read.windows = file.windows;
            if (!file.ok)
                read.notices.push_back({"text", "", "not read: " + file.error, true, ""});
            break;
        }
        case OutageTextKind::Unknown:
            read.notices.push_back(
                {"text", "", "not read: no NANU or GPS NOTAM found in it", true, ""});
            break;
    }
    for (const NoticeReport& n : read.notices) {
        auto* item = new QTreeWidgetItem(m_report);
        item->setText(0, QString::fromStdString(n.id + (n.type.empty() ? "" : " " + n.type)));
        item->setText(1, QString::fromStdString(n.outcome));
        if (n.refused)
            item->setForeground(1, QBrush(Qt::red));
    }
    for (const std::string& w : read.warnings) {
        auto* item = new QTreeWidgetItem(m_report);
        item->setText(0, QStringLiteral("warning"));
        item->setText(1, QString::fromStdString(w));
    }
    m_windows = read.windows;
    m_add->setEnabled(!m_windows.empty());
}
