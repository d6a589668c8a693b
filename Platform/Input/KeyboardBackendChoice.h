#pragma once

#include <QString>

namespace Platform {

// Which keyboard back end fits the session, and why not when none does.
struct KeyboardBackendChoice {
    enum class Backend { X11, Unavailable };
    Backend backend = Backend::Unavailable;
    QString explanation;
};

// `platformName` is QGuiApplication::platformName(); `override` the value of the environment
// variable QUILLET_INPUT_BACKEND ("x11" or "none"), empty when unset; `display` is $DISPLAY.
KeyboardBackendChoice chooseKeyboardBackend(const QString& platformName, const QString& override,
                                            const QString& display);

} // namespace Platform
