// Global hot keys of the registry against a private X server: a shortcut typed with XTest
// reaches its action, also after a keymap change; a key that another client grabbed first
// is reported as taken.
#include "Platform/Input/HotKeyRegistry.h"
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/X11/X11KeyboardService.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QProcess>
#include <gtest/gtest.h>

// Last: its macros clash with the names of other headers.
// clang-format off
#include <X11/Xlib.h>
#undef Status
// clang-format on

using namespace Platform;
using QuilletTest::spinUntil;
using QuilletTest::X11Fixture;
using QuilletTest::XvfbServer;

namespace {

// X keycodes of the evdev keymap.
enum : unsigned { kK = 45, kJ = 44, kCtrl = 37, kAlt = 64 };

class HotKeyRegistryEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        qputenv("DISPLAY", server.display().toLatin1());
        fixture = std::make_unique<X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
        const unsigned long window = fixture->openWindow("fixture", "FixtureApp", 999999);
        ASSERT_TRUE(XvfbServer::waitFor([&] { return server.activeWindow() == window; }));
        keyboard = std::make_unique<X11KeyboardService>();
        registry = std::make_unique<HotKeyRegistry>(*keyboard);
    }
    void typeCtrlAlt(unsigned key)
    {
        fixture->press(kCtrl);
        fixture->press(kAlt);
        fixture->tap(key);
        fixture->release(kAlt);
        fixture->release(kCtrl);
    }

    XvfbServer server;
    std::unique_ptr<X11Fixture> fixture;
    std::unique_ptr<X11KeyboardService> keyboard;
    std::unique_ptr<HotKeyRegistry> registry;
};

TEST_F(HotKeyRegistryEndToEndTest, aTypedShortcutRunsTheActionOfItsLastLiveRegistration)
{
    const KeyChord chord{40 /* K */, ModifierFlags::Command | ModifierFlags::Option};
    QStringList ran;
    Status status;
    const auto folder = registry->registerShortcut(
        chord, [&] { ran.append(QStringLiteral("folder")); }, &status);
    ASSERT_TRUE(folder) << status.error.toStdString();
    const auto menu = registry->registerShortcut(
        chord, [&] { ran.append(QStringLiteral("menu")); }, &status);
    ASSERT_TRUE(menu);

    typeCtrlAlt(kK);
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 1; }));
    EXPECT_EQ(ran.last(), QStringLiteral("menu"));

    registry->unregisterShortcut(*menu); // the folder's shortcut still holds
    QProcess setxkbmap;                  // a new keymap: the grab is made again for it
    setxkbmap.setProcessEnvironment(server.environment());
    setxkbmap.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("de")});
    ASSERT_TRUE(setxkbmap.waitForFinished(10000) && setxkbmap.exitCode() == 0);
    typeCtrlAlt(kK);
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran.last(), QStringLiteral("folder"));
    EXPECT_FALSE(fixture->receivedKeyPresses().contains(kK));

    registry->unregisterShortcut(*folder);
    typeCtrlAlt(kK);
    EXPECT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(kK); }));
    EXPECT_EQ(ran.size(), 2);
}

TEST_F(HotKeyRegistryEndToEndTest, reportsAKeyThatAnotherClientHolds)
{
    Display* other = XOpenDisplay(server.display().toLatin1().constData());
    ASSERT_NE(other, nullptr);
    XGrabKey(other, kJ, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);

    Status status;
    EXPECT_FALSE(registry->registerShortcut(
        {38 /* J */, ModifierFlags::Command | ModifierFlags::Option}, [] {}, &status));
    EXPECT_FALSE(status.ok);
    EXPECT_FALSE(status.error.isEmpty());
    EXPECT_FALSE(registry->isRegistered({38, ModifierFlags::Command | ModifierFlags::Option}));
    XCloseDisplay(other);
}

} // namespace
