#include "MacroInsertionMenuView.h"

#include <QMenu>

namespace Quillet {

QMenu* MacroInsertionMenuView::build(std::function<void(MacroType)> insert, QWidget* parent)
{
    auto* menu = new QMenu(QMenu::tr("Insert Macro"), parent);
    menu->setIcon(QIcon::fromTheme(QStringLiteral("insert-text")));
    menu->setToolTipsVisible(true);
    for (const MacroType type : EnumCases<MacroType>::all) {
        QAction* action = menu->addAction(title(type), menu, [insert, type] { insert(type); });
        action->setShortcut(keyboardShortcut(type));
        // The menu is shut while one types; its keys act wherever the focus is in the window,
        // the text view above all.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(helpText(type));
    }
    return menu;
}

} // namespace Quillet
