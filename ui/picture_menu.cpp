/*
 * Gives a widget a context menu that copies or saves a picture, which a callback makes afresh when
 * an entry is chosen, not when the menu is attached.
 */
#include "picture_menu.h"

#include "file_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QWidget>

bool SavePicturePng(QWidget* parent, const QImage& picture, const QString& path) {
    // Written aside and renamed, so a failed save never leaves half a picture in place.
    QSaveFile file(path);
    // The order matters: the file is renamed into place by commit alone, and a failure in an
    // earlier step skips it, so a file already at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        QMessageBox::critical(parent, QStringLiteral("Save as PNG"),
                              QStringLiteral("The picture could not be saved in %1:\n%2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    return true;
}

// The callback is copied into the connection, which lasts as long as widget, so whatever it
// captures must live that long too.
void AddPictureMenu(QWidget* widget, std::function<QImage()> picture) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        widget, &QWidget::customContextMenuRequested, widget, [widget, picture](const QPoint& at) {
            QMenu menu;
            menu.addAction(QStringLiteral("&Copy"), widget,
                           [picture] { QApplication::clipboard()->setImage(picture()); });
            menu.addAction(QStringLiteral("&Save as PNG..."), widget, [widget, picture] {
                const QString path =
                    AskSaveFileName(widget, QStringLiteral("Save as PNG"),
                                    QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
                if (!path.isEmpty())
                    SavePicturePng(widget, picture(), path);
            });
            // The signal gives the position in widget coordinates, while exec needs it on the
            // screen.
            menu.exec(widget->mapToGlobal(at));
        });
}
