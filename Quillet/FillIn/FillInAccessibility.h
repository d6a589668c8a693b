#pragma once

#include <QAccessible>

class QWidget;

namespace Quillet {

// Gives a widget the role a screen reader announces it by, where Qt's own guess misleads: a
// plain QWidget is read as a filler (nothing of a window or of the options grouped in it), a
// radio button that is not exclusive as a check box. The name stays the widget's accessible
// name (or a window's title); a button keeps its checked state and its press. Call it before the
// widget has a parent, a child or a name: Qt makes its own interface on the first such change.
void announceAs(QWidget& widget, QAccessible::Role role);

} // namespace Quillet
