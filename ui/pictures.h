#pragma once
// Every picture of the application, drawn in code so that it scales and needs no image files.

#include <QIcon>
#include <QPixmap>

namespace pictures {

constexpr int kProgressFrameCount = 16;
constexpr int kProgressFrameSize = 63;

/// Progress frame in slot order: slot 0 an all-grey disc, slots 1..8 one more red eighth each
/// while the crossed blades turn by 45 degrees, slot 8 all red, slots 9..15 back to grey.
QPixmap ProgressFrame(int slot, int size = kProgressFrameSize);

/// A green flag over the word GO (function available).
QPixmap GoFlag(int size = 45);
/// A red stop sign (function not available).
QPixmap StopSign(int size = 45);

QIcon ApplicationIcon();
QIcon AboutIcon();
QIcon ResultsIcon();

}  // namespace pictures
