/*
 * Carries out the launch steps by handing them to the library, settings, expansion and navigation
 * services, or to a hook. The order of the steps is not decided here; the methods only answer the
 * calls of the LaunchSteps interface. Optional services and hooks are tested before use, while
 * settings and persistence are references and must exist. Two steps hold logic of their own, the
 * expiry of debug mode and the registration of folder shortcuts, and do it in static overloads
 * that take what they work on as arguments.
 */
#include "ProgramLaunchSteps.h"

#include "DataRepairs.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Expansion/AccessibilityManager.h"
#include "Quillet/Expansion/ExpansionEngine.h"
#include "Quillet/Library/AppSetup.h"
#include "Quillet/Library/CategoryShortcutsManager.h"
#include "Quillet/Library/DebugLog.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QSysInfo>
#include <QVersionNumber>
#include <cmath>

namespace Quillet {

// The services stay references and plain pointers after the move, so they must outlive this
// object; the hooks are owned here.
ProgramLaunchSteps::ProgramLaunchSteps(Services services, LaunchHooks hooks)
    : m_services(std::move(services)), m_hooks(std::move(hooks))
{
}

void ProgramLaunchSteps::setUpLibrary()
{
    if (m_services.appSetup)
        m_services.appSetup->setup();
}

void ProgramLaunchSteps::setUpStatusMenu()
{
    if (m_hooks.setUpStatusMenu)
        m_hooks.setUpStatusMenu();
}

void ProgramLaunchSteps::expireDebugMode()
{
    expireDebugMode(m_services.settings);
}

void ProgramLaunchSteps::expireDebugMode(SettingsController& settings)
{
    if (!settings.debugModeEnabled())
        return;
    // Seconds from now to the switch-on date, so a past date gives a negative number: switched on
    // 25 hours ago yields -90000. The absolute value below turns that into 90000, which is over
    // 86400 and expires; exactly 86400 does not.
    const double passedTime = double(Platform::Dispatch::now().msecsTo(settings.debugEnabledDate())) / 1000.0;
    if (std::abs(passedTime) <= 86400.0)
        return;
    // Logged before the switch below, while debug mode is still on.
    debugLog(settings, QStringLiteral("Automatically deactivating Debug mode after 24 hours. passedTime: ") +
                           QString::number(passedTime, 'g', 17));
    settings.setDebugModeEnabled(false);
}

void ProgramLaunchSteps::logSystemVersion()
{
    // A product version that does not start with a number parses to null, and the kernel version
    // takes its place. Only two numeric parts are logged, so "22.04" appears as 22.4 and "12" as
    // 12.0.
    QVersionNumber version = QVersionNumber::fromString(QSysInfo::productVersion());
    if (version.isNull())
        version = QVersionNumber::fromString(QSysInfo::kernelVersion());
    Platform::Log::write(
        Platform::Log::format(u"Running %d.%d", {version.majorVersion(), version.minorVersion()}));
}

void ProgramLaunchSteps::startCrashReporting()
{
    if (m_hooks.startCrashReporting)
        m_hooks.startCrashReporting();
}

void ProgramLaunchSteps::createKeyboardMonitor()
{
    if (m_services.expansion)
        m_services.expansion->createKeyboardMonitor();
}

void ProgramLaunchSteps::registerCategoryShortcuts()
{
    registerCategoryShortcuts(m_services.persistence.managedObjectContext(),
                              CategoryShortcutsManager::shared());
}

void ProgramLaunchSteps::registerCategoryShortcuts(Platform::ManagedObjectContext* context,
                                                   CategoryShortcutsManager& manager)
{
    if (!context)
        return;
    const auto found = context->fetch(Platform::FetchRequest(
        QStringLiteral("Category"), Platform::Predicate::format(u"shortcutKeyCode != nil")));
    if (!found) {
        Platform::Log::write(QStringLiteral("ERROR: #5w6jwPPP2; Couldn't fetch Category. ") + found.error());
        return;
    }
    // Sorting comes before any registration. If folders A, B and C are fetched in that order and A
    // and C share keys, the winners are A and B and the only loser is C.
    QList<std::pair<KeyboardShortcut, JtCategory*>> winners;
    QList<JtCategory*> losers;
    for (Platform::ManagedObject* object : *found) {
        auto* category = qobject_cast<JtCategory*>(object);
        if (!category)
            continue;
        // A reference into the folder's own cache: the value built below stays with the folder. A
        // folder lacking the key code or the flags is skipped and keeps an empty cache.
        std::optional<KeyboardShortcut>& shortcut = category->cachedShortcutValue();
        if (!shortcut) {
            const std::optional<qint64> keyCode = category->shortcutKeyCode();
            const std::optional<quint64> flags = category->shortcutModifierFlags();
            if (!keyCode || !flags)
                continue;
            shortcut = KeyboardShortcut{*keyCode, *flags};
        }
        // A linear search by equal shortcut. "First" means first in the fetch result, and the
        // request names no sort order.
        const auto clash = std::find_if(winners.begin(), winners.end(),
                                        [&](const auto& entry) { return entry.first == *shortcut; });
        if (clash == winners.end()) {
            winners.append({*shortcut, category});
            continue;
        }
        Platform::Log::write(QStringLiteral("WARNING: #sc2fold - The folders ") + clash->second->title() +
                             QStringLiteral(" and ") + category->title() +
                             QStringLiteral(" have the same keyboard shortcut; it stays with the first."));
        losers.append(category);
    }
    // The later folders let go first, so that the keys end with the first folder.
    for (JtCategory* category : losers)
        manager.unregisterShortcut(category);
    for (const auto& [shortcut, category] : winners) {
        // Letting go before registering means a repeated run replaces an earlier registration of
        // the folder.
        manager.unregisterShortcut(category);
        manager.registerShortcut(category);
    }
}

bool ProgramLaunchSteps::hasSnippets()
{
    return m_services.persistence.hasSnippets();
}

void ProgramLaunchSteps::runDataMigrations()
{
    if (m_services.repairs)
        m_services.repairs->runDataMigrations();
}

bool ProgramLaunchSteps::welcomeViewHasBeenShown()
{
    return m_services.settings.welcomeViewHasBeenShown();
}

void ProgramLaunchSteps::openWelcomeWindow()
{
    if (m_services.navigation)
        m_services.navigation->setOpenWelcomeWindow(true);
}

void ProgramLaunchSteps::purgeTrash()
{
    if (m_services.repairs)
        m_services.repairs->purgeTrash();
}

void ProgramLaunchSteps::checkAccessibility()
{
    // The result is dropped on purpose: launch goes on whatever the check answers.
    if (m_services.expansion)
        (void)m_services.expansion->accessibility().checkAccessibility(false);
}

} // namespace Quillet
