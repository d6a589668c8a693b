#pragma once

class QPainter;
class QPalette;
class QRect;

namespace Platform::Accessibility {

// The keyboard focus of an item view's current row (or of an empty view), drawn whatever the
// style does: some styles show it only after a Tab, so a click or a deletion left it unseen.
// `onSelection`: the row is drawn in the highlight colour, so the frame takes the text's.
void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette, bool onSelection);

} // namespace Platform::Accessibility
