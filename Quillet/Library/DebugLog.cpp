/*
 * Writes a message to the platform log only while the settings have debug mode on, testing that
 * before any formatting is done; the overloads without a settings argument pass on the shared
 * settings.
 */
#include "DebugLog.h"

#include "Quillet/Preferences/SettingsController.h"

#include "Platform/Log.h"

namespace Quillet {

void debugLog(const SettingsController& settings, const QString& message)
{
    if (settings.debugModeEnabled())
        Platform::Log::write(message);
}

void debugLog(const SettingsController& settings, const QString& format, const QVariant& argument)
{
    if (settings.debugModeEnabled())
        Platform::Log::write(Platform::Log::format(format, {argument}));
}

void debugLog(const QString& message) { debugLog(SettingsController::shared(), message); }

void debugLog(const QString& format, const QVariant& argument)
{
    debugLog(SettingsController::shared(), format, argument);
}

} // namespace Quillet
