/*
 * Assembles the menu of a snippet row and wires its items to one SnippetContextMenuModel. The item
 * lambdas share ownership of that model, so it goes away with the menu, while the services it
 * refers to must outlive both. What depends on the clicked snippet's state is set by a refresh
 * step that runs once while building and again on each opening.
 */
#include "SnippetContextMenu.h"

#include "MoveSnippetToFolderMenuView.h"
#include "Platform/Symbols/Symbols.h"
#include "SnippetShareMenu.h"

#include <QMenu>
#include <memory>

namespace Quillet {

QMenu* SnippetContextMenu::build(SnippetActionServices& services, JtSnippet* clicked,
                                 SnippetContextMenuModel::Hooks hooks, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setAccessibleName(QMenu::tr("Snippet"));
    auto model = std::make_shared<SnippetContextMenuModel>(services, clicked, std::move(hooks));

    QMenu* share =
        SnippetShareMenu::build({[model] { model->copyAsFile(); }, [model] { model->exportSnippets(); },
                                 [model] { model->sendByEmail(); }},
                                menu);
    menu->addMenu(share);
    menu->addAction(QIcon::fromTheme(QStringLiteral("folder-new")), QMenu::tr("New folder from selection"),
                    menu, [model] { model->newFolderFromSelection(); });
    // moveMenu() hands over the clicked selection as it is at this moment, whereas the
    // neighbouring items look it up when they are triggered.
    menu->addMenu(MoveSnippetToFolderMenuView::build(model->moveMenu(), menu));
    QAction* duplicate = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                                         QMenu::tr("Duplicate"), menu, [model] { model->duplicate(); });
    duplicate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Some platforms hide shortcuts in context menus; this shows Ctrl+D there too.
    duplicate->setShortcutVisibleInContextMenu(true);
    QAction* abbreviation =
        menu->addAction(QIcon::fromTheme(QStringLiteral("insert-text")), QMenu::tr("Change Abbreviation"),
                        menu, [model] { model->changeAbbreviation(); });

    QMenu* types =
        menu->addMenu(QIcon::fromTheme(QStringLiteral("text-x-generic")), QMenu::tr("Change Type"));
    // Each item captures its own copy of the type, since the loop variable is gone by the time the
    // item is chosen.
    for (const SnippetType type : SnippetContextMenuModel::types())
        types->addAction(Platform::Symbols::icon(symbolName(type)), title(type), types,
                         [model, type] { model->changeType(type); });

    menu->addAction(QIcon::fromTheme(QStringLiteral("document-properties")), QMenu::tr("Settings"), menu,
                    [model] { model->openSettings(); });
    menu->addSeparator();
    // Made without a text: refresh below supplies the title and the icon, which depend on whether
    // the clicked snippet is in the trash.
    QAction* trash = menu->addAction(QIcon::fromTheme(QStringLiteral("user-trash")), QString(), menu,
                                     [model] { model->trashOrDelete(); });

    // The items follow the row as it is when the menu opens.
    const auto refresh = [model, abbreviation, trash] {
        abbreviation->setEnabled(model->changeAbbreviationEnabled());
        trash->setText(model->trashItemTitle());
        trash->setIcon(QIcon::fromTheme(model->clickedIsTrashed() ? QStringLiteral("edit-delete")
                                                                  : QStringLiteral("user-trash")));
    };
    refresh();
    QObject::connect(menu, &QMenu::aboutToShow, menu, refresh);
    return menu;
}

} // namespace Quillet
