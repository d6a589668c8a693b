#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace Quillet {

class NavigationModel;
class SettingsController;
class SheetsModel;

// The list's "Options" menu, rebuilt each time it opens from what is selected then.
class MoreSnippetOptionsMenuView {
public:
    struct Services {
        NavigationModel& navigation;
        SheetsModel& sheets;
        SettingsController& settings;
        // Opens the program's settings window; without it "More settings…" is left out.
        std::function<void()> openSettingsWindow;
    };
    static QMenu* build(Services services, QWidget* parent);
    static void populate(QMenu& menu, const Services& services);
};

} // namespace Quillet
