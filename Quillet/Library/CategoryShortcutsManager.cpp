/*
 * Hands out the installed shortcut manager or a do-nothing one, so callers need no null check;
 * install() keeps a plain pointer, so the manager must stay alive while installed.
 */
#include "CategoryShortcutsManager.h"

namespace Quillet {

namespace {

class NoShortcuts final : public CategoryShortcutsManager {
public:
    void registerShortcut(JtCategory*) override {}
    void unregisterShortcut(JtCategory*) override {}
};

CategoryShortcutsManager* installed = nullptr;

} // namespace

CategoryShortcutsManager& CategoryShortcutsManager::shared()
{
    static NoShortcuts none;
    return installed ? *installed : none;
}

void CategoryShortcutsManager::install(CategoryShortcutsManager* manager) { installed = manager; }

} // namespace Quillet
