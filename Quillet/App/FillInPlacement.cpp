#include "FillInPlacement.h"

#include <algorithm>

namespace Quillet {

QPoint nextToCursorTopLeft(QPoint pointer, QSize window, QRect screen)
{
    int left = pointer.x() - window.width();
    // Measured upwards from the screen's bottom edge, as the rule is stated.
    const int pointerHeight = screen.bottom() + 1 - pointer.y();
    const int topHeight = pointerHeight < window.height() ? window.height() : pointerHeight + window.height();
    int top = screen.bottom() + 1 - topHeight;
    left = std::clamp(left, screen.left(), std::max(screen.left(), screen.right() + 1 - window.width()));
    top = std::clamp(top, screen.top(), std::max(screen.top(), screen.bottom() + 1 - window.height()));
    return {left, top};
}

} // namespace Quillet
