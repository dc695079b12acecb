#include "picture_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QWidget>

bool SavePicturePng(QWidget* parent, const QImage& picture, const QString& path) {
    // Written aside and renamed, so a failed save never leaves half a picture in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        QMessageBox::critical(parent, QStringLiteral("Save as PNG"),
                              QStringLiteral("The picture could not be saved in %1:\n%2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    return true;
}

void AddPictureMenu(QWidget* widget, std::function<QImage()> picture) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        widget, &QWidget::customContextMenuRequested, widget, [widget, picture](const QPoint& at) {
            QMenu menu;
            menu.addAction(QStringLiteral("&Copy"), widget,
                           [picture] { QApplication::clipboard()->setImage(picture()); });
            menu.addAction(QStringLiteral("&Save as PNG..."), widget, [widget, picture] {
                QSettings settings;
                QString path = QFileDialog::getSaveFileName(
                    widget, QStringLiteral("Save as PNG"),
                    settings.value(QStringLiteral("files/lastFolder")).toString(),
                    QStringLiteral("PNG (*.png)"));
                if (path.isEmpty())
                    return;
                if (QFileInfo(path).suffix().isEmpty())
                    path += QStringLiteral(".png");
                settings.setValue(QStringLiteral("files/lastFolder"),
                                  QFileInfo(path).absolutePath());
                SavePicturePng(widget, picture(), path);
            });
            menu.exec(widget->mapToGlobal(at));
        });
}
