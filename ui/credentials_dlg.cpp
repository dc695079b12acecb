/*
 * Asks for a login on behalf of the named server and keeps what was typed in its two line edits.
 * The accessors read those fields directly, so the caller must take the values while the dialog
 * exists, and only when it was accepted, since Cancel does not clear them.
 */
#include "credentials_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CCredentialsDlg::CCredentialsDlg(const QString& server, QWidget* parent)
    : QDialog(parent), m_user(new QLineEdit), m_password(new QLineEdit) {
    setWindowTitle(tr("Almanac Server Login"));
    // Masks only the display; password() still returns the typed text.
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(tr("User name:"), m_user);
    form->addRow(tr("Password:"), m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("%1 asks for a user name and password.").arg(server)));
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString CCredentialsDlg::user() const {
    return m_user->text();
}

QString CCredentialsDlg::password() const {
    return m_password->text();
}
