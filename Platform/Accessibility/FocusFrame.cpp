/*
 * Draws a rounded outline inside a rectangle and leaves the painter's state as it was.
 */
#include "FocusFrame.h"

#include <QPainter>
#include <QPalette>
#include <QRect>

namespace Platform::Accessibility {

void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette, bool onSelection)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 2.0;
    painter.setPen(QPen(palette.color(onSelection ? QPalette::HighlightedText : QPalette::Highlight), width));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path: inset by 2, it covers pixels 1 to 3.
    painter.drawRoundedRect(QRectF(rect).adjusted(width, width, -width, -width), 4, 4);
    painter.restore();
}

} // namespace Platform::Accessibility
