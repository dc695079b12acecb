/*
 * Builds a fixed-size About box whose default OK button closes it as accepted; the layout set on
 * the dialog makes every widget its child, so none needs deleting by hand.
 */
#include "about_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "pictures.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Orvane"));
    auto* icon = new QLabel;
    icon->setPixmap(pictures::ApplicationIcon().pixmap(32, 32));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    // Spans two rows so that both text lines fit beside the icon.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(QStringLiteral("Orvane Version 2.0")), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Release 2026")), 1, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
