/*
 * Lists NANUs that could not be taken in and lets the user accept only once each of them is
 * checked. Rows are added in the order of m_unread and stay in it, so a row number is also the
 * index into that vector. Selecting a row shows its reason and text, while changing a check box
 * recounts the boxes and sets the state of the accept button.
 */
#include "unread_nanus_dlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CUnreadNanusDlg::CUnreadNanusDlg(std::vector<orvane::UnreadNanu> unread, QWidget* parent)
    : QDialog(parent),
      m_unread(std::move(unread)),
      m_list(new QListWidget),
      m_reason(new QLabel),
      m_text(new QPlainTextEdit),
      m_passOver(new QPushButton(QStringLiteral("&Pass Over the Checked and Update"))) {
    setWindowTitle(QStringLiteral("NANUs That Could Not Be Read"));
    auto* intro = new QLabel(
        QStringLiteral("%1 of the archive's NANUs could not be read or applied, so the ledger "
                       "was not changed. Read each one: if it changes no satellite's availability "
                       "on your flights, or you have entered its window by hand, check it to pass "
                       "it over. The ledger remembers what was passed over, and when.")
            .arg(m_unread.size() == 1 ? QStringLiteral("One")
                                      : QString::number(m_unread.size())));
    intro->setWordWrap(true);
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    for (const orvane::UnreadNanu& u : m_unread) {
        auto* item = new QListWidgetItem(QStringLiteral("NANU %1").arg(QString::fromStdString(u.number)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state, so the state is set even
        // though it is unchecked.
        item->setCheckState(Qt::Unchecked);
        item->setToolTip(QString::fromStdString(u.reason));
        m_list->addItem(item);
    }
    m_list->setMaximumWidth(180);
    auto* buttons = new QDialogButtonBox;
    // The roles decide which signal of the button box a press gives: accepted for this button,
    // rejected for the other.
    buttons->addButton(m_passOver, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Keep the Ledger"), QDialogButtonBox::RejectRole);
    m_passOver->setToolTip(QStringLiteral("Every NANU listed must be checked"));

    auto* right = new QVBoxLayout;
    right->addWidget(m_reason);
    right->addWidget(m_text, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_list);
    middle->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    resize(820, 520);

    // Connected after the list is filled, so that adding items calls neither slot. The first row
    // is then selected to fill the right side, and the button gets its first state by a direct
    // call.
    connect(m_list, &QListWidget::currentRowChanged, this, &CUnreadNanusDlg::ShowCurrent);
    connect(m_list, &QListWidget::itemChanged, this, &CUnreadNanusDlg::UpdateButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_list->setCurrentRow(0);
    UpdateButton();
}

// Reads the boxes as they are now, so UpdateButton can use it while the dialog is open. The
// numbers come in list order.
std::vector<std::string> CUnreadNanusDlg::PassedOver() const {
    std::vector<std::string> numbers;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            numbers.push_back(m_unread[size_t(i)].number);
    }
    return numbers;
}

void CUnreadNanusDlg::ShowCurrent() {
    // The row is -1 when nothing is selected, as with an empty list; the text is then left as it
    // was.
    const int row = m_list->currentRow();
    if (row < 0 || size_t(row) >= m_unread.size())
        return;
    const orvane::UnreadNanu& u = m_unread[size_t(row)];
    // The label shows rich text, so a "<" in the address or the reason must be escaped or it would
    // be read as a tag. Passing the three strings in one arg() call keeps a "%2" inside one of
    // them from being replaced.
    m_reason->setText(QStringLiteral("<b>NANU %1</b> (%2)<br>%3")
                          .arg(QString::fromStdString(u.number),
                               QString::fromStdString(u.url).toHtmlEscaped(),
                               QString::fromStdString(u.reason).toHtmlEscaped()));
    // The length is passed along, so the text need not end at a zero byte.
    m_text->setPlainText(QString::fromUtf8(u.text.data(), qsizetype(u.text.size())));
}

void CUnreadNanusDlg::UpdateButton() {
    // With three NANUs listed and two checked, 2 differs from 3 and the button stays disabled.
    m_passOver->setEnabled(PassedOver().size() == m_unread.size());
}
