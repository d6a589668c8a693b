#include "tests/e2e/EditorDesk.h"

#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/WindowTree.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <algorithm>
#include <gtest/gtest.h>

// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace QuilletTest {

bool EditorDesk::chooseFromTheSnippetMenu(const QProcessEnvironment& environment, qint64 program,
                                          std::initializer_list<unsigned> keys)
{
    // The menu ignores a start that comes within a moment of its last closing; like a
    // person, the test then starts once more.
    bool open = false;
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
        auto second = FollowedProcess::started(environment, QUILLET_BINARY, QProcess::MergedChannels, {});
        EXPECT_TRUE(second->waitForFinished(10000));
        open = XvfbServer::waitFor([&] { return popupsOf(m_x, program) == 1; }, std::chrono::seconds(2));
    }
    if (!open || !markTheMenusFirstItem(program))
        return false;
    for (const unsigned key : keys)
        m_keys.tap(key);
    return true;
}

// The menu takes the keyboard a moment after it shows, and keys typed before that reach no
// window: like a person, the test types Down until the menu marks an item. More Downs only
// mark a later item, and the keys that follow start from the last one.
bool EditorDesk::markTheMenusFirstItem(qint64 program)
{
    // A marked row, not the thin frame of the focused search field.
    const auto marked = [&] {
        const std::optional<ScreenRect> menu = popupAreaOf(m_x, program);
        if (!menu)
            return false;
        const QList<Band> found = selectedBands({menu->x, menu->y, menu->width, menu->height});
        return std::any_of(found.cbegin(), found.cend(), [](const Band& band) { return band.bottom - band.top >= 8; });
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        m_keys.tap(kDown);
        if (XvfbServer::waitFor(marked, std::chrono::milliseconds(500)))
            return true;
    }
    return false;
}

std::optional<ScreenRect> EditorDesk::openEditorFromTheSnippetMenu(const QProcessEnvironment& environment,
                                                                   qint64 program)
{
    std::optional<ScreenRect> editor;
    if (!chooseFromTheSnippetMenu(environment, program, {kEnd, kUp, kUp, kReturn}))
        return editor;
    XvfbServer::waitFor(
        [&] {
            editor = windowAreaOf(m_x, program, "Snippet Editor");
            return editor.has_value();
        },
        std::chrono::seconds(20));
    return editor;
}

bool EditorDesk::closeTheEditor(qint64 program, const ScreenRect& editor)
{
    m_keys.press(kAlt);
    m_keys.tap(kF4);
    m_keys.release(kAlt);
    // The menu opens once the window manager has taken the focus from the closed window.
    return XvfbServer::waitFor([&] { return !windowAreaOf(m_x, program, "Snippet Editor"); }) &&
           XvfbServer::waitFor([&] { return !focusIsIn(editor); });
}

QString EditorDesk::selectAllSnippets(const ScreenRect& editor)
{
    // All Snippets is the first entry, under the dim heading of the fixed entries.
    const ScreenRect sidebar = sidebarOf(editor);
    if (!XvfbServer::waitFor([&] { return textIsDrawnIn(sidebar); }))
        return QStringLiteral("no sidebar");
    const QList<Band> entries = bands(sidebar, isText);
    if (entries.isEmpty())
        return QStringLiteral("no sidebar");
    const int allSnippetsY = sidebar.y + entries.first().centre();
    clickAt(sidebar.x + 60, allSnippetsY);
    if (!XvfbServer::waitFor([&] { return !selectedBands({sidebar.x, allSnippetsY - 2, sidebar.width, 4}).isEmpty(); }))
        return QStringLiteral("All Snippets was not selected");
    return QString();
}

QString EditorDesk::makeANewSnippet(const ScreenRect& editor, const QString& title, const QString& abbreviation)
{
    if (const QString missing = selectAllSnippets(editor); !missing.isEmpty())
        return missing;

    // "New Snippet" is the first button of the toolbar, under the menu bar; the new snippet's
    // row comes selected.
    const ScreenRect toolbar{editor.x, editor.y + menuBarHeight, 200, 28};
    const QList<Band> toolbarLetters = bands(toolbar, isText);
    if (toolbarLetters.isEmpty())
        return QStringLiteral("no toolbar");
    clickAt(editor.x + 40, toolbar.y + toolbarLetters.first().centre());
    const ScreenRect list = listOf(editor);
    if (!XvfbServer::waitFor([&] { return !selectedBands(list).isEmpty(); }))
        return QStringLiteral("no new row");

    // New Snippet leaves the keys in the new row's title (it opens as the row comes selected);
    // Tab goes on to the abbreviation, Return stores it.
    selectAll();
    if (!m_keys.typeText(title))
        return QStringLiteral("the title has a character without a key");
    m_keys.tap(kTab);
    if (!m_keys.typeText(abbreviation))
        return QStringLiteral("the abbreviation has a character without a key");
    m_keys.tap(kReturn);
    return QString();
}

QString EditorDesk::replaceTheText(const ScreenRect& editor, const QString& text)
{
    // A click below the text shows the caret in the first line before the keys go.
    const ScreenRect firstLine{editor.x + 550, editor.y + 36, 400, 40};
    const QList<unsigned long> before = pixels(firstLine);
    clickAt(editor.x + editor.width - 120, editor.y + editor.height * 2 / 3);
    if (!XvfbServer::waitFor([&] { return pixels(firstLine) != before; }, std::chrono::seconds(5)))
        return QStringLiteral("no caret");
    selectAll();
    return m_keys.typeText(text) ? QString() : QStringLiteral("the text has a character without a key");
}

// The window manager gave the keyboard to the window (its frame holds the focus window).
bool EditorDesk::focusIsIn(const ScreenRect& rect)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    XWindowAttributes attributes;
    Window child;
    int rootX = 0, rootY = 0;
    return focus > PointerRoot && XGetWindowAttributes(m_x, focus, &attributes) &&
           XTranslateCoordinates(m_x, focus, DefaultRootWindow(m_x), 0, 0, &rootX, &rootY, &child) &&
           rootX >= rect.x && rootY >= rect.y && rootX < rect.x + rect.width && rootY < rect.y + rect.height;
}

// Whether the area shows dark text on a light background (not the black of an unpainted
// window, nor an empty column).
bool EditorDesk::textIsDrawnIn(const ScreenRect& rect)
{
    const QList<unsigned long> values = pixels(rect);
    int light = 0, dark = 0;
    for (const unsigned long pixel : values) {
        const int value = int((pixel >> 16) & 0xff) + int((pixel >> 8) & 0xff) + int(pixel & 0xff);
        light += value > 600 ? 1 : 0;
        dark += value < 300 ? 1 : 0;
    }
    return !values.isEmpty() && light > rect.width * rect.height / 2 && dark > 20;
}

QList<unsigned long> EditorDesk::pixels(const ScreenRect& rect)
{
    QList<unsigned long> values;
    XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), rect.x, rect.y, unsigned(rect.width),
                              unsigned(rect.height), AllPlanes, ZPixmap);
    if (!image)
        return values;
    for (int row = 0; row < rect.height; ++row)
        for (int column = 0; column < rect.width; ++column)
            values.append(XGetPixel(image, column, row));
    XDestroyImage(image);
    return values;
}

QList<Band> EditorDesk::bands(const ScreenRect& rect, const std::function<bool(int, int, int)>& passes, int atLeast)
{
    return bandsOf(m_x, rect, passes, atLeast);
}

// For the selection's colour, rows that it fills for the most part (icons are blue too).
QList<Band> EditorDesk::selectedBands(const ScreenRect& rect)
{
    // The keyboard focus frame crosses a selected row in a light line: one row, one band.
    QList<Band> merged;
    for (const Band& band : bands(rect, isHighlight, rect.width / 2))
        if (!merged.isEmpty() && band.top - merged.last().bottom <= 4)
            merged.last().bottom = band.bottom;
        else
            merged.append(band);
    return merged;
}

// The window manager can hold a click in a window until it has seen it, while keys go on at
// once: keys typed right after a click can reach the window before the click does. Wait
// for a sign of the click (a caret, a field's background) before typing.
void EditorDesk::clickAt(int atX, int atY)
{
    moveTo(atX, atY);
    m_keys.click(leftButton);
}

void EditorDesk::moveTo(int atX, int atY)
{
    XTestFakeMotionEvent(m_x, -1, atX, atY, CurrentTime);
    XSync(m_x, False);
}

void EditorDesk::selectAll()
{
    m_keys.press(kControl);
    m_keys.tap(kA);
    m_keys.release(kControl);
}

qint64 EditorDesk::activeWindowPid() { return QuilletTest::activeWindowPid(m_x); }

} // namespace QuilletTest
