#pragma once

class QWidget;

namespace Quillet {

// Ctrl+W (and the desktop's other Close keys) and Escape close `window`, as other windows of
// the desktop do. Escape closes only when it reaches the window: a field or popup that uses it
// (the find bar, a row's inline field, an open list) keeps it.
void installCloseKeys(QWidget& window);

} // namespace Quillet
