/*
 * Picks the keyboard service from the Qt platform name and two environment variables, all read
 * when the function is called. The choice carries its own explanation, which goes both to the log
 * and into the fallback service.
 */
#include "KeyboardServiceFactory.h"

#include "InputLog.h"
#include "Platform/Input/KeyboardBackendChoice.h"
#include "Platform/Input/UnavailableKeyboardService.h"
#include "X11KeyboardService.h"

#include <QGuiApplication>

namespace Platform {

std::unique_ptr<KeyboardService> createKeyboardService()
{
    // platformName() is filled in by the application object, so create that first.
    const KeyboardBackendChoice choice =
        chooseKeyboardBackend(QGuiApplication::platformName(), qEnvironmentVariable("QUILLET_INPUT_BACKEND"),
                              qEnvironmentVariable("DISPLAY"));
    if (choice.backend == KeyboardBackendChoice::Backend::X11)
        return std::make_unique<X11KeyboardService>();
    qCWarning(lcPlatformInput).noquote() << "no keyboard back end:" << choice.explanation;
    return std::make_unique<UnavailableKeyboardService>(choice.explanation);
}

} // namespace Platform
