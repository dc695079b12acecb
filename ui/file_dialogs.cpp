/*
 * Wraps Qt's open and save file choosers: both start in the folder stored in QSettings, and a
 * chosen path updates it through Remembered.
 */
#include "file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kLastFolderKey = QStringLiteral("files/lastFolder");

QString LastFolder() {
    return QSettings().value(kLastFolderKey).toString();
}

QString Remembered(const QString& path) {
    // A cancelled dialog gives an empty path, which must not replace the stored folder.
    if (!path.isEmpty())
        QSettings().setValue(kLastFolderKey, QFileInfo(path).absolutePath());
    return path;
}

}  // namespace

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& filter) {
    return Remembered(QFileDialog::getOpenFileName(parent, caption, LastFolder(), filter));
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& defaultSuffix) {
    QString path = QFileDialog::getSaveFileName(parent, caption, LastFolder(), filter);
    // With the suffix csv, plan becomes plan.csv, while plan.v2 stays.
    if (!path.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + defaultSuffix;
    return Remembered(path);
}
