/*
 * Fills a menu with checkable items and keeps them in step with the settings. Each item gets two
 * lambdas: one writes the preference when the user triggers it, the other reads the preference
 * back into the item. All the readers run once at the end and again on every preference change, so
 * a choice made in one menu shows up in the others.
 */
#include "ViewOptionsMenuContentView.h"

#include "Quillet/Preferences/SettingsController.h"
#include "ViewOptionsMenuModel.h"

#include <QActionGroup>
#include <QMenu>

namespace Quillet {

void ViewOptionsMenuContentView::addTo(QMenu& menu, SettingsController& settings)
{
    // The lambdas below copy this model. It holds only a reference to `settings`, which therefore
    // has to outlive the items.
    ViewOptionsMenuModel model(settings);
    menu.setToolTipsVisible(true);
    QList<std::function<void()>> refreshers;

    menu.addSection(ViewOptionsMenuModel::sortPickerTitle());
    auto* group = new QActionGroup(&menu);
    group->setExclusive(true);
    group->setObjectName(QString::fromLatin1(groupName));
    for (const SnippetSortOption option : ViewOptionsMenuModel::sortOptions()) {
        QAction* action = menu.addAction(title(option));
        action->setCheckable(true);
        group->addAction(action);
        // `triggered` comes from the user's choice and not from setChecked, so a refresh does not
        // write back to the settings.
        QObject::connect(action, &QAction::triggered, action,
                         [model, option]() mutable { model.setSortOption(option); });
        refreshers.append([model, action, option] { action->setChecked(model.sortOption() == option); });
    }
    const QList<ViewOptionsMenuModel::Toggle> toggles = ViewOptionsMenuModel::toggles();
    for (qsizetype i = 0; i < toggles.size(); ++i) {
        if (i == 1)
            menu.addSeparator();
        const ViewOptionsMenuModel::Toggle toggle = toggles[i];
        QAction* action = menu.addAction(ViewOptionsMenuModel::title(toggle));
        action->setCheckable(true);
        action->setToolTip(ViewOptionsMenuModel::toolTip(toggle));
        QObject::connect(action, &QAction::triggered, action,
                         [model, toggle](bool checked) mutable { model.setChecked(toggle, checked); });
        // The enabled state can hang on another preference than the item's own, so it is read
        // again along with the check mark.
        refreshers.append([model, action, toggle] {
            action->setChecked(model.isChecked(toggle));
            action->setEnabled(model.isEnabled(toggle));
        });
    }
    const auto refresh = [refreshers] {
        for (const auto& refresher : refreshers)
            refresher();
    };
    refresh();
    // The group is the context, so deleting it ends the updates. The refreshers hold plain
    // pointers to the actions: delete the group before clearing the menu for a refill.
    QObject::connect(&settings, &SettingsController::preferenceChanged, group, refresh);
}

} // namespace Quillet
