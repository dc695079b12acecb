#pragma once
// The file dialogs of the application, all starting in the folder last used.

#include <QString>

class QWidget;

/// A file to read; empty when cancelled. Remembers its folder for the next dialog.
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& filter);

/// A file to write; empty when cancelled. A name without an extension gets defaultSuffix
/// (without the dot) when one is given. Remembers its folder for the next dialog.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& defaultSuffix = QString());
