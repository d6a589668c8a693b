#pragma once

#include "tests/e2e/WindowTree.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>

struct _XDisplay;

namespace QuilletTest {

class X11Fixture;

// What a person at one screen sees of the program's menu and editor, and the clicks and keys
// they use there.
class EditorDesk {
public:
    enum : unsigned { kDown = 116, kUp = 111, kEnd = 115, kReturn = 36, kAlt = 64, kF4 = 70, kControl = 37, kA = 38, kTab = 23 };
    static constexpr unsigned leftButton = 1;
    // The columns start under the menu bar and the toolbar.
    static constexpr int menuBarHeight = 24;

    EditorDesk(::_XDisplay* x, X11Fixture& keys) : m_x(x), m_keys(keys) {}

    // A second start (with `environment`) opens the menu of the running `program`; the keys then
    // pick one of its last items ("Snippet Editor", "Settings", "Quit Quillet").
    bool chooseFromTheSnippetMenu(const QProcessEnvironment& environment, qint64 program,
                                  std::initializer_list<unsigned> keys);
    bool markTheMenusFirstItem(qint64 program);
    std::optional<ScreenRect> openEditorFromTheSnippetMenu(const QProcessEnvironment& environment, qint64 program);
    // Alt+F4 closes the editor; true once it is gone and the focus has left it.
    bool closeTheEditor(qint64 program, const ScreenRect& editor);

    // In the editor: selects All Snippets in the sidebar. What did not come, or empty.
    QString selectAllSnippets(const ScreenRect& editor);
    // In the editor: selects All Snippets, makes a new snippet there and types its title and
    // abbreviation. What did not come, or empty.
    QString makeANewSnippet(const ScreenRect& editor, const QString& title, const QString& abbreviation);
    // Puts the caret into the text view of the detail column and types `text` in place of what
    // is there. What did not come, or empty.
    QString replaceTheText(const ScreenRect& editor, const QString& text);

    bool focusIsIn(const ScreenRect& rect);
    bool textIsDrawnIn(const ScreenRect& rect);
    QList<unsigned long> pixels(const ScreenRect& rect);
    QList<Band> bands(const ScreenRect& rect, const std::function<bool(int, int, int)>& passes, int atLeast = 1);
    QList<Band> selectedBands(const ScreenRect& rect);
    void clickAt(int atX, int atY);
    void moveTo(int atX, int atY);
    void selectAll();
    qint64 activeWindowPid();

    static bool isText(int red, int green, int blue) { return red + green + blue < 300; }
    // The selection's colour: a saturated blue.
    static bool isHighlight(int red, int, int blue) { return blue > 150 && blue - red > 80; }
    // The sidebar and the snippet list at their usual widths, below the toolbar (and, for the
    // list, its search field) and above the sidebar's bottom bar.
    static ScreenRect sidebarOf(const ScreenRect& editor)
    {
        const int top = 36 + menuBarHeight;
        return {editor.x + 4, editor.y + top, 200, editor.height - top - 48};
    }
    static ScreenRect listOf(const ScreenRect& editor)
    {
        const int top = 56 + menuBarHeight;
        return {editor.x + 230, editor.y + top, 300, editor.height - top - 8};
    }

private:
    ::_XDisplay* m_x;
    X11Fixture& m_keys;
};

} // namespace QuilletTest
