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
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setToolTip(helpText(type));
    }
    return menu;
}

} // namespace Quillet
