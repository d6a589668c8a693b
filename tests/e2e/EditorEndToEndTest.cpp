// The editor window as a user meets it: the program starts with last time's snippet selected, a
// second start opens the snippet menu, its "Snippet Editor" item opens the editor on that
// snippet, and text typed into the editor's text view is in the library within the save delay
// and after a restart.
#include "Platform/Defaults.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/ScaleLibrary.h"
#include "tests/support/XvfbServer.h"

#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

using QuilletTest::XvfbServer;

namespace {

enum : unsigned { kDown = 116, kUp = 111, kEnd = 115, kReturn = 36, kAlt = 64, kF4 = 70 };
constexpr unsigned leftButton = 1;

struct Reporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { failure = message; }
    void saveFailed(const QString& message) override { failure = message; }
    QString failure;
};

int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The editor window's frame on the screen, found by the process and the title.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<ScreenRect> windowOf(Display* x, qint64 pid, const QByteArray& title)
{
    const Atom clientList = XInternAtom(x, "_NET_CLIENT_LIST", False);
    const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<ScreenRect> found;
    if (XGetWindowProperty(x, DefaultRootWindow(x), clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return found;
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) {
        if (QuilletTest::pidOfWindow(x, windows[i]) != pid)
            continue;
        unsigned char* text = nullptr;
        unsigned long length = 0;
        if (XGetWindowProperty(x, windows[i], name, 0, 1024, False, utf8, &type, &format, &length, &after,
                               &text) != Success ||
            !text)
            continue;
        const bool matches = QByteArray(reinterpret_cast<const char*>(text), int(length)).startsWith(title);
        XFree(text);
        XWindowAttributes attributes;
        Window child;
        int rootX = 0, rootY = 0;
        if (matches && XGetWindowAttributes(x, windows[i], &attributes) &&
            attributes.map_state == IsViewable &&
            XTranslateCoordinates(x, windows[i], DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child))
            found = ScreenRect{rootX, rootY, attributes.width, attributes.height};
    }
    XFree(data);
    return found;
}

// The stored plain text of the snippet, read straight from the store as another reader would.
std::optional<QString> storedText(const QString& storeFile, const QString& uuid)
{
    sqlite3* db = nullptr;
    std::optional<QString> text;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, R"(SELECT "plainText" FROM "Snippet" WHERE "uuid" = ?)", -1, &statement,
                               nullptr) == SQLITE_OK) {
            const QByteArray key = uuid.toUtf8();
            sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return text;
}

using Follower = QuilletTest::FollowedProcess;

class EditorEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString made = folder.filePath(QStringLiteral("made.sqlite"));
        {
            Reporter reporter;
            Quillet::PersistenceController controller({made, QString()}, &reporter);
            Platform::ManagedObjectContext* context = controller.managedObjectContext();
            ASSERT_TRUE(context) << reporter.failure.toStdString();
            Quillet::JtCategory* work = controller.createFolder({});
            work->setTitle(QStringLiteral("Work"));
            auto* snippet = context->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
            snippet->setCategory(work);
            snippet->setTitleIsCustom(true);
            snippet->setTitle(QStringLiteral("Greeting"));
            snippet->setPlainText(QStringLiteral("Hello "));
            ASSERT_TRUE(controller.save()) << reporter.failure.toStdString();
            folderUuid = work->uuid().value_or(QString());
            snippetUuid = snippet->uuid();
        }
        const QString home = folder.filePath(QStringLiteral("home"));
        environment = QuilletTest::ScaleLibrary::installCopy(made, home, true);
        store = home + QStringLiteral("/data/Quillet/made.sqlite");
        // The program's store is "private.sqlite".
        const QString privateStore = home + QStringLiteral("/data/Quillet/private.sqlite");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::rename(store + suffix, privateStore + suffix);
        store = privateStore;
        {
            // Last time the user had this snippet selected.
            Platform::Defaults standard(home + QStringLiteral("/config/Quillet/Quillet.conf"));
            standard.setBool(QStringLiteral("WelcomeViewHasBeenShown"), true);
            Quillet::SettingsController settings(standard, nullptr);
            settings.setSelectedCategoryUUID(folderUuid);
            settings.setSelectedSnippetUUIDs({snippetUuid});
        }

        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        const QProcessEnvironment display = server.environment();
        for (const QString& key : display.keys())
            if (!environment.contains(key))
                environment.insert(key, display.value(key));
        fixture = std::make_unique<QuilletTest::X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
        XSetErrorHandler(ignoreXErrors);
        x = XOpenDisplay(server.display().toLocal8Bit().constData());
        ASSERT_TRUE(x);
    }
    void TearDown() override
    {
        if (HasFailure() && quillet) {
            quillet->read();
            for (const QByteArray& line : quillet->lines)
                std::fprintf(stderr, "quillet: %s\n", line.constData());
        }
        quillet.reset();
        if (x)
            XCloseDisplay(x);
    }

    void startQuillet()
    {
        quillet = Follower::started(environment, QUILLET_BINARY, QProcess::MergedChannels, {});
        ASSERT_EQ(quillet->state(), QProcess::Running);
        ASSERT_TRUE(quillet->waitForLine("Running "));
    }
    // A second start opens the snippet menu at the pointer; the keys then pick one of its last
    // items ("Snippet Editor", "Settings", "Quit Quillet").
    bool chooseFromTheSnippetMenu(std::initializer_list<unsigned> keys)
    {
        // The menu ignores a start that comes within a moment of its last closing; like a
        // person, the test then starts once more.
        bool open = false;
        for (int attempt = 0; attempt < 5 && !open; ++attempt) {
            auto second = Follower::started(environment, QUILLET_BINARY, QProcess::MergedChannels, {});
            EXPECT_TRUE(second->waitForFinished(10000));
            open = XvfbServer::waitFor([&] { return QuilletTest::popupsOf(x, quillet->processId()) == 1; },
                                       std::chrono::seconds(2));
        }
        if (!open)
            return false;
        for (const unsigned key : keys)
            fixture->tap(key);
        return true;
    }
    std::optional<ScreenRect> openEditorFromTheSnippetMenu()
    {
        std::optional<ScreenRect> editor;
        if (!chooseFromTheSnippetMenu({kDown, kEnd, kUp, kUp, kReturn}))
            return editor;
        XvfbServer::waitFor(
            [&] {
                editor = windowOf(x, quillet->processId(), "Snippet Editor");
                return editor.has_value();
            },
            std::chrono::seconds(20));
        return editor;
    }
    // Alt+F4 closes the editor (the program goes back to the tray), then the menu quits it.
    void closeTheEditorAndQuit(const ScreenRect& editor)
    {
        fixture->press(kAlt);
        fixture->tap(kF4);
        fixture->release(kAlt);
        ASSERT_TRUE(
            XvfbServer::waitFor([&] { return !windowOf(x, quillet->processId(), "Snippet Editor"); }));
        // The menu opens once the window manager has taken the focus from the closed window.
        ASSERT_TRUE(XvfbServer::waitFor([&] { return !focusIsIn(editor); }));
        ASSERT_TRUE(chooseFromTheSnippetMenu({kDown, kEnd, kReturn}));
        ASSERT_TRUE(quillet->waitForFinished(15000));
        EXPECT_EQ(quillet->exitCode(), 0);
    }
    // The window manager gave the keyboard to the window (its frame holds the focus window).
    bool focusIsIn(const ScreenRect& rect)
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(x, &focus, &revert);
        XWindowAttributes attributes;
        Window child;
        int rootX = 0, rootY = 0;
        return focus > PointerRoot && XGetWindowAttributes(x, focus, &attributes) &&
               XTranslateCoordinates(x, focus, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child) &&
               rootX >= rect.x && rootY >= rect.y && rootX < rect.x + rect.width &&
               rootY < rect.y + rect.height;
    }
    // Whether the area shows dark text on a light background (not the black of an unpainted
    // window, nor an empty column).
    bool textIsDrawnIn(const ScreenRect& rect)
    {
        XImage* image = XGetImage(x, DefaultRootWindow(x), rect.x, rect.y, unsigned(rect.width),
                                  unsigned(rect.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        const auto brightness = [image](int column, int row) {
            const unsigned long pixel = XGetPixel(image, column, row);
            return int((pixel >> 16) & 0xff) + int((pixel >> 8) & 0xff) + int(pixel & 0xff);
        };
        int light = 0, dark = 0;
        for (int row = 0; row < rect.height; ++row)
            for (int column = 0; column < rect.width; ++column) {
                const int value = brightness(column, row);
                light += value > 600 ? 1 : 0;
                dark += value < 300 ? 1 : 0;
            }
        XDestroyImage(image);
        return light > rect.width * rect.height / 2 && dark > 20;
    }
    QList<unsigned long> pixels(const ScreenRect& rect)
    {
        QList<unsigned long> values;
        XImage* image = XGetImage(x, DefaultRootWindow(x), rect.x, rect.y, unsigned(rect.width),
                                  unsigned(rect.height), AllPlanes, ZPixmap);
        if (!image)
            return values;
        for (int row = 0; row < rect.height; ++row)
            for (int column = 0; column < rect.width; ++column)
                values.append(XGetPixel(image, column, row));
        XDestroyImage(image);
        return values;
    }
    void clickAt(int atX, int atY)
    {
        XTestFakeMotionEvent(x, -1, atX, atY, CurrentTime);
        XSync(x, False);
        fixture->click(leftButton);
    }
    void type(const QString& text) { ASSERT_TRUE(fixture->typeText(text)); }
    bool storedTextBecomes(const QString& expected, std::chrono::milliseconds within)
    {
        return XvfbServer::waitFor([&] { return storedText(store, snippetUuid) == expected; }, within);
    }

    QTemporaryDir folder;
    QString store;
    QString folderUuid;
    QString snippetUuid;
    QProcessEnvironment environment;
    XvfbServer server;
    std::unique_ptr<QuilletTest::X11Fixture> fixture;
    Display* x = nullptr;
    std::unique_ptr<Follower> quillet;
};

TEST_F(EditorEndToEndTest, textTypedIntoTheEditorIsStoredWithinTheSaveDelayAndSurvivesARestart)
{
    ASSERT_EQ(storedText(store, snippetUuid), QStringLiteral("Hello "));
    startQuillet();
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    // The last selection comes back a moment after the window shows: the snippet's text is then
    // drawn at the top of the detail column, which fills the right of the window below the toolbar.
    constexpr int belowToolbar = 36;
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] {
            return textIsDrawnIn({editor->x + 560, editor->y + belowToolbar, 200, 40});
        },
        std::chrono::seconds(10)));
    // The click lands below the text, so the caret goes to its end; keys typed before the caret
    // shows would go to no window.
    const ScreenRect firstLine{editor->x + 560, editor->y + belowToolbar, 400, 40};
    const QList<unsigned long> before = pixels(firstLine);
    clickAt(editor->x + editor->width - 120, editor->y + editor->height * 2 / 3);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return pixels(firstLine) != before; }, std::chrono::seconds(5)))
        << "no caret";
    type(QStringLiteral("world"));
    // The deferred save writes within 3.5 s; a little more for the slower machine.
    EXPECT_TRUE(storedTextBecomes(QStringLiteral("Hello world"), std::chrono::seconds(10)))
        << storedText(store, snippetUuid).value_or(QStringLiteral("<none>")).toStdString();
    closeTheEditorAndQuit(*editor);

    startQuillet();
    const std::optional<ScreenRect> reopened = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(storedText(store, snippetUuid), QStringLiteral("Hello world"));
    closeTheEditorAndQuit(*reopened);
}

} // namespace
