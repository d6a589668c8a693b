#pragma once

#include "MacroInsertionMenuModel.h"
#include "Quillet/Macros/MacroType.h"

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace Quillet {

// The "Insert Macro" menu: one entry per kind of macro, with its Ctrl+digit shortcut, which
// inserts the kind's template; the kinds already used in the library open a submenu of
// those macros, built each time the menu opens.
class MacroInsertionMenuView {
public:
    // A macro string, or none for the type's template.
    using Insert = std::function<void(MacroType, const std::optional<QString>&)>;
    using Entries = std::function<MacroInsertionMenuModel::Entry(MacroType)>;

    // Without `entries` every type is a plain item.
    static QMenu* build(Insert insert, Entries entries, QWidget* parent);
};

} // namespace Quillet
