/*
 * Runs the start steps in a fixed order: library setup, debug-mode expiry, the version log line,
 * then the keyboard monitor and the accessibility check. Both pointers may be null, and the steps
 * that need them are then left out.
 */
#include "AppDelegate.h"

#include "ExpansionEngine.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Quillet/Expansion/AccessibilityManager.h"
#include "Quillet/Library/AppSetup.h"
#include "Quillet/Library/DebugLog.h"
#include "Quillet/Library/SettingsController.h"

#include <QSysInfo>
#include <QVersionNumber>

namespace Quillet {

AppDelegate::AppDelegate(SettingsController& settings, ExpansionEngine* expansion, AppSetup* appSetup,
                         QObject* parent)
    : QObject(parent), m_settings(settings), m_expansion(expansion), m_appSetup(appSetup)
{
}

void AppDelegate::didFinishLaunching()
{
    if (m_appSetup)
        m_appSetup->setup();
    expireDebugMode();
    const auto [major, minor] = systemVersion();
    Platform::Log::write(Platform::Log::format(u"Running %d.%d", {major, minor}));
    if (m_expansion)
        m_expansion->createKeyboardMonitor();
    // Last: without the permission, abbreviations and auto-paste are switched off silently.
    if (m_expansion)
        (void)m_expansion->accessibility().checkAccessibility(false);
}

void AppDelegate::expireDebugMode()
{
    if (!m_settings.debugModeEnabled())
        return;
    // Negative for a date in the past: switched on 25 hours ago gives -90000, which is below
    // -86400 and ends the mode; 2 hours ago gives -7200 and keeps it.
    const double passedTime =
        double(Platform::Dispatch::now().msecsTo(m_settings.debugEnabledDate())) / 1000.0;
    if (passedTime >= -86400.0)
        return;
    debugLog(m_settings,
             QStringLiteral("Automatically deactivating Debug mode after 24 hours. passedTime: ") +
                 QString::number(passedTime, 'g', 17));
    m_settings.setDebugModeEnabled(false);
}

std::pair<int, int> AppDelegate::systemVersion()
{
    // A product version without a leading number parses to null, and the kernel version stands in;
    // "6.8.0-45-generic" gives {6, 8}.
    QVersionNumber version = QVersionNumber::fromString(QSysInfo::productVersion());
    if (version.isNull())
        version = QVersionNumber::fromString(QSysInfo::kernelVersion());
    return {version.majorVersion(), version.minorVersion()};
}

} // namespace Quillet
