/*
 * Builds the share submenu, whose three entries run the caller's callbacks. The menu belongs to
 * `parent` and is also the context of the connections, so whatever the callbacks capture must stay
 * valid as long as the menu does.
 */
#include "SnippetShareMenu.h"

#include <QIcon>
#include <QMenu>

namespace Quillet {

QMenu* SnippetShareMenu::build(Actions actions, QWidget* parent)
{
    auto* menu = new QMenu(QMenu::tr("Share"), parent);
    menu->setIcon(
        QIcon::fromTheme(QStringLiteral("emblem-shared"), QIcon::fromTheme(QStringLiteral("document-send"))));
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QMenu::tr("Copy as File"), menu,
                    actions.copyAsFile);
    menu->addAction(QIcon::fromTheme(QStringLiteral("document-save-as")), QMenu::tr("Export…"), menu,
                    actions.exportSnippets);
    menu->addAction(QIcon::fromTheme(QStringLiteral("mail-send")), QMenu::tr("Send by E-mail…"), menu,
                    actions.sendByEmail);
    return menu;
}

} // namespace Quillet
