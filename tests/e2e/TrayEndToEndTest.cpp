// The program itself beside a tray host on a private X server: its icon docks in the tray, the
// snippet menu's global shortcut opens the menu over another application's text widget, a search
// and Return paste the first result there and the user's clipboard comes back, and a folder's
// shortcut opens the menu on that folder alone. The user's clipboard also outlives a kill.
#include "Platform/Defaults.h"
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/ScaleLibrary.h"
#include "tests/support/XvfbServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

using QuilletTest::XvfbServer;

namespace {

// Stored key codes and their X keycodes on the evdev keymap.
constexpr quint16 storedK = 40, storedJ = 38;
enum : unsigned { kK = 45, kJ = 44, kCtrl = 37, kAlt = 64 };
constexpr quint64 ctrlAlt = Platform::ModifierFlags::Command | Platform::ModifierFlags::Option;

struct Reporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { failure = message; }
    void saveFailed(const QString& message) override { failure = message; }
    QString failure;
};

// Two folders with a snippet each that the same search finds; the second folder has a shortcut.
bool makeLibrary(const QString& storeFile, QString* error)
{
    Reporter reporter;
    Quillet::PersistenceController controller({storeFile, QString()}, &reporter);
    Platform::ManagedObjectContext* context = controller.managedObjectContext();
    if (!context) {
        *error = reporter.failure;
        return false;
    }
    for (const char* name : {"Alpha", "Beta"}) {
        Quillet::JtCategory* folder = controller.createFolder({});
        folder->setTitle(QString::fromLatin1(name));
        if (qstrcmp(name, "Beta") == 0)
            folder->setShortcutValue(Quillet::KeyboardShortcut{storedJ, ctrlAlt});
        auto* snippet = context->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
        snippet->setCategory(folder);
        snippet->setTitleIsCustom(true);
        snippet->setTitle(QStringLiteral("Greeting ") + QString::fromLatin1(name));
        snippet->setPlainText(QStringLiteral("Hello from ") + QString::fromLatin1(name));
    }
    if (!controller.save()) {
        *error = reporter.failure;
        return false;
    }
    return true;
}

// Windows come and go while the test looks at them; a vanished one is simply not counted.
// A connection of the test's own, for looking at the window tree.
struct Connection {
    explicit Connection(const QString& display)
    {
        QuilletTest::ignoreXErrors();
        x = XOpenDisplay(display.toLocal8Bit().constData());
    }
    ~Connection()
    {
        if (x)
            XCloseDisplay(x);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    qint64 pidOf(Window window) const { return QuilletTest::pidOfWindow(x, window); }
    // Calls `visit` with every window below `window` and its ancestors' pids, nearest first.
    void walk(Window window, QList<qint64>& ancestors,
              const std::function<void(Window, const QList<qint64>&)>& visit) const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, window, &root, &parent, &children, &count))
            return;
        ancestors.prepend(pidOf(window));
        for (unsigned int i = 0; i < count; ++i) {
            visit(children[i], ancestors);
            walk(children[i], ancestors, visit);
        }
        ancestors.removeFirst();
        if (children)
            XFree(children);
    }
    // A window of `pid` inside a window of `host` (the tray docked it).
    bool hasWindowInside(qint64 pid, qint64 host) const
    {
        bool found = false;
        QList<qint64> ancestors;
        walk(DefaultRootWindow(x), ancestors, [&](Window window, const QList<qint64>& above) {
            found = found || (pidOf(window) == pid && above.contains(host));
        });
        return found;
    }
    int popupsOf(qint64 pid) const { return QuilletTest::popupsOf(x, pid); }
    // Keys reach a menu only once its grab holds the keyboard, some time after it is mapped;
    // the grab takes the focus from the window that had it (a FocusOut of mode NotifyGrab).
    void watchFocus()
    {
        int revert = 0;
        XGetInputFocus(x, &focused, &revert);
        if (focused > PointerRoot)
            XSelectInput(x, focused, FocusChangeMask);
        XSync(x, False);
        grabbedAway = false;
    }
    bool focusGrabbedAway()
    {
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.xany.window == focused && (event.type == FocusIn || event.type == FocusOut))
                grabbedAway = event.type == FocusOut && event.xfocus.mode == NotifyGrab;
        }
        return grabbedAway;
    }
    bool hasTray() const { return XGetSelectionOwner(x, XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False)) != 0; }

    Display* x = nullptr;
    Window focused = None;
    bool grabbedAway = false;
};

using Follower = QuilletTest::FollowedProcess;

class TrayEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        const QString store = folder.filePath(QStringLiteral("private.sqlite"));
        ASSERT_TRUE(makeLibrary(store, &error)) << error.toStdString();
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        fixture = std::make_unique<QuilletTest::X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
        connection = std::make_unique<Connection>(server.display());
        ASSERT_TRUE(connection->x);

        environment = server.environment();
        environment.insert(
            QuilletTest::ScaleLibrary::installCopy(store, folder.filePath(QStringLiteral("home")), true));
        // The program's global shortcut for the snippet menu: Ctrl+Alt+K.
        QFile conf(folder.filePath(QStringLiteral("home/config/Quillet/Quillet.conf")));
        ASSERT_TRUE(conf.exists());
        Platform::Defaults(conf.fileName())
            .setString(QStringLiteral("SnippetMenuViewShortcut"),
                       QStringLiteral(R"({"KeyCode": %1, "ModifierFlags": %2})").arg(storedK).arg(ctrlAlt));

        tray = start("trayer", QProcess::ForwardedChannels,
                     {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--widthtype"),
                      QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
        ASSERT_TRUE(XvfbServer::waitFor([&] { return connection->hasTray(); }, std::chrono::seconds(20)));
    }
    void TearDown() override
    {
        if (HasFailure() && quillet) {
            quillet->read();
            for (const QByteArray& line : quillet->lines)
                std::fprintf(stderr, "quillet: %s\n", line.constData());
        }
    }

    std::unique_ptr<Follower> start(const char* program, QProcess::ProcessChannelMode channels,
                                    const QStringList& arguments = {})
    {
        auto process = Follower::started(environment, program, channels, arguments);
        EXPECT_EQ(process->state(), QProcess::Running) << program;
        return process;
    }
    void ctrlAltTap(unsigned key)
    {
        fixture->press(kCtrl);
        fixture->press(kAlt);
        fixture->tap(key);
        fixture->release(kAlt);
        fixture->release(kCtrl);
    }
    void type(const QString& text) { ASSERT_TRUE(fixture->typeText(text)); }
    bool menuIsOpen() { return connection->popupsOf(quillet->processId()) == 1; }
    bool menuIsClosed() { return connection->popupsOf(quillet->processId()) == 0; }
    bool waitForWidgetText(const QString& expected)
    {
        return XvfbServer::waitFor(
            [&] {
                widget->read();
                return widget->lastText() == expected;
            },
            std::chrono::seconds(20));
    }
    QMap<QString, QByteArray> clipboard()
    {
        return QuilletTest::dumpClipboard(server, QStringLiteral(QUILLET_CLIPBOARD_HELPER));
    }
    testing::AssertionResult clipboardBecomes(const QMap<QString, QByteArray>& expected)
    {
        QMap<QString, QByteArray> now;
        if (XvfbServer::waitFor(
                [&] {
                    now = clipboard();
                    return now == expected;
                },
                std::chrono::seconds(20)))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the clipboard holds " << now.keys().join(u' ').toStdString();
    }
    // The snippet menu through a shortcut, and a search whose first result is chosen.
    void chooseGreeting(unsigned shortcutKey)
    {
        connection->watchFocus();
        ctrlAltTap(shortcutKey);
        ASSERT_TRUE(XvfbServer::waitFor([&] { return menuIsOpen() && connection->focusGrabbedAway(); }));
        type(QStringLiteral("greeting\n"));
    }

    QTemporaryDir folder;
    XvfbServer server;
    QProcessEnvironment environment;
    std::unique_ptr<QuilletTest::X11Fixture> fixture;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Follower> tray;
    std::unique_ptr<Follower> widget;
    std::unique_ptr<Follower> owner;
    std::unique_ptr<Follower> quillet;
};

} // namespace

TEST_F(TrayEndToEndTest, theTrayIconTheMenuShortcutsAndAPickPastedIntoAnotherApplication)
{
    owner = start(QUILLET_CLIPBOARD_HELPER, QProcess::ForwardedErrorChannel, {QStringLiteral("own")});
    ASSERT_TRUE(owner->waitForLine("ready"));
    const QMap<QString, QByteArray> before = clipboard();
    ASSERT_FALSE(before.isEmpty());

    quillet = start(QUILLET_BINARY, QProcess::MergedChannels);
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] { return connection->hasWindowInside(quillet->processId(), tray->processId()); },
        std::chrono::seconds(30)))
        << "no icon in the tray";
    ASSERT_TRUE(quillet->waitForLine("Running "));

    widget = start(QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(widget->waitForLine("ready"));

    // Both folders answer the search; the first result is the first folder's.
    ASSERT_NO_FATAL_FAILURE(chooseGreeting(kK));
    EXPECT_TRUE(waitForWidgetText(QStringLiteral("Hello from Alpha"))) << widget->lastText().toStdString();
    EXPECT_TRUE(XvfbServer::waitFor([&] { return menuIsClosed(); }));
    EXPECT_TRUE(clipboardBecomes(before));

    // The folder's shortcut lists that folder alone: the same search now picks its snippet.
    ASSERT_NO_FATAL_FAILURE(chooseGreeting(kJ));
    EXPECT_TRUE(waitForWidgetText(QStringLiteral("Hello from AlphaHello from Beta")))
        << widget->lastText().toStdString();
    EXPECT_TRUE(clipboardBecomes(before));
}

// The chosen sound is loaded at the first expansion, not at launch (a missing one gives way to
// Tap), and played; the server's audio output is made to be missing, which the program logs at
// the first sound it plays.
TEST_F(TrayEndToEndTest, theChosenSoundIsLoadedAtTheFirstExpansionAndPlayed)
{
    Platform::Defaults conf(folder.filePath(QStringLiteral("home/config/Quillet/Quillet.conf")));
    conf.setString(QStringLiteral("SnippetSound"), QStringLiteral("Custom"));
    conf.setString(QStringLiteral("CustomSnippetSound"), QStringLiteral("gone.wav"));
    environment.insert(QStringLiteral("PULSE_SERVER"), folder.filePath(QStringLiteral("no-sound-server")));
    quillet = start(QUILLET_BINARY, QProcess::MergedChannels);
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    EXPECT_FALSE(quillet->lines.join('\n').contains("set back to default Tap sound"));
    widget = start(QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(widget->waitForLine("ready"));

    ASSERT_NO_FATAL_FAILURE(chooseGreeting(kK));
    ASSERT_TRUE(waitForWidgetText(QStringLiteral("Hello from Alpha"))) << widget->lastText().toStdString();
    EXPECT_TRUE(quillet->waitForLine("set back to default Tap sound"));
    EXPECT_TRUE(quillet->waitForLine("there is no audio output"));
}

// The program serves the user's contents after an expansion, and the first owner is gone by
// then: a kill takes them along, and the next start puts them back.
TEST_F(TrayEndToEndTest, theClipboardComesBackAtTheNextStartAfterTheProgramWasKilled)
{
    owner = start(QUILLET_CLIPBOARD_HELPER, QProcess::ForwardedErrorChannel, {QStringLiteral("own")});
    ASSERT_TRUE(owner->waitForLine("ready"));
    const QMap<QString, QByteArray> before = clipboard();
    ASSERT_FALSE(before.isEmpty());
    quillet = start(QUILLET_BINARY, QProcess::MergedChannels);
    ASSERT_TRUE(quillet->waitForLine("Running "));
    widget = start(QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(widget->waitForLine("ready"));

    ASSERT_NO_FATAL_FAILURE(chooseGreeting(kK));
    ASSERT_TRUE(waitForWidgetText(QStringLiteral("Hello from Alpha"))) << widget->lastText().toStdString();
    ASSERT_TRUE(clipboardBecomes(before));
    owner.reset();

    quillet->kill();
    ASSERT_TRUE(quillet->waitForFinished(10000));
    EXPECT_TRUE(XvfbServer::waitFor([&] { return clipboard().isEmpty(); }));
    quillet = start(QUILLET_BINARY, QProcess::MergedChannels);
    ASSERT_TRUE(quillet->waitForLine("Running "));
    EXPECT_TRUE(clipboardBecomes(before));
}
