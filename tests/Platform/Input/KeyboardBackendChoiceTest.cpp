/*
 * Runs a table of Qt platform name, override and display through chooseKeyboardBackend and
 * compares the backend and its explanation. The function takes all three as arguments, so the rows
 * need no particular desktop or environment.
 */
#include "Platform/Input/KeyboardBackendChoice.h"

#include <gtest/gtest.h>

using namespace Platform;
using Backend = KeyboardBackendChoice::Backend;

TEST(KeyboardBackendChoice, followsThePlatformAndTheOverride)
{
    // The override wins over the platform: "x11" turns "offscreen" from Unavailable into X11, and
    // "none" turns "xcb" into Unavailable.
    const struct {
        const char* platform;
        const char* override;
        const char* display;
        Backend backend;
        const char* explanationMentions;
    } cases[] = {
        {"xcb", "", ":0", Backend::X11, ""},
        {"wayland", "", ":1", Backend::X11, ""}, // XWayland
        {"wayland", "", "", Backend::Unavailable, "Wayland"},
        {"wayland-egl", "", "", Backend::Unavailable, "Wayland"},
        {"offscreen", "", ":0", Backend::Unavailable, "offscreen"},
        {"offscreen", "x11", ":5", Backend::X11, ""},
        {"xcb", "none", ":0", Backend::Unavailable, "QUILLET_INPUT_BACKEND=none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " / " + c.override + " / " + c.display);
        const KeyboardBackendChoice choice = chooseKeyboardBackend(
            QString::fromLatin1(c.platform), QString::fromLatin1(c.override), QString::fromLatin1(c.display));
        EXPECT_EQ(choice.backend, c.backend);
        EXPECT_TRUE(choice.explanation.contains(QString::fromLatin1(c.explanationMentions)))
            << choice.explanation.toStdString();
        // An explanation must be there exactly when the X11 backend was not chosen.
        EXPECT_EQ(choice.explanation.isEmpty(), c.backend == Backend::X11);
    }
}
