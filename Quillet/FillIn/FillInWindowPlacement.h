#pragma once

#include "Quillet/Preferences/PreviewWindowPosition.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace Quillet {

// Where the fill-in window's top-left corner goes, in screen coordinates (y downwards), given
// the pointer, the available area of the pointer's screen and the window's size. Next to the
// cursor the window's bottom-right corner is at the pointer; near the bottom of the screen its
// bottom edge rests on the screen's. Either way the window stays on that screen.
QPoint fillInWindowPosition(PreviewWindowPosition position, QPoint pointer, const QRect& screen,
                            QSize window);

} // namespace Quillet
