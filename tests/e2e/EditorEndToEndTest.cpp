// The editor window as a user meets it: the program starts with last time's snippet selected, a
// second start opens the snippet menu, its "Snippet Editor" item opens the editor on that
// snippet, and text typed into the editor's text view is in the library within the save delay
// and after a restart. A new user makes a snippet there that then expands in another
// application; a snippet dragged onto another folder stays there. A fill-in form closed by the
// editor opening leaves abbreviations expanding.
#include "Platform/Defaults.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Text/AttributedString.h"
#include "Quillet/Library/CategoryType.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/e2e/EditorDesk.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/ScaleLibrary.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <cstdlib>
#include <tuple>
#include <sqlite3.h>

// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

using QuilletTest::Band;
using QuilletTest::EditorDesk;
using QuilletTest::ScreenRect;
using QuilletTest::XvfbServer;
using QuilletTest::windowAreaOf;

namespace {

enum : unsigned {
    kDown = 116,
    kUp = 111,
    kEnd = 115,
    kReturn = 36,
    kAlt = 64,
    kF2 = 68,
    kF4 = 70,
    kTab = 23,
    kControl = 37,
    kA = 38,
    kTwo = 11,
    kThree = 12,
    kE = 26,
    kShift = 50,
    kF10 = 76,
    kN = 57,
    kRight = 114,
    kEscape = 9,
    kHome = 110,
    kSpace = 65,
    kJ = 44,
    kH = 43
};
constexpr unsigned leftButton = 1;

struct Reporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { failure = message; }
    void saveFailed(const QString& message) override { failure = message; }
    QString failure;
};



// The first column of the first row that the query answers for the key, read straight from
// the store as another reader would.
std::optional<QString> storedValue(const QString& storeFile, const char* query, const QString& key)
{
    sqlite3* db = nullptr;
    std::optional<QString> value;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray bound = key.toUtf8();
            sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

std::optional<QString> storedText(const QString& storeFile, const QString& uuid)
{
    return storedValue(storeFile, R"(SELECT "plainText" FROM "Snippet" WHERE "uuid" = ?)", uuid);
}


using Follower = QuilletTest::FollowedProcess;

class EditorEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        fixture = std::make_unique<QuilletTest::X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
        QuilletTest::ignoreXErrors();
        x = XOpenDisplay(server.display().toLocal8Bit().constData());
        ASSERT_TRUE(x);
        desk = std::make_unique<EditorDesk>(x, *fixture);
    }
    // Makes the program's library with `fill` (nothing: a new user's empty library) and its
    // preferences; `fill` may name last time's selection.
    void installLibrary(const std::function<void(Quillet::PersistenceController&)>& fill)
    {
        const QString made = folder.filePath(QStringLiteral("made.sqlite"));
        if (fill) {
            Reporter reporter;
            Quillet::PersistenceController controller({made, QString()}, &reporter);
            ASSERT_TRUE(controller.managedObjectContext()) << reporter.failure.toStdString();
            fill(controller);
            ASSERT_TRUE(controller.save()) << reporter.failure.toStdString();
        }
        const QString home = folder.filePath(QStringLiteral("home"));
        environment = QuilletTest::ScaleLibrary::installCopy(made, home, true);
        // The program's store is "private.sqlite".
        store = home + QStringLiteral("/data/Quillet/private.sqlite");
        const QString copy = home + QStringLiteral("/data/Quillet/made.sqlite");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::rename(copy + suffix, store + suffix);
        {
            Platform::Defaults standard(home + QStringLiteral("/config/Quillet/Quillet.conf"));
            standard.setBool(QStringLiteral("WelcomeViewHasBeenShown"), true);
            Quillet::SettingsController settings(standard, nullptr);
            if (!lastSelectedFolder.isEmpty())
                settings.setSelectedCategoryUUID(lastSelectedFolder);
            if (!lastSelectedSnippets.isEmpty())
                settings.setSelectedSnippetUUIDs(lastSelectedSnippets);
        }
        const QProcessEnvironment display = server.environment();
        for (const QString& key : display.keys())
            if (!environment.contains(key))
                environment.insert(key, display.value(key));
    }
    static Quillet::JtCategory* folderIn(Quillet::PersistenceController& controller, const QString& title,
                                         int sort)
    {
        Quillet::JtCategory* folder = controller.createFolder({});
        folder->setTitle(title);
        folder->setSort(sort);
        return folder;
    }
    static Quillet::JtSnippet* snippetIn(Quillet::JtCategory* folder, const QString& title,
                                         const QString& text)
    {
        auto* snippet =
            folder->managedObjectContext()->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
        snippet->setCategory(folder);
        snippet->setTitleIsCustom(true);
        snippet->setTitle(title);
        snippet->setPlainText(text);
        return snippet;
    }
    // A library with the folder "Work" holding the snippet "Greeting".
    void installGreetingLibrary()
    {
        installLibrary([this](Quillet::PersistenceController& controller) {
            Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
            folderUuid = work->uuid().value_or(QString());
            snippetUuid = snippetIn(work, QStringLiteral("Greeting"), QStringLiteral("Hello "))->uuid();
            // Last time the user had this snippet selected.
            lastSelectedFolder = folderUuid;
            lastSelectedSnippets = {snippetUuid};
        });
    }
    void TearDown() override
    {
        if (HasFailure() && x)
            QuilletTest::saveScreen(x, QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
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
    bool chooseFromTheSnippetMenu(std::initializer_list<unsigned> keys)
    {
        return desk->chooseFromTheSnippetMenu(environment, quillet->processId(), keys);
    }
    bool markTheMenusFirstItem() { return desk->markTheMenusFirstItem(quillet->processId()); }
    std::optional<ScreenRect> openEditorFromTheSnippetMenu()
    {
        return desk->openEditorFromTheSnippetMenu(environment, quillet->processId());
    }
    // The program's window with that title once it shows; none when it does not come.
    std::optional<ScreenRect> windowAppearing(const char* title, std::chrono::seconds within = std::chrono::seconds(20))
    {
        std::optional<ScreenRect> shown;
        XvfbServer::waitFor(
            [&] {
                shown = windowAreaOf(x, quillet->processId(), title);
                return shown.has_value();
            },
            within);
        return shown;
    }
    // The editor opened on last time's snippet, with the caret at the end of its text; none
    // (after a failed check) when any step did not come.
    std::optional<ScreenRect> openEditorWithTheCaretAtTheTextsEnd()
    {
        const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
        if (!editor) {
            ADD_FAILURE() << "no editor window";
            return std::nullopt;
        }
        constexpr int belowToolbar = 36;
        const ScreenRect firstLine{editor->x + 560, editor->y + belowToolbar, 400, 40};
        if (!XvfbServer::waitFor([&] { return focusIsIn(*editor); }) ||
            !XvfbServer::waitFor([&] { return textIsDrawnIn(firstLine); }, std::chrono::seconds(10))) {
            ADD_FAILURE() << "the snippet's text is not shown";
            return std::nullopt;
        }
        // A click below the text puts the caret at its end; the keys wait for the caret.
        const QList<unsigned long> before = pixels(firstLine);
        clickAt(editor->x + editor->width - 120, editor->y + editor->height * 2 / 3);
        if (!XvfbServer::waitFor([&] { return pixels(firstLine) != before; }, std::chrono::seconds(5))) {
            ADD_FAILURE() << "no caret";
            return std::nullopt;
        }
        return editor;
    }
    // One snippet in the folder Work, selected as last time's, for a test of its macro editors.
    void installOneSnippetInWork(const QString& title, const QString& text, const QString& abbreviation = {})
    {
        installLibrary([&, this](Quillet::PersistenceController& controller) {
            Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
            folderUuid = work->uuid().value_or(QString());
            Quillet::JtSnippet* snippet = snippetIn(work, title, text);
            if (!abbreviation.isEmpty())
                snippet->setAbbreviation(abbreviation);
            snippetUuid = snippet->uuid();
            lastSelectedFolder = folderUuid;
            lastSelectedSnippets = {snippetUuid};
        });
    }
    // Ctrl+digit inserts that entry of the Insert Macro menu at the caret; the new macro's editor
    // opens over the window and has the keys. None (after a failed check) when it does not come.
    std::optional<ScreenRect> insertMacroAndWaitForItsEditor(unsigned digit)
    {
        fixture->press(kControl);
        fixture->tap(digit);
        fixture->release(kControl);
        const std::optional<ScreenRect> sheet = windowAppearing("Macro Editor");
        if (!sheet) {
            ADD_FAILURE() << "no macro editor";
            return std::nullopt;
        }
        if (!XvfbServer::waitFor([&] { return focusIsIn(*sheet); })) {
            ADD_FAILURE() << "the sheet has no keyboard";
            return std::nullopt;
        }
        return sheet;
    }
    // Alt+F4 closes the editor (the program goes back to the tray), then the menu quits it.
    void closeTheEditorAndQuit(const ScreenRect& editor)
    {
        closeTheEditor(editor);
        ASSERT_TRUE(chooseFromTheSnippetMenu({kEnd, kReturn}));
        ASSERT_TRUE(quillet->waitForFinished(15000));
        EXPECT_EQ(quillet->exitCode(), 0);
    }
    void closeTheEditor(const ScreenRect& editor) { ASSERT_TRUE(desk->closeTheEditor(quillet->processId(), editor)); }
    bool focusIsIn(const ScreenRect& rect) { return desk->focusIsIn(rect); }
    bool textIsDrawnIn(const ScreenRect& rect) { return desk->textIsDrawnIn(rect); }
    bool isMostlyLight(const ScreenRect& rect)
    {
        const QList<unsigned long> values = pixels(rect);
        const auto light = std::count_if(values.cbegin(), values.cend(), [](unsigned long pixel) {
            return int((pixel >> 16) & 0xff) + int((pixel >> 8) & 0xff) + int(pixel & 0xff) > 600;
        });
        return !values.isEmpty() && light > values.size() / 2;
    }
    QList<unsigned long> pixels(const ScreenRect& rect) { return desk->pixels(rect); }
    void clickAt(int atX, int atY) { desk->clickAt(atX, atY); }
    void type(const QString& text) { ASSERT_TRUE(fixture->typeText(text)); }
    void selectAll() { desk->selectAll(); }
    // The text widget helper reports `expected` within 20 s.
    static bool widgetShows(Follower& widget, const QString& expected)
    {
        return XvfbServer::waitFor(
            [&] {
                widget.read();
                return widget.lastText() == expected;
            },
            std::chrono::seconds(20));
    }
    bool storedTextBecomes(const QString& expected, std::chrono::milliseconds within)
    {
        return XvfbServer::waitFor([&] { return storedText(store, snippetUuid) == expected; }, within);
    }

    QList<Band> bands(const ScreenRect& rect, const std::function<bool(int, int, int)>& passes, int atLeast = 1)
    {
        return desk->bands(rect, passes, atLeast);
    }
    QList<Band> selectedBands(const ScreenRect& rect) { return desk->selectedBands(rect); }
    // The program and the text widget run, the window manager has made the widget active, and
    // the abbreviation of a fill-in snippet typed into it brought up the form: its frame.
    std::optional<ScreenRect> startAndOpenAFillInForm(std::unique_ptr<Follower>& widget, const QString& typed)
    {
        std::optional<ScreenRect> form;
        startQuillet();
        widget =
            Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
        if (!quillet->waitForLine("Adding eventTap") || !widget->waitForLine("ready") ||
            !XvfbServer::waitFor([&] { return activeWindowPid() == widget->processId(); }) ||
            !fixture->typeText(typed))
            return form;
        XvfbServer::waitFor(
            [&] {
                form = windowAreaOf(x, quillet->processId(), "Complete your snippet");
                return form.has_value();
            },
            std::chrono::seconds(20));
        return form;
    }
    qint64 activeWindowPid() { return desk->activeWindowPid(); }
    // Runs of columns with a passing pixel, told apart by gaps wider than `gap` (words).
    QList<Band> columnsOf(const ScreenRect& rect, const std::function<bool(int, int, int)>& passes, int gap)
    {
        QList<Band> found;
        XImage* image = XGetImage(x, DefaultRootWindow(x), rect.x, rect.y, unsigned(rect.width),
                                  unsigned(rect.height), AllPlanes, ZPixmap);
        if (!image)
            return found;
        for (int column = 0; column < rect.width; ++column) {
            bool hit = false;
            for (int row = 0; row < rect.height && !hit; ++row) {
                const unsigned long pixel = XGetPixel(image, column, row);
                hit = passes(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
            }
            if (hit && (found.isEmpty() || column - found.last().bottom > gap))
                found.append({column, column});
            else if (hit)
                found.last().bottom = column;
        }
        XDestroyImage(image);
        return found;
    }
    static bool isText(int red, int green, int blue) { return EditorDesk::isText(red, green, blue); }
    static bool isHighlight(int red, int green, int blue) { return EditorDesk::isHighlight(red, green, blue); }
    // Bands of text that waits to be drawn; none after the timeout.
    QList<Band> waitForBands(const ScreenRect& rect, const std::function<bool(int, int, int)>& passes,
                             qsizetype atLeast = 1)
    {
        QList<Band> found;
        XvfbServer::waitFor(
            [&] {
                found = bands(rect, passes);
                return found.size() >= atLeast;
            },
            std::chrono::seconds(10));
        return found;
    }
    void moveTo(int atX, int atY) { desk->moveTo(atX, atY); }
    // Presses the button, moves in small steps as a hand would, and lets go.
    void drag(int fromX, int fromY, int toX, int toY)
    {
        const auto pause = [](int milliseconds) {
            QuilletTest::spinUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
        };
        moveTo(fromX, fromY);
        pause(300);
        XTestFakeButtonEvent(x, leftButton, True, CurrentTime);
        XSync(x, False);
        pause(100);
        constexpr int steps = 30;
        for (int step = 1; step <= steps; ++step) {
            pause(20);
            moveTo(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
        }
        // A move that comes while the target still answers the last one is not passed on, so the
        // pointer lingers and stirs over the target, as a hand does, before it lets go.
        for (const int offset : {2, 0, 2, 0}) {
            pause(80);
            moveTo(toX + offset, toY);
        }
        pause(200);
        XTestFakeButtonEvent(x, leftButton, False, CurrentTime);
        XSync(x, False);
    }
    // The one entry of the sidebar below its one selected entry, if so.
    std::optional<Band> entryBelowTheSelectedOne(const ScreenRect& sidebar)
    {
        const QList<Band> selected = selectedBands(sidebar);
        QList<Band> below;
        if (selected.size() == 1)
            for (const Band& band : bands(sidebar, isText))
                if (band.top > selected.first().bottom)
                    below.append(band);
        return below.size() == 1 ? std::optional<Band>(below.first()) : std::nullopt;
    }
    static constexpr int menuBarHeight = EditorDesk::menuBarHeight;
    static ScreenRect sidebarOf(const ScreenRect& editor) { return EditorDesk::sidebarOf(editor); }
    static ScreenRect listOf(const ScreenRect& editor) { return EditorDesk::listOf(editor); }

    QTemporaryDir folder;
    QString store;
    QString folderUuid;
    QString snippetUuid;
    QString lastSelectedFolder;
    QStringList lastSelectedSnippets;
    QProcessEnvironment environment;
    XvfbServer server;
    std::unique_ptr<QuilletTest::X11Fixture> fixture;
    Display* x = nullptr;
    std::unique_ptr<EditorDesk> desk;
    std::unique_ptr<Follower> quillet;
};

TEST_F(EditorEndToEndTest, textTypedIntoTheEditorIsStoredWithinTheSaveDelayAndSurvivesARestart)
{
    installGreetingLibrary();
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

TEST_F(EditorEndToEndTest, ctrl2InTheTextViewInsertsATextField)
{
    installGreetingLibrary();
    {
        // No macro editor sheet over the window after the insertion.
        Platform::Defaults standard(folder.filePath(QStringLiteral("home/config/Quillet/Quillet.conf")));
        Quillet::SettingsController(standard, nullptr).setOpenMacroSettingsAfterInsert(false);
    }
    startQuillet();
    const std::optional<ScreenRect> editor = openEditorWithTheCaretAtTheTextsEnd();
    ASSERT_TRUE(editor);
    fixture->press(kControl);
    fixture->tap(kTwo);
    fixture->release(kControl);
    // The token goes in at the caret; the library stores it as its macro string.
    EXPECT_TRUE(storedTextBecomes(QStringLiteral("Hello %textfield:name=:default=:textfield%"),
                                  std::chrono::seconds(10)))
        << storedText(store, snippetUuid).value_or(QStringLiteral("<none>")).toStdString();
    closeTheEditorAndQuit(*editor);
}

TEST_F(EditorEndToEndTest, onAScaledSmallScreenTheEditorOpensWithinItAndReopensWhereItWas)
{
    installGreetingLibrary();
    // The server's 1280 × 800 pixels at a scale of 2 leave 640 × 400 points: less than the
    // editor's usual 1100 × 640, and less than its usual least width of 800.
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    startQuillet();
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    const int screenWidth = DisplayWidth(x, DefaultScreen(x));
    const int screenHeight = DisplayHeight(x, DefaultScreen(x));
    // The frame is fitted once the window manager has framed the window.
    const auto within = [&](const ScreenRect& r) {
        return r.x >= 0 && r.y > 0 && r.x + r.width <= screenWidth && r.y + r.height <= screenHeight;
    };
    std::optional<ScreenRect> shown = editor;
    EXPECT_TRUE(XvfbServer::waitFor([&] {
        shown = windowAreaOf(x, quillet->processId(), "Snippet Editor");
        return shown && within(*shown);
    })) << shown->x << "," << shown->y << " " << shown->width << "×" << shown->height;

    closeTheEditor(*shown);
    const std::optional<ScreenRect> reopened = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(std::tuple(reopened->width, reopened->height), std::tuple(shown->width, shown->height));
    // Within a point: the frame's border of one pixel is half a point at this scale, which
    // positions in whole points round.
    EXPECT_LE(std::abs(reopened->x - shown->x), 2) << reopened->x << " after " << shown->x;
    EXPECT_LE(std::abs(reopened->y - shown->y), 2) << reopened->y << " after " << shown->y;
    closeTheEditorAndQuit(*reopened);
}

} // namespace

TEST_F(EditorEndToEndTest, aNewUserMakesASnippetInTheEditorAndItExpandsInAnotherApplication)
{
    installLibrary({});
    startQuillet();
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));

    const QString made = desk->makeANewSnippet(*editor, QStringLiteral("Welcome"), QStringLiteral("xwlc"));
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const char* titleOf = R"(SELECT "title" FROM "Snippet" WHERE "abbreviation" = ?)";
    EXPECT_TRUE(XvfbServer::waitFor(
        [&] { return storedValue(store, titleOf, QStringLiteral("xwlc")) == QStringLiteral("Welcome"); },
        std::chrono::seconds(10)))
        << storedValue(store, titleOf, QStringLiteral("xwlc"))
               .value_or(QStringLiteral("<none>"))
               .toStdString();

    // Its text goes into the text view of the detail column, in place of the new snippet's
    // sample text.
    const QString typed = desk->replaceTheText(*editor, QStringLiteral("Welcome aboard"));
    ASSERT_TRUE(typed.isEmpty()) << typed.toStdString();
    const char* textOf = R"(SELECT "plainText" FROM "Snippet" WHERE "abbreviation" = ?)";
    EXPECT_TRUE(XvfbServer::waitFor(
        [&] {
            return storedValue(store, textOf, QStringLiteral("xwlc")) == QStringLiteral("Welcome aboard");
        },
        std::chrono::seconds(10)))
        << storedValue(store, textOf, QStringLiteral("xwlc"))
               .value_or(QStringLiteral("<none>"))
               .toStdString();
    closeTheEditor(*editor);

    // Typed into another application, the abbreviation and a Space become the snippet's text.
    auto widget =
        Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
    ASSERT_TRUE(widget->waitForLine("ready"));
    type(QStringLiteral("xwlc "));
    EXPECT_TRUE(widgetShows(*widget, QStringLiteral("Welcome aboard "))) << widget->lastText().toStdString();
}

// The editor opening closes a fill-in form that waits for its answers; the expansion ends with
// it, and the next abbreviation expands.
TEST_F(EditorEndToEndTest, aFillInFormClosedByOpeningTheEditorLeavesAbbreviationsExpanding)
{
    installLibrary([](Quillet::PersistenceController& controller) {
        Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
        snippetIn(work, QStringLiteral("Form"), QStringLiteral("Dear %textfield:name=Who:textfield%"))
            ->setAbbreviation(QStringLiteral("xfrm"));
        snippetIn(work, QStringLiteral("Plain"), QStringLiteral("Plain text"))
            ->setAbbreviation(QStringLiteral("xpln"));
    });
    std::unique_ptr<Follower> widget;
    ASSERT_TRUE(startAndOpenAFillInForm(widget, QStringLiteral("xfrm "))) << "no fill-in window";
    const QByteArray form = "Complete your snippet";

    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    EXPECT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), form); }))
        << "the fill-in window stayed";
    // Alt+F4 closes the editor; the text widget lies within where it was.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    fixture->press(kAlt);
    fixture->tap(kF4);
    fixture->release(kAlt);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Snippet Editor"); }));

    // Back in the text widget, as a person clicks into it, the next abbreviation expands.
    std::optional<ScreenRect> text;
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        text = windowAreaOf(x, widget->processId(), "Text widget");
        return text.has_value();
    }));
    clickAt(text->x + text->width / 2, text->y + text->height / 2);
    // The keyboard focus comes a moment before the window manager names the active window,
    // which tells the program in which application the keys are typed.
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        return focusIsIn(*text) && activeWindowPid() == widget->processId();
    })) << "no focus in the text widget";
    type(QStringLiteral(" xpln "));
    EXPECT_TRUE(widgetShows(*widget, QStringLiteral("xfrm Plain text "))) << widget->lastText().toStdString();
}

// The fill-in form's Edit opens the editor on the snippet the form came from.
TEST_F(EditorEndToEndTest, theFillInFormsEditOpensTheEditorOnItsSnippet)
{
    installLibrary([this](Quillet::PersistenceController& controller) {
        Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
        Quillet::JtSnippet* form =
            snippetIn(work, QStringLiteral("Form"), QStringLiteral("Dear %textfield:name=Who:textfield%"));
        form->setAbbreviation(QStringLiteral("xfrm"));
        snippetUuid = form->uuid();
        snippetIn(work, QStringLiteral("Other"), QStringLiteral("Other text"));
    });
    std::unique_ptr<Follower> widget;
    const std::optional<ScreenRect> form = startAndOpenAFillInForm(widget, QStringLiteral("xfrm "));
    ASSERT_TRUE(form) << "no fill-in window";

    // The buttons' words stand in the form's last line of text: Cancel, then Edit.
    const ScreenRect bottom{form->x, form->y + form->height - 48, form->width, 48};
    ScreenRect buttonLine;
    QList<Band> words;
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        const QList<Band> lines = bands(bottom, isText);
        if (lines.isEmpty())
            return false;
        // The underline of a button's key letter stands as a thin band of its own below the words.
        Band line = lines.last();
        if (lines.size() > 1 && line.bottom - line.top < 3)
            line.top = lines[lines.size() - 2].top;
        buttonLine = {form->x, bottom.y + line.top, form->width / 2, line.bottom - line.top + 1};
        words = columnsOf(buttonLine, isText, 8);
        return words.size() >= 2;
    })) << "no Edit button";
    clickAt(buttonLine.x + words[1].centre(), buttonLine.y + buttonLine.height / 2);

    std::optional<ScreenRect> editor;
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] {
            editor = windowAreaOf(x, quillet->processId(), "Snippet Editor");
            return editor.has_value();
        },
        std::chrono::seconds(20)))
        << "no editor window";
    EXPECT_FALSE(windowAreaOf(x, quillet->processId(), "Complete your snippet"));
    // The folder comes selected first, then the snippet's row.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !selectedBands(listOf(*editor)).isEmpty(); }))
        << "no snippet selected";
    // The list may mark its first row before the snippet is chosen; the snippet's text in the
    // detail column shows that it was.
    constexpr int belowToolbar = 36;
    const ScreenRect firstLine{editor->x + 560, editor->y + belowToolbar, 400, 40};
    ASSERT_TRUE(XvfbServer::waitFor([&] { return textIsDrawnIn(firstLine); }, std::chrono::seconds(10)))
        << "the snippet's text is not shown";
    // The selection is stored when the program quits; the snippet menu quits it.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    fixture->press(kAlt);
    fixture->tap(kF4);
    fixture->release(kAlt);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Snippet Editor"); }));
    ASSERT_TRUE(chooseFromTheSnippetMenu({kDown, kEnd, kReturn}));
    ASSERT_TRUE(quillet->waitForFinished(15000));
    Platform::Defaults standard(folder.filePath(QStringLiteral("home/config/Quillet/Quillet.conf")));
    EXPECT_EQ(Quillet::SettingsController(standard, nullptr).selectedSnippetUUIDs(),
              QStringList{snippetUuid});
}

TEST_F(EditorEndToEndTest, altEInTheFillInFormOpensTheEditor)
{
    installLibrary([this](Quillet::PersistenceController& controller) {
        Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
        snippetIn(work, QStringLiteral("Other"), QStringLiteral("Other text"));
        Quillet::JtSnippet* form =
            snippetIn(work, QStringLiteral("Form"), QStringLiteral("Dear %textfield:name=Who:textfield%"));
        form->setAbbreviation(QStringLiteral("xfrm"));
    });
    std::unique_ptr<Follower> widget;
    const std::optional<ScreenRect> form = startAndOpenAFillInForm(widget, QStringLiteral("xfrm "));
    ASSERT_TRUE(form) << "no fill-in window";
    // The form has the keyboard: the window manager made it active and the answer has the focus.
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] { return activeWindowPid() == quillet->processId() && focusIsIn(*form); }))
        << "the form did not take the keyboard";
    fixture->press(kAlt);
    fixture->tap(kE);
    fixture->release(kAlt);

    const std::optional<ScreenRect> editor = windowAppearing("Snippet Editor");
    ASSERT_TRUE(editor) << "no editor window";
    EXPECT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Complete your snippet"); }))
        << "the fill-in window stayed";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !selectedBands(listOf(*editor)).isEmpty(); }))
        << "no snippet selected";
}

TEST_F(EditorEndToEndTest, aSnippetDraggedOntoAnotherFolderStaysThereAfterARestart)
{
    installLibrary([this](Quillet::PersistenceController& controller) {
        // The fixed entries are there from the start, so the sidebar's rows stay where they are.
        for (const Quillet::CategoryType type : Quillet::EnumCases<Quillet::CategoryType>::all)
            if (type != Quillet::CategoryType::Folder && type != Quillet::CategoryType::SharedFolder)
                controller.fetchOrCreateCategory(type);
        Quillet::JtCategory* first = folderIn(controller, QStringLiteral("First"), 0);
        folderIn(controller, QStringLiteral("Second"), 1);
        snippetUuid = snippetIn(first, QStringLiteral("Moving"), QStringLiteral("On the move"))->uuid();
        lastSelectedFolder = first->uuid().value_or(QString());
        lastSelectedSnippets = {snippetUuid};
    });
    const char* folderOf = R"(SELECT c."title" FROM "Snippet" s JOIN "Category" c ON c."Z_PK" = s."category")"
                           R"( WHERE s."uuid" = ?)";
    ASSERT_EQ(storedValue(store, folderOf, snippetUuid), QStringLiteral("First"));
    startQuillet();
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));

    // The first folder and its snippet come selected (the last selection comes back a moment
    // after the window shows); the second folder is the one entry below.
    const ScreenRect sidebar = sidebarOf(*editor);
    const ScreenRect list = listOf(*editor);
    QList<Band> row;
    std::optional<Band> second;
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] {
            row = selectedBands(list);
            second = entryBelowTheSelectedOne(sidebar);
            return row.size() == 1 && second;
        },
        std::chrono::seconds(10)))
        << "the first folder and its snippet are not selected";
    const int secondY = sidebar.y + second->centre();

    // The row is taken by its title, where the inline title field lies over it.
    drag(list.x + 60, list.y + row.first().centre(), sidebar.x + 60, secondY);
    EXPECT_TRUE(XvfbServer::waitFor(
        [&] { return storedValue(store, folderOf, snippetUuid) == QStringLiteral("Second"); },
        std::chrono::seconds(10)))
        << storedValue(store, folderOf, snippetUuid).value_or(QStringLiteral("<none>")).toStdString();
    closeTheEditorAndQuit(*editor);

    startQuillet();
    EXPECT_EQ(storedValue(store, folderOf, snippetUuid), QStringLiteral("Second"));
    const std::optional<ScreenRect> reopened = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(reopened);
    // The first folder comes selected again a moment after the window shows: a click before
    // that would be undone by it.
    const ScreenRect reopenedSidebar = sidebarOf(*reopened);
    std::optional<Band> secondAgain;
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] {
            secondAgain = entryBelowTheSelectedOne(reopenedSidebar);
            return secondAgain.has_value();
        },
        std::chrono::seconds(10)))
        << "the first folder is not selected again";
    // A click on a folder within a moment of the last change of folder is taken for its echo
    // and dropped; like a person, the test then clicks once more.
    const int secondAgainY = reopenedSidebar.y + secondAgain->centre();
    const auto secondIsSelected = [&] {
        return !selectedBands({reopenedSidebar.x, secondAgainY - 2, reopenedSidebar.width, 4}).isEmpty();
    };
    for (int attempt = 0; attempt < 5 && !secondIsSelected(); ++attempt) {
        clickAt(reopenedSidebar.x + 60, secondAgainY);
        XvfbServer::waitFor(secondIsSelected, std::chrono::seconds(2));
    }
    ASSERT_TRUE(secondIsSelected()) << "the second folder is not selected";
    // The second folder lists it.
    ASSERT_FALSE(waitForBands(listOf(*reopened),
                              [](int red, int green, int blue) {
                                  return isText(red, green, blue) || isHighlight(red, green, blue);
                              })
                     .isEmpty())
        << "the second folder lists nothing";
    closeTheEditorAndQuit(*reopened);
}

// A click on a row selects it and no more: Delete then moves the snippet to the trash, with its
// title as it was.
TEST_F(EditorEndToEndTest, aClickOnARowThenDeleteTrashesTheSnippetWithItsTitleUnchanged)
{
    QString greetingUuid;
    installLibrary([&](Quillet::PersistenceController& controller) {
        Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
        greetingUuid = snippetIn(work, QStringLiteral("Greeting"), QStringLiteral("Hello"))->uuid();
        Quillet::JtSnippet* signature = snippetIn(work, QStringLiteral("Signature"), QStringLiteral("Regards"));
        // Last time the other snippet was selected.
        lastSelectedFolder = work->uuid().value_or(QString());
        lastSelectedSnippets = {signature->uuid()};
    });
    const char* titleOf = R"(SELECT "title" FROM "Snippet" WHERE "uuid" = ?)";
    const char* trashedOf = R"(SELECT "deletionDate" IS NOT NULL FROM "Snippet" WHERE "uuid" = ?)";
    ASSERT_EQ(storedValue(store, trashedOf, greetingUuid), QStringLiteral("0"));
    startQuillet();
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));

    // The selected row shows in the selection's colour; the other row's title is dark text.
    const ScreenRect list = listOf(*editor);
    QList<Band> greeting;
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] {
            const QList<Band> selected = selectedBands(list);
            greeting.clear();
            if (selected.size() == 1)
                for (const Band& band : bands(list, isText))
                    if (band.bottom < selected.first().top || band.top > selected.first().bottom)
                        greeting.append(band);
            return !greeting.isEmpty();
        },
        std::chrono::seconds(10)))
        << "the rows are not shown";
    // On the title, which a click on an unselected row only selects. The pointer over the row
    // first lays the row's fields over it (the add button of the empty abbreviation shows); the
    // click then shows on the row, and Delete is pressed only after that.
    const int titleY = list.y + greeting.first().centre();
    const ScreenRect row{list.x, titleY - 4, list.width, 8};
    const QList<unsigned long> away = pixels(row);
    moveTo(list.x + 60, titleY);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return pixels(row) != away; }, std::chrono::seconds(5)))
        << "no fields under the pointer";
    const QList<unsigned long> hovered = pixels(row);
    clickAt(list.x + 60, titleY);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return pixels(row) != hovered; }, std::chrono::seconds(5)))
        << "the click did not show";
    constexpr unsigned kDelete = 119;
    fixture->tap(kDelete);
    EXPECT_TRUE(XvfbServer::waitFor([&] { return storedValue(store, trashedOf, greetingUuid) == QStringLiteral("1"); },
                                    std::chrono::seconds(10)))
        << "not in the trash";
    EXPECT_EQ(storedValue(store, titleOf, greetingUuid), QStringLiteral("Greeting"));
    closeTheEditorAndQuit(*editor);
    EXPECT_EQ(storedValue(store, titleOf, greetingUuid), QStringLiteral("Greeting"));
    EXPECT_EQ(storedValue(store, trashedOf, greetingUuid), QStringLiteral("1"));
}

// A keyboard user makes a snippet, types its title, abbreviation and text, moves it to another
// folder through the row's menu (Shift+F10), trashes it and puts it back; no pointer at all.
TEST_F(EditorEndToEndTest, aSnippetIsMadeMovedTrashedAndRestoredWithTheKeysAlone)
{
    installLibrary([&](Quillet::PersistenceController& controller) {
        Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
        folderIn(controller, QStringLiteral("Home"), 1);
        lastSelectedFolder = work->uuid().value_or(QString());
    });
    const char* count = R"(SELECT count(*) FROM "Snippet" WHERE "uuid" IS NOT ?)";
    const char* folderOf = R"(SELECT c."title" FROM "Snippet" s JOIN "Category" c ON c."Z_PK" = s."category")"
                           R"( WHERE s."title" = ?)";
    const char* abbreviationOf = R"(SELECT "abbreviation" FROM "Snippet" WHERE "title" = ?)";
    const char* textOf = R"(SELECT "plainText" FROM "Snippet" WHERE "title" = ?)";
    const char* trashedOf = R"(SELECT "deletionDate" IS NOT NULL FROM "Snippet" WHERE "title" = ?)";
    const QString greeting = QStringLiteral("Greeting");
    const auto stored = [&](const char* query) { return storedValue(store, query, greeting); };
    const auto becomes = [&](const char* query, const QString& expected) {
        const bool became = XvfbServer::waitFor([&] { return stored(query) == expected; }, std::chrono::seconds(10));
        if (!became)
            ADD_FAILURE() << query << ": " << stored(query).value_or(QStringLiteral("<none>")).toStdString();
        return became;
    };
    const auto chord = [this](unsigned modifier, unsigned key) {
        fixture->press(modifier);
        fixture->tap(key);
        fixture->release(modifier);
    };
    const auto tapTimes = [this](unsigned key, int times) {
        for (int i = 0; i < times; ++i)
            fixture->tap(key);
    };
    const auto popupsBecome = [this](int popups) {
        return XvfbServer::waitFor([&] { return QuilletTest::popupsOf(x, quillet->processId()) == popups; },
                                   std::chrono::seconds(5));
    };
    // "Move to" is the row menu's third item; its submenu lists All Snippets and the folders,
    // "Home" last. Keys go to a menu once it is on the screen.
    const auto moveToHome = [&] {
        chord(kShift, kF10);
        ASSERT_TRUE(popupsBecome(1)) << "no row menu";
        tapTimes(kDown, 3);
        fixture->tap(kRight);
        ASSERT_TRUE(popupsBecome(2)) << "no Move to menu";
        fixture->tap(kUp); // from the first entry round to the last
        fixture->tap(kReturn);
    };
    // From the list three stops back (search field, Add Folder) to the sidebar, `steps` entries
    // up or down with the arrow key (each one selects the entry it reaches), and, once the
    // entry's list shows the snippet, forward again to the list.
    const auto listOfTheEntry = [&](const ScreenRect& sidebar, const ScreenRect& list, unsigned arrow, int steps) {
        const QList<unsigned long> before = pixels(list);
        for (int i = 0; i < 3; ++i)
            chord(kShift, kTab);
        const auto selectedTop = [&] {
            const QList<Band> selected = selectedBands(sidebar);
            return selected.isEmpty() ? -1 : selected.first().top;
        };
        for (int step = 1; step <= steps; ++step) {
            const int was = selectedTop();
            fixture->tap(arrow);
            if (!XvfbServer::waitFor([&] { return selectedTop() != was && selectedTop() >= 0; },
                                     std::chrono::seconds(5))) {
                ADD_FAILURE() << "arrow key " << step << " of " << steps << ": the selection stays at " << was;
                return false;
            }
        }
        const bool shown = XvfbServer::waitFor(
            [&] { return pixels(list) != before && !bands(list, isText).isEmpty(); }, std::chrono::seconds(10));
        tapTimes(kTab, 3);
        return shown;
    };
    startQuillet();
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    // Ctrl+N as soon as the window has the keys, before last time's folder is back: the new
    // snippet goes there once it is.
    chord(kControl, kN);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return storedValue(store, count, QString()) == QStringLiteral("1"); },
                                    std::chrono::seconds(10)))
        << "no new snippet";
    // The fixed entries are made at the first start, a moment after the window shows: the
    // sidebar then lists eight in dark text, and the folder that is not selected.
    const ScreenRect sidebar = sidebarOf(*editor);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return bands(sidebar, isText).size() >= 9; }, std::chrono::seconds(20)))
        << "the sidebar is not complete";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !selectedBands(sidebar).isEmpty(); }, std::chrono::seconds(10)))
        << "no folder selected";

    // Ctrl+N left the keys in the new row's title; Tab goes on to its abbreviation, Tab again
    // to its text.
    type(greeting);
    fixture->tap(kTab);
    type(QStringLiteral("xgr"));
    fixture->tap(kReturn);
    ASSERT_TRUE(becomes(abbreviationOf, QStringLiteral("xgr")));
    EXPECT_TRUE(becomes(folderOf, QStringLiteral("Work")));
    fixture->tap(kTab);
    selectAll();
    type(QStringLiteral("Hello there"));
    ASSERT_TRUE(becomes(textOf, QStringLiteral("Hello there")));

    // Back to the row's abbreviation field, whose Escape gives the keys to the list.
    chord(kShift, kTab);
    fixture->tap(kEscape);
    moveToHome();
    ASSERT_TRUE(becomes(folderOf, QStringLiteral("Home")));

    // In Home the row menu's last item trashes the snippet.
    const ScreenRect list = listOf(*editor);
    ASSERT_TRUE(listOfTheEntry(sidebar, list, kDown, 1)) << "Home does not list the snippet";
    chord(kShift, kF10);
    ASSERT_TRUE(popupsBecome(1)) << "no row menu in Home";
    fixture->tap(kUp);
    fixture->tap(kReturn);
    ASSERT_TRUE(becomes(trashedOf, QStringLiteral("1")));

    // In the Trash the row menu moves the snippet back.
    // Up from Home: Work, then over the Folders title to the Trash.
    ASSERT_TRUE(listOfTheEntry(sidebar, list, kUp, 2)) << "the Trash does not list the snippet";
    moveToHome();
    EXPECT_TRUE(becomes(trashedOf, QStringLiteral("0")));
    EXPECT_EQ(stored(folderOf), QStringLiteral("Home"));
    EXPECT_EQ(stored(textOf), QStringLiteral("Hello there"));
    closeTheEditorAndQuit(*editor);
    EXPECT_EQ(stored(trashedOf), QStringLiteral("0"));
    EXPECT_EQ(stored(abbreviationOf), QStringLiteral("xgr"));
}

// A collection and a CSV file handed to a second start (as the desktop entry starts it): the
// sheet and the CSV window are answered with the keys, the snippets land in the chosen folder
// and an imported abbreviation expands in another application.
TEST_F(EditorEndToEndTest, filesHandedToASecondStartAreImportedIntoTheChosenFolderAndExpand)
{
    installLibrary([](Quillet::PersistenceController& controller) { folderIn(controller, QStringLiteral("Work"), 0); });
    QTemporaryDir files;
    Platform::PropertyList record = Platform::PropertyList::dictionary();
    record.insert(QStringLiteral("label"), Platform::PropertyList::string(QStringLiteral("From the collection")));
    record.insert(QStringLiteral("abbreviation"), Platform::PropertyList::string(QStringLiteral("xtei")));
    record.insert(QStringLiteral("plainText"), Platform::PropertyList::string(QStringLiteral("Collected text")));
    Platform::PropertyList collection = Platform::PropertyList::dictionary();
    collection.insert(QStringLiteral("snippetsTE2"), Platform::PropertyList::array({record}));
    const QString collectionFile = files.filePath(QStringLiteral("Mail.textexpander"));
    const QString csvFile = files.filePath(QStringLiteral("rows.csv"));
    for (const auto& [path, bytes] : {std::pair{collectionFile, collection.toBinary()},
                                      std::pair{csvFile, QByteArray("Title,Abbreviation,Text\nFrom CSV,xcsv,Row text\n")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    startQuillet();
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(QUILLET_BINARY), {collectionFile, csvFile});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);

    // The sheet: End picks the last folder, Return confirms.
    const auto windowWithFocus = [&](const QByteArray& title) {
        std::optional<ScreenRect> shown;
        XvfbServer::waitFor(
            [&] {
                shown = windowAreaOf(x, quillet->processId(), title);
                return shown && focusIsIn(*shown);
            },
            std::chrono::seconds(20));
        return shown && focusIsIn(*shown);
    };
    ASSERT_TRUE(windowWithFocus("Import Snippets")) << "no import sheet";
    fixture->tap(kEnd);
    fixture->tap(kReturn);

    // The CSV window opens on its separator; the three columns are chosen in turn.
    ASSERT_TRUE(windowWithFocus("CSV Import Options")) << "no CSV window";
    for (const int downs : {1, 2, 3}) {
        fixture->tap(kTab);
        if (downs == 1)
            fixture->tap(kTab); // past the header check box
        for (int i = 0; i < downs; ++i)
            fixture->tap(kDown);
    }
    fixture->tap(kReturn);

    const char* folderOf = R"(SELECT c."title" FROM "Snippet" s JOIN "Category" c ON c."Z_PK" = s."category")"
                           R"( WHERE s."abbreviation" = ?)";
    const char* textOf = R"(SELECT "plainText" FROM "Snippet" WHERE "abbreviation" = ?)";
    for (const auto& [abbreviation, text] : {std::pair{"xtei", "Collected text"}, std::pair{"xcsv", "Row text"}}) {
        EXPECT_TRUE(XvfbServer::waitFor(
            [&] { return storedValue(store, textOf, QString::fromUtf8(abbreviation)) == QString::fromUtf8(text); },
            std::chrono::seconds(20)))
            << abbreviation;
        EXPECT_EQ(storedValue(store, folderOf, QString::fromUtf8(abbreviation)), QStringLiteral("Work")) << abbreviation;
    }

    auto widget = Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
    ASSERT_TRUE(widget->waitForLine("ready"));
    type(QStringLiteral("xcsv "));
    EXPECT_TRUE(widgetShows(*widget, QStringLiteral("Row text "))) << widget->lastText().toStdString();
}

// A folder's shortcut recorded in its settings sheet by pressing it is in force at once: pressed
// over another application it opens the snippet menu on that folder alone, whose first result
// for a search the menu shared by both folders would not give.
TEST_F(EditorEndToEndTest, aFolderShortcutRecordedInTheFolderSheetOpensTheMenuOnThatFolder)
{
    installLibrary([this](Quillet::PersistenceController& controller) {
        Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
        Quillet::JtCategory* home = folderIn(controller, QStringLiteral("Home"), 1);
        snippetIn(work, QStringLiteral("Greeting Work"), QStringLiteral("Hello from Work"));
        snippetIn(home, QStringLiteral("Greeting Home"), QStringLiteral("Hello from Home"));
        lastSelectedFolder = work->uuid().value_or(QString());
    });
    const auto chord = [this](std::initializer_list<unsigned> modifiers, unsigned key) {
        for (const unsigned modifier : modifiers)
            fixture->press(modifier);
        fixture->tap(key);
        for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
            fixture->release(*it);
    };
    const char* shortcutOf = R"(SELECT "shortcutKeyCode" FROM "Category" WHERE "title" = ?)";
    startQuillet();
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));

    // Work is selected once the sidebar is complete; Home is the last row, below it. A click
    // selects Home and gives the sidebar the keys; its row menu's third item opens the folder's
    // settings.
    const ScreenRect sidebar = sidebarOf(*editor);
    QList<Band> below;
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        const QList<Band> selected = selectedBands(sidebar);
        const QList<Band> rows = bands(sidebar, isText);
        below.clear();
        for (const Band& band : rows)
            if (!selected.isEmpty() && band.top > selected.first().bottom)
                below.append(band);
        return rows.size() >= 9 && below.size() == 1;
    }, std::chrono::seconds(20))) << "the sidebar does not show Work selected above Home";
    const Band* const home = &below.first();
    const int homeY = sidebar.y + home->centre();
    clickAt(sidebar.x + 60, homeY);
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] { return !selectedBands({sidebar.x, homeY - 2, sidebar.width, 4}).isEmpty(); }))
        << "Home was not selected";
    chord({kShift}, kF10);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return QuilletTest::popupsOf(x, quillet->processId()) == 1; },
                                    std::chrono::seconds(5)))
        << "no folder menu";
    // The menu takes the keys a moment after it shows: Down until it marks its first item.
    ASSERT_TRUE(markTheMenusFirstItem()) << "the folder menu takes no keys";
    for (int i = 0; i < 2; ++i)
        fixture->tap(kDown);
    fixture->tap(kReturn);
    std::optional<ScreenRect> sheet;
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        sheet = windowAreaOf(x, quillet->processId(), "Folder settings");
        return sheet && focusIsIn(*sheet);
    }, std::chrono::seconds(10))) << "no folder sheet";

    // A click on the recorder, right of its caption "Folder Shortcut" (the second caption of the
    // sheet), starts it; like a person, the test presses a chord once the recorder shows that it
    // records. A chord that another client holds is refused with an alert, whose OK goes back to
    // recording; the next chord is recorded, and Return is the sheet's "Done".
    XGrabKey(x, kH, ControlMask | Mod1Mask, DefaultRootWindow(x), True, GrabModeAsync, GrabModeAsync);
    XSync(x, False);
    // Title, Folder Shortcut, Creation date, Expand abbreviation in: the sheet is drawn.
    QList<Band> captions;
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        captions = bands({sheet->x + 10, sheet->y, 140, sheet->height}, isText);
        return captions.size() >= 4;
    })) << "the sheet shows " << captions.size() << " captions";
    const ScreenRect recorder{sheet->x + sheet->width / 2, sheet->y + captions[1].top - 4, sheet->width / 2 - 50,
                              captions[2].top - captions[1].top - 8};
    // The button says "Record Shortcut", then the shorter "Type Shortcut" while it records (a
    // pressed button only looks sunken).
    const auto textWidth = [&] {
        const QList<unsigned long> area = pixels(recorder);
        int left = recorder.width, right = -1;
        for (qsizetype i = 0; i < area.size(); ++i) {
            const unsigned long pixel = area.at(i);
            if (isText(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff))) {
                left = std::min(left, int(i % recorder.width));
                right = std::max(right, int(i % recorder.width));
            }
        }
        return right - left;
    };
    const int idle = textWidth();
    clickAt(recorder.x + recorder.width / 2, sheet->y + captions[1].bottom + 6);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return textWidth() < idle - 6; }, std::chrono::seconds(5)))
        << "the recorder does not record";
    chord({kControl, kAlt}, kH);
    std::optional<ScreenRect> alert;
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        alert = windowAreaOf(x, quillet->processId(), "The key combination Ctrl+Alt+H cannot be used");
        return alert && focusIsIn(*alert);
    }, std::chrono::seconds(10))) << "no alert for a chord another program holds";
    fixture->tap(kReturn);
    ASSERT_TRUE(XvfbServer::waitFor([&] {
        return !windowAreaOf(x, quillet->processId(), "The key combination") && focusIsIn(*sheet);
    }));
    chord({kControl, kAlt}, kJ);
    fixture->tap(kReturn);
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] { return storedValue(store, shortcutOf, QStringLiteral("Home")) == QStringLiteral("38"); },
        std::chrono::seconds(10)))
        << storedValue(store, shortcutOf, QStringLiteral("Home")).value_or(QStringLiteral("<none>")).toStdString();
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Folder settings"); }));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    closeTheEditor(*editor);

    auto widget =
        Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
    ASSERT_TRUE(widget->waitForLine("ready"));
    chord({kControl, kAlt}, kJ);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return QuilletTest::popupsOf(x, quillet->processId()) == 1; }))
        << "the folder's shortcut opened no menu";
    // Typed before the menu holds the keyboard, the search would go to the widget; typing in
    // the list goes on in the search field.
    ASSERT_TRUE(markTheMenusFirstItem()) << "the menu does not take the keys";
    type(QStringLiteral("greeting\n"));
    EXPECT_TRUE(widgetShows(*widget, QStringLiteral("Hello from Home"))) << widget->lastText().toStdString();
}
namespace {

// Qt's text fields take Ctrl+K (delete to the end of the line) and may take Ctrl+D under the
// X11 key scheme; the menu's commands come first, also with the keyboard in the list's search
// field (which Ctrl+F focuses).
TEST_F(EditorEndToEndTest, ctrlDAndCtrlKInTheSearchFieldReachTheMenusCommands)
{
    installLibrary([this](Quillet::PersistenceController& controller) {
        Quillet::JtCategory* work = folderIn(controller, QStringLiteral("Work"), 0);
        Quillet::JtSnippet* letter = snippetIn(work, QStringLiteral("Letter"), QString());
        letter->setFormatted(Quillet::SnippetType::formatted);
        letter->setTextFromAttributedString(Platform::AttributedString(QStringLiteral("Dear")));
        lastSelectedFolder = work->uuid().value_or(QString());
        lastSelectedSnippets = {letter->uuid()};
    });
    startQuillet();
    const std::optional<ScreenRect> editor = openEditorFromTheSnippetMenu();
    ASSERT_TRUE(editor) << "no editor window";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    const ScreenRect list = listOf(*editor);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !selectedBands(list).isEmpty(); }, std::chrono::seconds(10)))
        << "the letter is not selected";
    const char* count = R"(SELECT count(*) FROM "Snippet" WHERE "uuid" IS NOT ?)";
    ASSERT_EQ(storedValue(store, count, QString()), QStringLiteral("1"));

    constexpr unsigned kF = 41;
    constexpr unsigned kD = 40;
    constexpr unsigned kK = 45;
    const auto chord = [this](unsigned key) {
        fixture->press(kControl);
        fixture->tap(key);
        fixture->release(kControl);
    };
    const ScreenRect search{editor->x + 230, editor->y + menuBarHeight + 27, 300, 20};
    const QList<unsigned long> before = pixels(search);
    chord(kF);
    type(QStringLiteral("Let"));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return pixels(search) != before; }, std::chrono::seconds(5)))
        << "the search field did not get the keys";
    // With the caret before the text, a key the field took would delete it.
    fixture->tap(kHome);
    chord(kD);
    EXPECT_TRUE(XvfbServer::waitFor([&] { return storedValue(store, count, QString()) == QStringLiteral("2"); },
                                    std::chrono::seconds(10)))
        << storedValue(store, count, QString()).value_or(QStringLiteral("<none>")).toStdString();
    chord(kK);
    EXPECT_TRUE(XvfbServer::waitFor([&] { return windowAreaOf(x, quillet->processId(), "Add or edit Link").has_value(); },
                                    std::chrono::seconds(10)))
        << "no link dialog";
    fixture->tap(kEscape);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Add or edit Link"); }));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    closeTheEditorAndQuit(*editor);
}

} // namespace

namespace {

// A crash leaves a report; the next start asks, and Send without a configured address saves the
// report with the user's description.
TEST_F(EditorEndToEndTest, afterACrashTheNextStartAsksAndSendSavesTheReportWithTheDescription)
{
    installGreetingLibrary();
    const QString crashes = QDir(environment.value(QStringLiteral("XDG_STATE_HOME"))).filePath(QStringLiteral("Quillet/crashes"));
    ASSERT_FALSE(environment.value(QStringLiteral("XDG_STATE_HOME")).isEmpty());
    startQuillet();
    ::kill(pid_t(quillet->processId()), SIGSEGV);
    ASSERT_TRUE(quillet->waitForFinished(15000));
    EXPECT_EQ(quillet->exitStatus(), QProcess::CrashExit);
    const QStringList reports = QDir(crashes).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile report(QDir(crashes).filePath(reports.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray written = report.readAll();
    EXPECT_TRUE(written.contains("Signal: SIGSEGV")) << written.toStdString();

    startQuillet();
    std::optional<ScreenRect> consent;
    ASSERT_TRUE(XvfbServer::waitFor(
        [&] {
            consent = windowAreaOf(x, quillet->processId(), "Quillet crashed");
            return consent.has_value();
        },
        std::chrono::seconds(20)))
        << "no consent window";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*consent); }));
    type(QStringLiteral("Clicked Export"));
    // From the description past the contact switch and Don't Send to Send.
    for (int i = 0; i < 3; ++i)
        fixture->tap(kTab);
    constexpr unsigned kSpace = 65;
    fixture->tap(kSpace);
    const QString saved = QDir(crashes).filePath(QStringLiteral("saved"));
    QByteArray description;
    EXPECT_TRUE(XvfbServer::waitFor(
        [&] {
            const QStringList folders = QDir(saved).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            if (folders.isEmpty())
                return false;
            QFile file(QDir(QDir(saved).filePath(folders.first())).filePath(QStringLiteral("UserProvidedDescription.txt")));
            description = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return !description.isEmpty();
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(description, QByteArray("Name: /\n\nEmail Address: /\n\nDescription: Clicked Export\n\n"));
    EXPECT_TRUE(XvfbServer::waitFor([&] { return !QFile::exists(report.fileName()); }));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Quillet crashed"); }));
    // The notice says where the report is; Return closes it.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return windowAreaOf(x, quillet->processId(), "Crash Report").has_value(); }));
    fixture->tap(kReturn);
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Crash Report"); }));
    ASSERT_TRUE(chooseFromTheSnippetMenu({kEnd, kReturn}));
    ASSERT_TRUE(quillet->waitForFinished(15000));
    EXPECT_EQ(quillet->exitCode(), 0);
    // A run that ended normally leaves no report behind.
    EXPECT_TRUE(QDir(crashes).entryList({QStringLiteral("crash-*.txt")}, QDir::Files).isEmpty());
}

} // namespace

// A new user's first macro: Insert Macro puts a text field into the snippet and opens its
// editor at once; the field named there and saved is the one the fill-in form asks for when
// the abbreviation is typed in another application.
TEST_F(EditorEndToEndTest, aTextFieldInsertedAndNamedInItsEditorIsAskedForWhenTheSnippetExpands)
{
    installOneSnippetInWork(QStringLiteral("Greeting"), QStringLiteral("Hello "), QStringLiteral("xhlo"));
    startQuillet();
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    const std::optional<ScreenRect> editor = openEditorWithTheCaretAtTheTextsEnd();
    ASSERT_TRUE(editor);

    // Ctrl+2 is the menu's Text entry; the editor of the new field.
    const std::optional<ScreenRect> sheet = insertMacroAndWaitForItsEditor(kTwo);
    ASSERT_TRUE(sheet);
    // The label field has the keyboard; Tab goes on to the default text; Ctrl+Return saves.
    type(QStringLiteral("city"));
    fixture->tap(kTab);
    type(QStringLiteral("Perth"));
    fixture->press(kControl);
    fixture->tap(kReturn);
    fixture->release(kControl);
    EXPECT_TRUE(storedTextBecomes(QStringLiteral("Hello %textfield:name=city:default=Perth:textfield%"),
                                  std::chrono::seconds(10)))
        << storedText(store, snippetUuid).value_or(QStringLiteral("<none>")).toStdString();
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Macro Editor"); }))
        << "the sheet stayed after saving";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    closeTheEditor(*editor);

    auto widget =
        Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
    ASSERT_TRUE(widget->waitForLine("ready"));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return activeWindowPid() == widget->processId(); }));
    ASSERT_TRUE(fixture->typeText(QStringLiteral("xhlo ")));
    const std::optional<ScreenRect> form = windowAppearing("Complete your snippet");
    ASSERT_TRUE(form) << "no fill-in window";
    // The field starts with the default given in the editor; Return pastes it.
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*form); }));
    fixture->tap(kReturn);
    EXPECT_TRUE(XvfbServer::waitFor(
        [&] {
            widget->read();
            return widget->lastText().startsWith(QStringLiteral("Hello Perth"));
        },
        std::chrono::seconds(20)))
        << widget->lastText().toStdString();
}

// A choice made in its editor: Insert Macro puts an options macro into the snippet and opens
// its editor; the two options renamed there are both offered by the fill-in form when the
// abbreviation is typed in another application.
// The editor window checks shortly after it was brought forward that it got the keyboard; a
// sheet opened over it within that time must keep the keyboard.
TEST_F(EditorEndToEndTest, aSheetOpenedAtOnceKeepsTheKeyboard)
{
    installOneSnippetInWork(QStringLiteral("Order"), QStringLiteral("Size "));
    startQuillet();
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    const std::optional<ScreenRect> editor = openEditorWithTheCaretAtTheTextsEnd();
    ASSERT_TRUE(editor);
    const std::optional<ScreenRect> sheet = insertMacroAndWaitForItsEditor(kThree);
    ASSERT_TRUE(sheet);
    // The window manager may still answer an earlier activation of the window behind; the keys
    // then come back to the sheet at once.
    XvfbServer::waitFor([&] { return !focusIsIn(*sheet); }, std::chrono::seconds(1));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*sheet); }))
        << "the editor window took the keyboard back from its sheet";
    type(QStringLiteral("size"));
    fixture->press(kControl);
    fixture->tap(kReturn);
    fixture->release(kControl);
    EXPECT_TRUE(storedTextBecomes(QStringLiteral("Size %options:name=size:default=0:name0=option 1:name1=option 2:options%"),
                                  std::chrono::seconds(10)))
        << storedText(store, snippetUuid).value_or(QStringLiteral("<none>")).toStdString();
}

TEST_F(EditorEndToEndTest, aChoiceMadeInItsEditorOffersBothOptionsWhenTheSnippetExpands)
{
    installOneSnippetInWork(QStringLiteral("Order"), QStringLiteral("Size "), QStringLiteral("xsz"));
    startQuillet();
    ASSERT_TRUE(quillet->waitForLine("Adding eventTap"));
    const std::optional<ScreenRect> editor = openEditorWithTheCaretAtTheTextsEnd();
    ASSERT_TRUE(editor);

    // Ctrl+3 is the menu's Options entry.
    const std::optional<ScreenRect> sheet = insertMacroAndWaitForItsEditor(kThree);
    ASSERT_TRUE(sheet);
    // The label field has the keyboard; Tab passes Multiple Choice and reaches the options.
    // The first option is retyped in the editor under the list (Shift+Tab goes back), the
    // second renamed in place: F2, its new text, Return.
    type(QStringLiteral("size"));
    fixture->tap(kTab);
    fixture->tap(kTab);
    fixture->tap(kHome);
    fixture->tap(kTab);
    selectAll();
    type(QStringLiteral("Small"));
    fixture->press(kShift);
    fixture->tap(kTab);
    fixture->release(kShift);
    fixture->tap(kDown);
    fixture->tap(kF2);
    selectAll();
    type(QStringLiteral("Large"));
    fixture->tap(kReturn);
    fixture->press(kControl);
    fixture->tap(kReturn);
    fixture->release(kControl);
    EXPECT_TRUE(storedTextBecomes(QStringLiteral("Size %options:name=size:default=0:name0=Small:name1=Large:options%"),
                                  std::chrono::seconds(10)))
        << storedText(store, snippetUuid).value_or(QStringLiteral("<none>")).toStdString();
    ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Macro Editor"); }))
        << "the sheet stayed after saving";
    ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*editor); }));
    closeTheEditor(*editor);

    auto widget =
        Follower::started(environment, QUILLET_TEXT_WIDGET_HELPER, QProcess::ForwardedErrorChannel, {});
    ASSERT_TRUE(widget->waitForLine("ready"));
    ASSERT_TRUE(XvfbServer::waitFor([&] { return activeWindowPid() == widget->processId(); }));
    // The first time the chosen-in-advance option is pasted, the second time the other one,
    // reached with Tab and chosen with Space.
    const struct {
        QList<unsigned> keys;
        QString expected;
    } expansions[] = {{{}, QStringLiteral("Size Small")}, {{kTab, kSpace}, QStringLiteral("Size Large")}};
    for (const auto& expansion : expansions) {
        ASSERT_TRUE(fixture->typeText(QStringLiteral("xsz ")));
        const std::optional<ScreenRect> form = windowAppearing("Complete your snippet");
        ASSERT_TRUE(form) << "no fill-in window";
        ASSERT_TRUE(XvfbServer::waitFor([&] { return focusIsIn(*form); }));
        for (const unsigned key : expansion.keys)
            fixture->tap(key);
        fixture->tap(kReturn);
        EXPECT_TRUE(XvfbServer::waitFor(
            [&] {
                widget->read();
                return widget->lastText().contains(expansion.expected);
            },
            std::chrono::seconds(20)))
            << widget->lastText().toStdString();
        ASSERT_TRUE(XvfbServer::waitFor([&] { return !windowAreaOf(x, quillet->processId(), "Complete your snippet"); }));
        ASSERT_TRUE(XvfbServer::waitFor([&] { return activeWindowPid() == widget->processId(); }));
    }
}
