/*
 * Drives a SnippetEditorTextCoordinator with a real text view, a fixture library and the fixture's
 * clock, which the tests advance by hand. Keystrokes reach the coordinator through the view's
 * textChanged signal and are stored in the snippet once storeDelay has passed on that clock. In
 * the other direction, show() or a change made to the snippet itself loads text into the view. The
 * coordinator asks for the selection through a closure, so tests can change what is selected
 * without showing anything. Pending edits are also stored on a switch, on a type change and when
 * the coordinator is destroyed.
 */
#include "Quillet/Editor/Text/SnippetEditorTextCoordinator.h"

#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/Library/LibraryFixture.h"

#include <QTest>
#include <QTextBlock>

using namespace Quillet;
using Platform::AttributedString;
using Platform::TextAttributes;

namespace {

// Changes only the weight of the default character format and passes the block format on as it
// was, so text made with it differs from plain text in nothing but boldness.
TextAttributes boldAttributes()
{
    TextAttributes attributes;
    QTextCharFormat character = attributes.charFormat();
    character.setFontWeight(QFont::Bold);
    return TextAttributes(character, attributes.blockFormat());
}

bool isBoldAt(const AttributedString& text, qsizetype position)
{
    return text.attributesAt(position).charFormat().fontWeight() == QFont::Bold;
}

class Bridge : public QuilletTest::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        SettingsController::shared().setOpenMacroSettingsAfterInsert(false);
        view = std::make_unique<JtSnippetEditorTextView>();
        view->resize(400, 200);
        // The closure returns the member afresh at each call, so assigning `selection` in a test
        // takes effect without a word to the coordinator. The view is passed by reference and has
        // to be made first.
        coordinator = std::make_unique<SnippetEditorTextCoordinator>(*view, [this] { return selection; });
        // The fixture makes this connection itself; without it no keystroke would reach the
        // coordinator. As the coordinator is the receiver, Qt drops the connection when it is
        // destroyed.
        QObject::connect(view.get(), &QTextEdit::textChanged, coordinator.get(),
                         &SnippetEditorTextCoordinator::textDidChange);
    }
    void TearDown() override
    {
        // The coordinator goes first because its destruction can still store a pending edit, which
        // needs the snippets, and because it was given the view by reference.
        coordinator.reset();
        view.reset();
        LibraryFixture::TearDown();
    }
    // Selects `s` alone and shows it, as the detail column does.
    void select(JtSnippet* s)
    {
        // The selection changes before show() is called, so an edit still pending for the previous
        // snippet has to be stored although that snippet is no longer selected.
        selection = {s};
        coordinator->show(s);
    }
    // Types and then pauses, which stores what was typed.
    void typeAtEnd(const QString& text)
    {
        typeWithoutPause(text);
        clock->advance(SnippetEditorTextCoordinator::storeDelay);
    }
    void typeWithoutPause(const QString& text)
    {
        // A load may leave the insertion point elsewhere, so it is moved to the end before typing.
        // keyClicks sends a separate key event for each character, so "123" arrives as three
        // edits.
        view->moveCursor(QTextCursor::End);
        QTest::keyClicks(view.get(), text);
    }
    // Two formatted snippets with the same plain text: one bold, one not.
    std::pair<JtSnippet*, JtSnippet*> twins()
    {
        JtSnippet* bold = snippet(QString(), SnippetType::formatted);
        bold->setTextFromAttributedString(AttributedString(QStringLiteral("Hello"), boldAttributes()));
        JtSnippet* regular = snippet(QStringLiteral("Hello"), SnippetType::formatted);
        // Both conditions are what makes the pair useful: a comparison of plain text alone would
        // take the two for the same content. EXPECT is used because ASSERT needs a function
        // returning void.
        EXPECT_EQ(bold->plainText(), regular->plainText());
        EXPECT_NE(bold->text(), regular->text());
        return {bold, regular};
    }

    QList<JtSnippet*> selection;
    std::unique_ptr<JtSnippetEditorTextView> view;
    std::unique_ptr<SnippetEditorTextCoordinator> coordinator;
};

} // namespace

TEST_F(Bridge, switchingBetweenTwinsLoadsEachAndTypingChangesOnlyTheShownOne)
{
    auto [bold, regular] = twins();
    // The whole stored text is kept, formatting included, so the comparison at the end also
    // catches a write that changes only the formatting.
    const auto regularArchive = regular->text();

    select(bold);
    EXPECT_TRUE(isBoldAt(view->attributedText(), 0));
    select(regular);
    EXPECT_FALSE(isBoldAt(view->attributedText(), 0)) << "equal plain text must not skip the load";
    select(bold);
    EXPECT_TRUE(isBoldAt(view->attributedText(), 0));

    typeAtEnd(QStringLiteral("!"));
    EXPECT_EQ(bold->plainText(), QStringLiteral("Hello!"));
    EXPECT_TRUE(isBoldAt(bold->attributedStringText(), 0));
    EXPECT_EQ(regular->text(), regularArchive);
    EXPECT_EQ(regular->plainText(), QStringLiteral("Hello"));
}

TEST_F(Bridge, undoAfterASwitchLeavesTheNewSnippetAlone)
{
    auto [bold, regular] = twins();
    select(regular);
    typeAtEnd(QStringLiteral(" there"));
    EXPECT_EQ(regular->plainText(), QStringLiteral("Hello there"));

    select(bold);
    const auto boldArchive = bold->text();
    // The load has to empty the undo stack. If the typing done in `regular` were still on it, undo
    // would change the view while `bold` is loaded.
    EXPECT_FALSE(view->document()->isUndoAvailable());
    view->undo();
    EXPECT_EQ(bold->text(), boldArchive);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(regular->plainText(), QStringLiteral("Hello there"));
}

TEST_F(Bridge, ownKeystrokesDoNotReloadSoUndoWorks)
{
    JtSnippet* s = snippet(QStringLiteral("ab"), SnippetType::plainText);
    select(s);
    typeAtEnd(QStringLiteral("cd"));
    EXPECT_EQ(s->plainText(), QStringLiteral("abcd"));
    // The text "ab" followed by "cd" puts the insertion point at 4, which holds only if storing
    // the edit does not set the view's text again.
    EXPECT_EQ(view->textCursor().position(), 4) << "a reload would move the insertion point";
    ASSERT_TRUE(view->document()->isUndoAvailable());
    // QTextDocument joins characters typed in a row into one undo step, so a single undo takes
    // away both "c" and "d".
    view->undo();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("ab"));
    clock->advance(SnippetEditorTextCoordinator::storeDelay);
    EXPECT_EQ(s->plainText(), QStringLiteral("ab")) << "an undo is stored like any edit";
}

TEST_F(Bridge, reloadsWhenTheStoredContentChangesElsewhere)
{
    JtSnippet* s = snippet(QStringLiteral("Hello"), SnippetType::formatted);
    select(s);
    // A range is a position and a length, so {2, 0} is an insertion point after "He". It has to
    // survive the reload below, which no call to show() asks for.
    view->setSelectedTextRange({2, 0});
    // Same plain text, new formatting: a macro edit or a synced change.
    s->setTextFromAttributedString(AttributedString(QStringLiteral("Hello"), boldAttributes()));
    EXPECT_TRUE(isBoldAt(view->attributedText(), 0));
    EXPECT_EQ(view->selectedTextRange(), (Platform::TextRange{2, 0}));

    // A shorter text keeps the selection within it.
    view->setSelectedTextRange({4, 1});
    // The range {4, 1} covers the "o" of "Hello". In "Hi", of length 2, the position is cut to 2
    // and nothing is left to select, which gives {2, 0}.
    s->setTextFromAttributedString(AttributedString(QStringLiteral("Hi")));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("Hi"));
    EXPECT_EQ(view->selectedTextRange(), (Platform::TextRange{2, 0}));
}

TEST_F(Bridge, aTypeChangeSetsTheViewUpWithoutReloading)
{
    JtSnippet* s = snippet(QStringLiteral("abc"), SnippetType::plainText);
    select(s);
    // The pause stores the "d" first, so at the type change the view and the snippet hold the same
    // text.
    typeAtEnd(QStringLiteral("d"));
    s->setFormatted(SnippetType::code);
    coordinator->show(s);
    EXPECT_EQ(view->shownSnippetType(), SnippetType::code);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("abcd"));
}

TEST_F(Bridge, writesOnlyWhileTheLoadedSnippetIsTheSoleSelection)
{
    JtSnippet* a = snippet(QStringLiteral("a"));
    JtSnippet* b = snippet(QStringLiteral("b"));
    select(a);

    const struct {
        const char* name;
        QList<JtSnippet*> selected;
    } cases[] = {
        {"nothing selected", {}},
        {"two selected", {a, b}},
        {"another one selected", {b}},
    };
    // The view keeps every "x" although none is stored: after the three passes it holds "axxx"
    // while the snippet still holds "a".
    for (const auto& c : cases) {
        selection = c.selected;
        typeAtEnd(QStringLiteral("x"));
        EXPECT_EQ(a->plainText(), QStringLiteral("a")) << c.name;
        EXPECT_EQ(b->plainText(), QStringLiteral("b")) << c.name;
    }
    // Once the loaded snippet is again the only one selected, the next store writes the view's
    // whole text, so the three earlier letters arrive together with the "y".
    selection = {a};
    typeAtEnd(QStringLiteral("y"));
    EXPECT_EQ(a->plainText(), QStringLiteral("axxxy"));
}

TEST_F(Bridge, typingIsStoredOnceItPausesAndAlwaysInTheSnippetItWasTypedFor)
{
    JtSnippet* a = snippet(QStringLiteral("a"));
    JtSnippet* b = snippet(QStringLiteral("b"));
    select(a);
    int stores = 0;
    QObject::connect(a, &JtSnippet::objectWillChange, [&stores] { ++stores; });
    typeWithoutPause(QStringLiteral("123"));
    EXPECT_EQ(a->plainText(), QStringLiteral("a")) << "stored on every keystroke";
    EXPECT_TRUE(coordinator->hasPendingEdit());
    // Three keystrokes and one pause have to give one store, which the count of objectWillChange
    // signals shows.
    clock->advance(SnippetEditorTextCoordinator::storeDelay);
    EXPECT_EQ(a->plainText(), QStringLiteral("a123"));
    EXPECT_EQ(stores, 1);

    // Keys typed before a switch go to the snippet shown before it, even mid-pause.
    typeWithoutPause(QStringLiteral("4"));
    // The "4" is stored by the switch itself, with no advance of the clock, and in the snippet
    // that was loaded, not in the one now selected.
    select(b);
    EXPECT_EQ(a->plainText(), QStringLiteral("a1234"));
    typeWithoutPause(QStringLiteral("5"));
    clock->advance(SnippetEditorTextCoordinator::storeDelay);
    EXPECT_EQ(a->plainText(), QStringLiteral("a1234"));
    EXPECT_EQ(b->plainText(), QStringLiteral("b5"));
}

TEST_F(Bridge, aPendingEditLandsBeforeAnyOtherChangeAndWhenTheCoordinatorGoes)
{
    JtSnippet* s = snippet(QStringLiteral("abc"), SnippetType::plainText);
    select(s);
    typeWithoutPause(QStringLiteral("d"));
    // A change of type converts the text typed so far.
    s->setFormatted(SnippetType::formatted);
    EXPECT_EQ(s->plainText(), QStringLiteral("abcd"));
    EXPECT_EQ(view->shownSnippetType(), SnippetType::formatted);

    typeWithoutPause(QStringLiteral("e"));
    // Destruction has to store the "e" without waiting for the clock. The reset in TearDown then
    // finds an empty pointer and does nothing.
    coordinator.reset();
    EXPECT_EQ(s->plainText(), QStringLiteral("abcde"));
}
