/*
 * Computes the window's corner from plain geometry in two steps: a wished position by preference,
 * then a clamp into the given screen area.
 */
#include "FillInWindowPlacement.h"

#include <algorithm>

namespace Quillet {

QPoint fillInWindowPosition(PreviewWindowPosition position, QPoint pointer, const QRect& screen, QSize window)
{
    QPoint topLeft;
    if (position == PreviewWindowPosition::centerOfScreen) {
        topLeft = QPoint(screen.x() + (screen.width() - window.width()) / 2,
                         screen.y() + (screen.height() - window.height()) / 2);
    } else {
        // One past the last row, unlike QRect::bottom(), so heights can be subtracted directly.
        const int screenBottom = screen.y() + screen.height();
        topLeft.setX(pointer.x() - window.width());
        // With a bottom of 800 and a window 300 high, a pointer at 600 has 200 below it, so the
        // top is 500; a pointer at 400 gives a top of 100.
        topLeft.setY(screenBottom - pointer.y() < window.height() ? screenBottom - window.height()
                                                                  : pointer.y() - window.height());
    }
    // A window larger than the screen keeps its top-left corner on it.
    topLeft.setX(std::max(screen.x(), std::min(topLeft.x(), screen.x() + screen.width() - window.width())));
    topLeft.setY(std::max(screen.y(), std::min(topLeft.y(), screen.y() + screen.height() - window.height())));
    return topLeft;
}

} // namespace Quillet
