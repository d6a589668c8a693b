#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace Quillet {

// Where the fill-in window goes "next to the cursor": its bottom-right corner at the pointer,
// raised to rest on the bottom of the screen when the pointer is closer to the bottom than the
// window is high, and always kept inside the pointer's screen (Qt coordinates: y grows
// downwards). Answers the window's top-left corner.
QPoint nextToCursorTopLeft(QPoint pointer, QSize window, QRect pointerScreen);

} // namespace Quillet
