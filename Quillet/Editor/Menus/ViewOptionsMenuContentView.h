#pragma once

class QMenu;

namespace Quillet {

class SettingsController;

// The view options as menu items: the sort choices inline with a check mark at the current
// one, then the toggles. Placed in the list's options menu and in the View menu; every copy
// follows the preferences as they change.
class ViewOptionsMenuContentView {
public:
    // The items' action group, a child of `menu` by this name, keeps them bound to the
    // preferences until it is deleted.
    static inline const char* groupName = "viewOptions";
    static void addTo(QMenu& menu, SettingsController& settings);
};

} // namespace Quillet
