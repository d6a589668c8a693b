// The editor window with its real parts wired in, as the program builds it.
#include "Quillet/Editor/SnippetEditorWindowParts.h"

#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/Editor/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/JtSnippetEditorTextView.h"
#include "Quillet/Editor/SnippetEditorMainView.h"
#include "Quillet/Editor/SnippetsListView.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "tests/Editor/SnippetsListFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// Builds the window in the order its pieces need one another: the panel, the window around it,
// then the parts that are fitted into the window.
class WiredEditorWindow : public QuilletTest::SnippetsListFixture {
protected:
    void SetUp() override
    {
        SnippetsListFixture::SetUp();
        panel = std::make_unique<JtSnippetEditorTextPanel>(*new JtSnippetEditorTextView);
        window = std::make_unique<SnippetEditorMainView>(SnippetEditorMainView::Services{
            *navigation, sheets, *settings, *controller, *panel, [](const Platform::AttributedString&) {}});
        // The search index is handed over as a function, so it is looked up when asked for and not
        // while the parts are being made.
        parts = new SnippetEditorWindowParts(
            {*controller, *navigation, sheets, snippetList, *settings, files.standard(),
             [this]() -> SnippetSearchIndex& { return searchIndex(); }, pasteboard, [] {}},
            *window);
    }
    void TearDown() override
    {
        // The window was given a reference to the panel, so it has to go first.
        window.reset();
        panel.reset();
        SnippetsListFixture::TearDown();
    }
    void showWindow()
    {
        window->resize(1000, 500);
        window->show();
        // The application reports a focused widget only for an active window, and the test reads
        // that widget straight away.
        window->activateWindow();
        settle();
    }
    // Advances the clock and lets Qt handle its events in turn, three times. An event can start a
    // timed step and a timed step can post new events, so one round might stop halfway; together
    // the rounds cover 0.9 s.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            clock->advance(0.3);
            QApplication::processEvents();
        }
    }

    Platform::FakePasteboard pasteboard;
    std::unique_ptr<JtSnippetEditorTextPanel> panel;
    std::unique_ptr<SnippetEditorMainView> window;
    SnippetEditorWindowParts* parts = nullptr;
};

TEST_F(WiredEditorWindow, theKeyboardStartsInTheSidebarAndTabGoesThroughTheColumnsInOrder)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    ASSERT_TRUE(QApplication::focusWidget());
    // A space typed into a focused toolbar button would have made a snippet.
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Library"));

    // The list made for another entry takes its place between the sidebar and the detail.
    navigation->setSelectedCategory(work);
    // Settling after each switch lets the list for that entry be built, so Tab then meets columns
    // that were replaced and not those first made.
    settle();
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    settle();
    QStringList stops;
    // Stops early if the focus is lost, so the comparison below fails with the stops found so far
    // instead of using a null widget.
    for (int i = 0; i < 5 && QApplication::focusWidget(); ++i) {
        // The name is noted before Tab is pressed, so the first stop is where the keyboard already
        // was.
        stops.append(QApplication::focusWidget()->accessibleName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(stops, (QStringList{QStringLiteral("Library"), QStringLiteral("Add Folder"),
                                  QStringLiteral("Search snippets"), QStringLiteral("Snippets"),
                                  QStringLiteral("Snippet text")}));
}

} // namespace
