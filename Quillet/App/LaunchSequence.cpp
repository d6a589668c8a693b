/*
 * Runs the start-up steps in a fixed order, two of them delayed by timers.
 */
#include "LaunchSequence.h"

#include "Platform/Dispatch.h"

namespace Quillet {

LaunchSequence::LaunchSequence(LaunchSteps& steps, QObject* parent) : QObject(parent), m_steps(steps) {}

void LaunchSequence::didFinishLaunching()
{
    if (m_ran)
        return;
    // Set before the first step, so a call that arrives while a step is running returns at once.
    m_ran = true;
    m_steps.setUpLibrary();
    m_steps.setUpStatusMenu();
    m_steps.expireDebugMode();
    m_steps.logSystemVersion();
    m_steps.startCrashReporting();
    m_steps.createKeyboardMonitor();
    m_steps.registerCategoryShortcuts();
    // Asked now, not when the timer fires: snippets added meanwhile start no repair.
    if (m_steps.hasSnippets())
        Platform::Dispatch::mainAfter(0.25, this, [this] { m_steps.runDataMigrations(); });
    if (!m_steps.welcomeViewHasBeenShown())
        m_steps.openWelcomeWindow();
    Platform::Dispatch::mainAfter(10.0, this, [this] { m_steps.purgeTrash(); });
    m_steps.checkAccessibility();
}

} // namespace Quillet
