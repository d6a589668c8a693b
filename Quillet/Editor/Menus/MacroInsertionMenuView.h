#pragma once

#include "Quillet/Macros/MacroType.h"

#include <functional>

class QMenu;
class QWidget;

namespace Quillet {

// The "Insert Macro" menu: one item per kind of macro, with its Ctrl+digit shortcut.
class MacroInsertionMenuView {
public:
    static QMenu* build(std::function<void(MacroType)> insert, QWidget* parent);
};

} // namespace Quillet
