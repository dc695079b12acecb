#pragma once
// Asks for a user name and password for the almanac server or a proxy.

#include <QDialog>

class QLineEdit;

class CCredentialsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCredentialsDlg(const QString& server, QWidget* parent = nullptr);
    QString user() const;
    QString password() const;

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
};
