/*
 * Builds the options menu and refills it from the current selection each time it is about to show.
 * Every refill discards the old actions and makes new ones, so pointers to them must not be kept
 * across openings.
 */
#include "MoreSnippetOptionsMenuView.h"

#include "MoreSnippetOptionsMenuModel.h"
#include "ViewOptionsMenuContentView.h"

#include <QActionGroup>
#include <QMenu>

namespace Quillet {

QMenu* MoreSnippetOptionsMenuView::build(Services services, QWidget* parent)
{
    auto* menu = new QMenu(QMenu::tr("Options"), parent);
    menu->setIcon(
        QIcon::fromTheme(QStringLiteral("view-more"), QIcon::fromTheme(QStringLiteral("preferences-other"))));
    // Filled once right away, so the menu has its items before it is first opened.
    populate(*menu, services);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, services] { populate(*menu, services); });
    return menu;
}

void MoreSnippetOptionsMenuView::populate(QMenu& menu, const Services& services)
{
    // The view options' group holds their binding to the preferences; it goes with the old items.
    delete menu.findChild<QActionGroup*>(ViewOptionsMenuContentView::groupName, Qt::FindDirectChildrenOnly);
    menu.clear();
    MoreSnippetOptionsMenuModel model(services.navigation, services.sheets);
    // The lambda keeps its own copy of the model, which holds references: the navigation and
    // sheets models must outlive the menu's actions. The selection is read again on triggering.
    QAction* snippet = menu.addAction(QMenu::tr("Snippet Settings…"), &menu,
                                      [model]() mutable { model.openSnippetSettings(); });
    snippet->setEnabled(model.snippetSettingsEnabled());
    if (model.folderSettingsPresent())
        menu.addAction(QIcon::fromTheme(QStringLiteral("document-properties")), QMenu::tr("Folder settings…"),
                       &menu, [model]() mutable { model.openFolderSettings(); });
    ViewOptionsMenuContentView::addTo(menu, services.settings);
    // Without a callback the separator is left out along with the item.
    if (services.openSettingsWindow) {
        menu.addSeparator();
        menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), QMenu::tr("More settings…"),
                       &menu, services.openSettingsWindow);
    }
}

} // namespace Quillet
