#pragma once
// Copy and Save as PNG for a view, from its context menu.

#include <QImage>
#include <functional>

class QWidget;

/// Gives widget a context menu with Copy and Save as PNG... of the picture it makes.
void AddPictureMenu(QWidget* widget, std::function<QImage()> picture);

/// Writes the picture as PNG; false with the reason shown when it cannot be written.
bool SavePicturePng(QWidget* parent, const QImage& picture, const QString& path);
