/*
 * Picks the keyboard back end by fixed precedence: the override first, then the platform name,
 * then whether an X11 display exists. Each answer without a back end carries a translated
 * explanation for the user.
 */
#include "KeyboardBackendChoice.h"

#include <QCoreApplication>

namespace Platform {

KeyboardBackendChoice chooseKeyboardBackend(const QString& platformName, const QString& override,
                                            const QString& display)
{
    using Backend = KeyboardBackendChoice::Backend;
    // Tested before the platform, so "x11" wins even where the checks below would refuse.
    if (override == QLatin1String("x11"))
        return {Backend::X11, {}};
    // Any other value switches watching off, not just "none"; a misspelt one is shown in the
    // message.
    if (!override.isEmpty())
        return {Backend::Unavailable,
                QCoreApplication::translate(
                    "Platform", "Watching the keyboard is switched off (QUILLET_INPUT_BACKEND=%1).")
                    .arg(override)};
    if (platformName == QLatin1String("xcb"))
        return {Backend::X11, {}};
    // Under XWayland the X11 back end still sees and types into the X11 applications.
    if (platformName.startsWith(QLatin1String("wayland")) && !display.isEmpty())
        return {Backend::X11, {}};
    // Reached only with an empty display, as the check above took the other Wayland sessions.
    if (platformName.startsWith(QLatin1String("wayland")))
        return {Backend::Unavailable,
                QCoreApplication::translate(
                    "Platform",
                    "This Wayland session offers no X11 display, and watching the keyboard of other "
                    "applications needs X11. Log in to an X11 session to use abbreviations.")};
    return {Backend::Unavailable,
            QCoreApplication::translate("Platform",
                                        "The display platform \"%1\" offers no access to the keyboard of "
                                        "other applications.")
                .arg(platformName)};
}

} // namespace Platform
