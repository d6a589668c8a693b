/*
 * Builds a submenu whose items file snippets through one move model, and refills it on each
 * opening. The aboutToShow connection holds the model in a shared_ptr, which keeps it alive as
 * long as the menu, so the items can capture a plain reference to it.
 */
#include "MoveSnippetToFolderMenuView.h"

#include "Platform/Symbols/Symbols.h"
#include "Quillet/Library/JtCategory.h"

#include <QMenu>
#include <memory>

namespace Quillet {

namespace {
QIcon entryIcon(CategoryType type, const char* fallback)
{
    const QIcon icon = Platform::Symbols::icon(systemImage(type));
    return icon.isNull() ? QIcon::fromTheme(QString::fromLatin1(fallback)) : icon;
}
} // namespace

QMenu* MoveSnippetToFolderMenuView::build(MoveSnippetToFolderMenuModel model, QWidget* parent)
{
    auto* menu = new QMenu(QMenu::tr("Move to"), parent);
    menu->setIcon(QIcon::fromTheme(QStringLiteral("folder")));
    auto shared = std::make_shared<MoveSnippetToFolderMenuModel>(std::move(model));
    // Filled once here as well, so the menu already has entries before its first opening.
    populate(*menu, *shared);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, shared] { populate(*menu, *shared); });
    return menu;
}

void MoveSnippetToFolderMenuView::populate(QMenu& menu, MoveSnippetToFolderMenuModel& model)
{
    menu.clear();
    menu.addSection(QMenu::tr("Folder"));
    menu.addAction(entryIcon(CategoryType::AllSnippets, "view-list-icons"), allSnippetsTitle(), &menu,
                   [&model] { model.moveToAllSnippets(); });
    for (JtCategory* folder : model.allFolders()) {
        // The folder object can be destroyed between filling and clicking; the pointer is then
        // null and the click does nothing.
        QPointer<JtCategory> target(folder);
        menu.addAction(entryIcon(folder->type(), "folder"), folder->title(), &menu, [&model, target] {
            if (target)
                model.moveTo(target);
        });
    }
}

} // namespace Quillet
