#pragma once

#include "LaunchSequence.h"

#include <functional>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class AppSetup;
class CategoryShortcutsManager;
class DataRepairs;
class ExpansionEngine;
class NavigationModel;
class PersistenceController;
class SettingsController;

// The hooks that later subsystems fill: the status menu and crash reporting. An empty hook is
// skipped.
struct LaunchHooks {
    std::function<void()> setUpStatusMenu;
    std::function<void()> startCrashReporting;
};

// The launch steps of the program over its real services. Null services are skipped.
class ProgramLaunchSteps final : public LaunchSteps {
public:
    struct Services {
        SettingsController& settings;
        PersistenceController& persistence;
        AppSetup* appSetup = nullptr;
        ExpansionEngine* expansion = nullptr;
        DataRepairs* repairs = nullptr;
        NavigationModel* navigation = nullptr;
    };
    ProgramLaunchSteps(Services services, LaunchHooks hooks);

    void setUpLibrary() override;
    void setUpStatusMenu() override;
    void expireDebugMode() override;
    void logSystemVersion() override;
    void startCrashReporting() override;
    void createKeyboardMonitor() override;
    void registerCategoryShortcuts() override;
    bool hasSnippets() override;
    void runDataMigrations() override;
    bool welcomeViewHasBeenShown() override;
    void openWelcomeWindow() override;
    void purgeTrash() override;
    void checkAccessibility() override;

    // Debug mode switches itself off once more than 24 hours lie between now and the moment it
    // was switched on, either way: a date in the future (a clock set back) expires too.
    static void expireDebugMode(SettingsController& settings);
    // One shortcut per folder that has a key code and modifier flags. When two folders carry
    // the same keys, the first keeps them and the clash is logged.
    static void registerCategoryShortcuts(Platform::ManagedObjectContext* context,
                                          CategoryShortcutsManager& manager);

private:
    Services m_services;
    LaunchHooks m_hooks;
};

} // namespace Quillet
