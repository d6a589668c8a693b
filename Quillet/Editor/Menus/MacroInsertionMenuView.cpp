#include "MacroInsertionMenuView.h"

#include "Platform/Symbols/Symbols.h"

#include <QMenu>

namespace Quillet {

namespace {


// Titles from the library are shown as they are, never read as mnemonics.
QString verbatim(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void fillSubmenu(QMenu& submenu, const MacroInsertionMenuModel::Entry& entry, const MacroInsertionMenuView::Insert& insert)
{
    const MacroType type = entry.type;
    QAction* fresh = submenu.addAction(Platform::Symbols::icon(symbolName(type)),
                                       QMenu::tr("New %1").arg(title(type)), &submenu,
                                       [insert, type] { insert(type, std::nullopt); });
    fresh->setToolTip(helpText(type));
    submenu.addSeparator();
    for (const MacroInsertionMenuModel::Item& item : entry.items) {
        const QString macroString = item.macroString;
        QAction* action = submenu.addAction(verbatim(item.title), &submenu,
                                            [insert, type, macroString] { insert(type, macroString); });
        if (!item.toolTip.isEmpty())
            action->setToolTip(item.toolTip);
    }
}

} // namespace

QMenu* MacroInsertionMenuView::build(Insert insert, Entries entries, QWidget* parent)
{
    auto* menu = new QMenu(QMenu::tr("Insert Macro"), parent);
    menu->setIcon(Platform::Symbols::icon(QStringLiteral("wand.and.rays")));
    menu->setToolTipsVisible(true);
    menu->addSection(QMenu::tr("Macros"));
    QList<QAction*> typeActions;
    for (const MacroType type : EnumCases<MacroType>::all) {
        QAction* action = menu->addAction(Platform::Symbols::icon(symbolName(type)), title(type), menu,
                                          [insert, type] { insert(type, std::nullopt); });
        action->setShortcut(keyboardShortcut(type));
        // The menu is shut while one types; its keys act wherever the focus is in the window,
        // the text view above all.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(helpText(type));
        action->setData(int(type));
        typeActions.append(action);
    }
    if (!entries)
        return menu;
    // The library is read only when the menu opens, never while the window is merely drawn.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, typeActions, insert, entries] {
        for (QAction* action : typeActions) {
            const auto type = MacroType(action->data().toInt());
            const MacroInsertionMenuModel::Entry entry = entries(type);
            QMenu* previous = action->menu();
            if (entry.submenu) {
                auto* submenu = new QMenu(title(type), menu);
                submenu->setToolTipsVisible(true);
                fillSubmenu(*submenu, entry, insert);
                action->setMenu(submenu);
            } else {
                action->setMenu(nullptr);
            }
            if (previous)
                previous->deleteLater();
        }
    });
    return menu;
}

} // namespace Quillet
