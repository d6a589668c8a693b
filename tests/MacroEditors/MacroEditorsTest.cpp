/*
 * Exercises the text field, clipboard, snippet and key editors, the list of labeled macros and the
 * commands that save them. Where saving matters, a test fills the library with snippets, opens one
 * token through `editToken`, and lets the editor pick it up with `follow()`; the edits then change
 * the editor's copy until `saveLabeled` writes it into the snippets. Tests of plain reading and
 * writing hand a macro string to `takeUp` instead. In both cases `macroHasChanged` compares the
 * copy with the state in which editing began.
 */
#include "MacroEditorsFixture.h"

#include "Quillet/MacroEditors/ClipboardMacroEditorModel.h"
#include "Quillet/MacroEditors/KeyMacroEditorModel.h"
#include "Quillet/MacroEditors/LabeledMacroEditorLabelEditSectionView.h"
#include "Quillet/MacroEditors/MacroEditorCommands.h"
#include "Quillet/MacroEditors/MacroListModel.h"
#include "Quillet/MacroEditors/SnippetMacroEditorModel.h"
#include "Quillet/MacroEditors/TextFieldMacroEditorModel.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "tests/support/StderrCapture.h"

using namespace Quillet;
using QuilletTest::MacroEditorsFixture;

namespace {

class MacroEditorsTest : public MacroEditorsFixture {};

// The decision is computed from three plain values, so no fixture is needed. While a token is
// edited, the count is the label's uses, plus one if the edited macro does not carry the label
// yet, and the save is label-wide once that exceeds one. Two others with a newly typed label give
// 2 + 1 = 3. Without a token, a label in use makes the save label-wide even for a single macro.
TEST(MacroEditorSaveDecisionTest, savesAloneOrLabelWideAndCountsTheEditedMacro)
{
    using MacroEditorCommands::LabeledSave;
    struct Case {
        const char* name;
        // Empty when no macro uses the label, which leads to a save of one macro alone.
        std::optional<int> labelCount;
        bool editingToken;
        // Tells whether the edited macro is already among those counted in `labelCount`; without
        // it the macro would be missed or counted twice.
        bool carriesLabel;
        LabeledSave expected;
    };
    const Case cases[] = {
        {"no label in use", std::nullopt, true, true, {false, 1}},
        {"label of this macro only", 1, true, true, {false, 1}},
        {"label this macro shares with two more", 3, true, true, {true, 3}},
        {"label typed that one other macro carries", 1, true, false, {true, 2}},
        {"label typed that two others carry", 2, true, false, {true, 3}},
        {"labeled macros section, label used once", 1, false, true, {true, 1}},
        {"labeled macros section, label used three times", 3, false, true, {true, 3}},
        {"no label in the section", std::nullopt, false, true, {false, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacroEditorCommands::labeledSaveDecision(c.labelCount, c.editingToken, c.carriesLabel), c.expected)
            << c.name;
    EXPECT_EQ(MacroEditorCommands::saveTitle(1), QStringLiteral("Save this macro"));
    EXPECT_EQ(MacroEditorCommands::saveTitle(3), QStringLiteral("Save all 3 macros"));
}

// Three macros named `city` sit in two snippets, and the edited one is still `town` in the third.
// Typing `city` over it makes it join them, so the save has to reach both the old holders and the
// macro being edited.
TEST_F(MacroEditorsTest, aLabelWideSaveRewritesEveryMacroOfTheLabelAcrossThreeSnippets)
{
    JtSnippet* first = snippet(QStringLiteral("A %textfield:name=city:default=:textfield% and %textfield:name=city:default=:textfield%"));
    JtSnippet* second = snippet(QStringLiteral("B %textfield:name=city:default=:textfield%"));
    JtSnippet* third = snippet(QStringLiteral("C %textfield:name=town:default=:textfield% %textfield:name=other:textfield%"));
    editToken(third);
    TextFieldMacroEditorModel editor(services());
    // Loads the token that `editToken` opened, so it has to come after that call and before the
    // edits.
    editor.follow();
    EXPECT_FALSE(editor.macroHasChanged());

    editor.setLabel(QStringLiteral("city"));
    editor.setDefaultText(QStringLiteral("Perth"));
    const MacroEditorCommands::LabeledSave decision = MacroEditorCommands::labeledSaveDecision(editor);
    EXPECT_TRUE(decision.labelWide);
    EXPECT_EQ(decision.count, 4) << "the three carrying it and the one typed over";
    // The result is the number of macros actually rewritten, which here has to match the number
    // announced by the decision.
    EXPECT_EQ(MacroEditorCommands::saveLabeled(editor, decision), 4);

    const QString saved = QStringLiteral("%textfield:name=city:default=Perth:textfield%");
    EXPECT_EQ(first->plainText(), QStringLiteral("A ") + saved + QStringLiteral(" and ") + saved);
    EXPECT_EQ(second->plainText(), QStringLiteral("B ") + saved);
    // The macro named `other` shares the snippet but not the label, and stays exactly as it was.
    EXPECT_EQ(third->plainText(), QStringLiteral("C ") + saved + QStringLiteral(" %textfield:name=other:textfield%"));
    EXPECT_FALSE(sheets2.selectedMacroTextAttachment()) << "the sheet closes";
    // The sheet model now holds the saved text as the macro being edited, and so the editor no
    // longer reports a change.
    EXPECT_EQ(sheets2.macroStringBeingEdited(), saved);
    EXPECT_FALSE(editor.macroHasChanged());
}

// The second and third tokens have the same text, so searching for the macro string would hit the
// wrong one. The location that `editToken` stored on the token tells them apart. Their empty
// `name` does not count as a shared label, which would otherwise make this a save of both.
TEST_F(MacroEditorsTest, aSingleSaveRewritesOnlyTheEditedTokenByItsPlace)
{
    const QString macro = QStringLiteral("%textfield:name=once:default=:textfield%");
    JtSnippet* s = snippet(macro + QStringLiteral(" ") + QStringLiteral("%textfield:name=:default=:textfield%") +
                           QStringLiteral(" %textfield:name=:default=:textfield%"));
    editToken(s, 2);
    TextFieldMacroEditorModel editor(services());
    editor.follow();
    editor.setDefaultText(QStringLiteral("x"));
    EXPECT_EQ(MacroEditorCommands::saveLabeled(editor, MacroEditorCommands::labeledSaveDecision(editor)), 1);
    EXPECT_EQ(s->plainText(), macro + QStringLiteral(" %textfield:name=:default=:textfield% %textfield:name=:default=x:textfield%"));
}

// A failed save must lose nothing: it returns 0, logs an error, leaves the snippet's new text
// alone, and keeps both the open token and the unsaved edit.
TEST_F(MacroEditorsTest, aSaveThatReachesNoMacroKeepsTheSheetOpenAndSaysSo)
{
    JtSnippet* s = snippet(QStringLiteral("%textfield:name=:default=:textfield%"));
    const auto token = editToken(s);
    TextFieldMacroEditorModel editor(services());
    editor.follow();
    editor.setDefaultText(QStringLiteral("x"));
    // The text changed under the sheet: the token's place holds something else now.
    s->setAttributedStringTextWithAttachmetns(Platform::AttributedString(QStringLiteral("plain")));
    // Has to exist before the save, because the error line is written during it.
    QuilletTest::StderrCapture log;
    EXPECT_EQ(MacroEditorCommands::saveLabeled(editor, MacroEditorCommands::labeledSaveDecision(editor)), 0);
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #mEdNone")));
    EXPECT_EQ(sheets2.selectedMacroTextAttachment(), token);
    EXPECT_EQ(s->plainText(), QStringLiteral("plain"));
    EXPECT_TRUE(editor.macroHasChanged());
}

// The library holds two macros labeled `shared`, and the editor looks up that count by label
// although the macro taken up is in no snippet. Reserved characters are stored escaped, so
// `a(!(colon)!)b` is shown as `a:b`.
TEST_F(MacroEditorsTest, theTextFieldEditorReadsWithoutWritingAndClearsAMissingDefault)
{
    snippet(QStringLiteral("%textfield:name=shared:default=a:textfield% %textfield:name=shared:textfield%"));
    TextFieldMacroEditorModel editor(services());
    editor.takeUp(QStringLiteral("%textfield:name=shared:default=a(!(colon)!)b:textfield%"));
    EXPECT_EQ(editor.defaultText(), QStringLiteral("a:b"));
    EXPECT_EQ(editor.label(), QStringLiteral("shared"));
    ASSERT_TRUE(editor.currentMacroLabel());
    EXPECT_EQ(editor.currentMacroLabel()->numberOfMacrosWithSameLabel, 2);

    // Follows a macro that had both a label and a default, so this catches values carried over
    // from one macro to the next.
    editor.takeUp(QStringLiteral("%textfield:textfield%"));
    EXPECT_EQ(editor.macroString(), QStringLiteral("%textfield:textfield%")) << "reading writes nothing";
    EXPECT_EQ(editor.defaultText(), QString());
    EXPECT_EQ(editor.label(), QString());
    EXPECT_FALSE(editor.macroHasChanged());

    // Percent, equals and colon structure the macro itself, so each is escaped when it appears in
    // a value.
    editor.setDefaultText(QStringLiteral("50% = half: yes"));
    EXPECT_EQ(editor.macroString(),
              QStringLiteral("%textfield:default=50(!(percent)!) (!(equal)!) half(!(colon)!) yes:textfield%"));
    // Emptying the text leaves `default=` in the macro, whereas the macro taken up had no such key
    // at all.
    editor.setDefaultText(QString());
    EXPECT_TRUE(editor.macroHasChanged()) << "the key stays, so the copy differs";
}

// Replacing loads the chosen label's macro into the editor but keeps `town` as the original label,
// so it is still known which label the edited macro had.
TEST_F(MacroEditorsTest, replaceWithLoadsAnotherLabelsMacroAndKeepsTheOriginalLabel)
{
    snippet(QStringLiteral("%textfield:name=city:default=Perth:textfield%"));
    JtSnippet* s = snippet(QStringLiteral("%textfield:name=town:default=:textfield%"));
    editToken(s);
    TextFieldMacroEditorModel editor(services());
    editor.follow();
    ASSERT_EQ(editor.allLabelsOfType().size(), 2);
    // The first label is `city`, as the checks below depend on; a label added to this library
    // could change which one comes first.
    EXPECT_TRUE(MacroEditorCommands::replaceWithLabel(editor, editor.allLabelsOfType().first()));
    EXPECT_EQ(editor.label(), QStringLiteral("city"));
    EXPECT_EQ(editor.defaultText(), QStringLiteral("Perth"));
    EXPECT_EQ(editor.originalLabel(), QStringLiteral("town"));
    EXPECT_TRUE(editor.macroHasChanged());
    EXPECT_EQ(s->plainText(), QStringLiteral("%textfield:name=town:default=:textfield%")) << "nothing saved yet";

    QuilletTest::StderrCapture log;
    // No macro in the library carries `gone`, so there is nothing to load. The call fails and logs
    // before touching the copy.
    EXPECT_FALSE(MacroEditorCommands::replaceWithLabel(editor, LabeledMacro{QStringLiteral("gone"), {}, 1, {}}));
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #RGHggbi - ")));
    EXPECT_EQ(editor.label(), QStringLiteral("city")) << "the editor keeps its contents";
}

TEST_F(MacroEditorsTest, theLabelNoticeCountsOtherMacrosOnlyAfterAnEdit)
{
    // Passed explicitly, so that the grouping in `1,234` does not depend on the settings of the
    // machine running the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    LabeledMacro twice{QStringLiteral("city"), QString(), 2, {}};
    LabeledMacro thrice{QStringLiteral("city"), QString(), 1234, {}};
    // These addresses point at no snippet. The test holds as long as the notice counts the entries
    // and does not follow them.
    thrice.snippets = {reinterpret_cast<MacroSnippet*>(1), reinterpret_cast<MacroSnippet*>(2)};
    using View = LabeledMacroEditorLabelEditSectionView;
    // With no snippets listed, the notice stops after the count; the part about snippets and the
    // update of all macros appears in the next check, where two are listed.
    EXPECT_EQ(View::labelExistsNotice(QStringLiteral("city"), twice, true, english),
              QStringLiteral("The label \u201Ccity\u201D already exists 2 times."));
    EXPECT_EQ(View::labelExistsNotice(QStringLiteral("city"), thrice, true, english),
              QStringLiteral("The label \u201Ccity\u201D already exists 1,234 times in 2 snippets. All macros with "
                             "the same label will be updated."));
    EXPECT_FALSE(View::labelExistsNotice(QStringLiteral("city"), twice, false, english)) << "before an edit";
    // A count of one gives no notice, even after an edit.
    EXPECT_FALSE(View::labelExistsNotice(QStringLiteral("city"), LabeledMacro{QStringLiteral("city"), {}, 1, {}},
                                         true, english));
    EXPECT_FALSE(View::labelExistsNotice(QStringLiteral("City"), std::nullopt, true, english));
}

// A bare `%clipboard%` has no place for arguments, so taking it up turns it into the form with
// keys. The comparison for changes starts from that converted form; otherwise opening the macro
// would already look like an edit.
TEST_F(MacroEditorsTest, theClipboardEditorConvertsOnlyTheBareMacro)
{
    ClipboardMacroEditorModel editor(services());
    editor.takeUp(QStringLiteral("%clipboard%"));
    EXPECT_EQ(editor.macroString(), QStringLiteral("%clipboard:clipboard%"));
    EXPECT_FALSE(editor.macroHasChanged()) << "the converted form is where the editing starts";
    EXPECT_FALSE(editor.pasteAsPlainText());
    editor.setPasteAsPlainText(true);
    EXPECT_EQ(editor.macroString(), QStringLiteral("%clipboard:pasteText=1:clipboard%"));
    // Switching off writes `pasteText=0` and does not remove the key, so the macro does not return
    // to its first form.
    editor.setPasteAsPlainText(false);
    EXPECT_EQ(editor.macroString(), QStringLiteral("%clipboard:pasteText=0:clipboard%"));

    editor.takeUp(QStringLiteral("%clipboard:pasteText=1:clipboard%"));
    EXPECT_TRUE(editor.pasteAsPlainText());
    editor.takeUp(QStringLiteral("x%clipboard%"));
    EXPECT_EQ(editor.macroString(), QStringLiteral("x%clipboard%")) << "only the bare macro is converted";
    EXPECT_FALSE(editor.pasteAsPlainText()) << "no argument: pasted as it came";
}

// Of five snippets two are offered: `Edited` is the selected one, `None` has no abbreviation and
// `Trashed` has a deletion date. The result lists `bee` before `colon`, although `colon` was
// created first.
TEST_F(MacroEditorsTest, theSnippetEditorOffersOtherSnippetsWithAnAbbreviationAndReadsWithoutWriting)
{
    JtSnippet* edited = titled(QStringLiteral("Edited"), QStringLiteral("%snippet:abbreviation=:snippet%"));
    edited->setAbbreviation(QStringLiteral("self"));
    JtSnippet* colon = titled(QStringLiteral("Colon"), QStringLiteral("x"));
    colon->setAbbreviation(QStringLiteral("a:b"));
    JtSnippet* bee = titled(QStringLiteral("Bee"), QStringLiteral("y"));
    bee->setAbbreviation(QStringLiteral("B"));
    titled(QStringLiteral("None"), QStringLiteral("z"));
    JtSnippet* trashed = titled(QStringLiteral("Trashed"), QStringLiteral("t"));
    trashed->setAbbreviation(QStringLiteral("gone"));
    trashed->setDeletionDate(now());
    // `takeUp` receives just a string, so the selection is what tells the editor which snippet to
    // leave out of its list.
    navigation->setSelectedSnippets({edited});

    SnippetMacroEditorModel editor(services());
    editor.takeUp(QStringLiteral("%snippet:abbreviation=:snippet%"));
    EXPECT_EQ(editor.snippetsWithAbbreviation(), (QList<JtSnippet*>{bee, colon}));
    EXPECT_EQ(editor.selectedSnippetWithAbbreviation(), nullptr);
    EXPECT_FALSE(editor.macroHasChanged());

    editor.setSelectedSnippetWithAbbreviation(colon);
    EXPECT_EQ(editor.macroString(), QStringLiteral("%snippet:abbreviation=a(!(colon)!)b:snippet%"));
    // Reading back what was just written shows that the escaped `a(!(colon)!)b` still finds the
    // snippet whose abbreviation is `a:b`.
    editor.takeUp(editor.macroString());
    EXPECT_EQ(editor.selectedSnippetWithAbbreviation(), colon);
    // `gone` belongs to the trashed snippet and `b` differs from `B` by case, so neither selects
    // anything. The macro string keeps the unmatched abbreviation instead of clearing it.
    for (const char* other : {"%snippet:abbreviation=gone:snippet%", "%snippet:abbreviation=b:snippet%"}) {
        editor.takeUp(QString::fromUtf8(other));
        EXPECT_EQ(editor.selectedSnippetWithAbbreviation(), nullptr) << other;
        EXPECT_EQ(editor.macroString(), QString::fromUtf8(other)) << other;
    }
}

// Follows one macro through both modes. Switching modes alone writes nothing; saving is possible
// once the copy holds what the visible mode shows.
TEST_F(MacroEditorsTest, theKeyEditorSavesWhatItShows)
{
    KeyMacroEditorModel editor(services());
    editor.takeUp(QStringLiteral("%specialKey:value=return:specialKey%"));
    EXPECT_FALSE(editor.useKeyCombination());
    EXPECT_EQ(editor.selectedSpecialKey(), SpecialKeyMacroValue::return_);
    editor.setSelectedSpecialKey(SpecialKeyMacroValue::return_);
    EXPECT_FALSE(editor.macroHasChanged()) << "the key already shown writes nothing";

    editor.setUseKeyCombination(true);
    EXPECT_EQ(editor.macroString(), QStringLiteral("%specialKey:value=return:specialKey%"));
    EXPECT_FALSE(editor.canSave()) << "the empty recorder shows nothing to save";
    // The flags are written as a decimal number, 1 << 20 being 1048576, and `value` is emptied,
    // since a key name there would make the macro read as a single key.
    editor.setRecordedCombination(KeyCombination{8, 1 << 20});
    EXPECT_EQ(editor.macroString(), QStringLiteral("%specialKey:code=8:modFlags=1048576:value=:specialKey%"));
    EXPECT_TRUE(editor.canSave());
    editor.setRecordedCombination(KeyCombination{9, 1 << 20});
    EXPECT_EQ(editor.macroString(), QStringLiteral("%specialKey:code=9:modFlags=1048576:value=:specialKey%"))
        << "both numbers, also when only the key changed";
    // Clearing the recorder leaves the earlier numbers in the copy, as the last check shows with
    // `code=9`, and must not write zeros, which would read as a real combination.
    editor.setRecordedCombination(std::nullopt);
    EXPECT_FALSE(editor.canSave()) << "a cleared recorder saves nothing";
    EXPECT_FALSE(editor.macroString().contains(QStringLiteral("code=0")));
    editor.setUseKeyCombination(false);
    EXPECT_FALSE(editor.canSave()) << "the single key shown is not what the copy holds";
    // Choosing a key fills `value` again. The old numbers remain, but a filled `value` takes
    // precedence when the macro is read.
    editor.setSelectedSpecialKey(SpecialKeyMacroValue::tab);
    EXPECT_TRUE(editor.canSave());
    EXPECT_EQ(editor.macroString(), QStringLiteral("%specialKey:code=9:modFlags=1048576:value=tab:specialKey%"));
}

// A filled `value` means a single key, an empty or missing one a combination. With no numbers at
// all the combination is 0 and 0, but a number that is negative or unreadable makes it unknown and
// shows none. A key name that is not recognised, such as `F13`, stays in single-key mode with no
// key selected.
TEST_F(MacroEditorsTest, theKeyEditorReadsEveryStoredFormAndNeverChangesWhatItReads)
{
    struct Case {
        const char* macro;
        bool combination;
        std::optional<SpecialKeyMacroValue> key;
        std::optional<KeyCombination> shown;
        bool unknown;
    };
    const Case cases[] = {
        {"%specialKey:value=escape:specialKey%", false, SpecialKeyMacroValue::escape, std::nullopt, false},
        {"%specialKey:value=:code=8:modFlags=1048576:specialKey%", true, std::nullopt, KeyCombination{8, 1 << 20}, false},
        {"%specialKey:specialKey%", true, std::nullopt, KeyCombination{0, 0}, false},
        {"%specialKey:value=:code=8:modFlags=-1:specialKey%", true, std::nullopt, std::nullopt, true},
        {"%specialKey:value=:code=x:specialKey%", true, std::nullopt, std::nullopt, true},
        {"%specialKey:value=F13:specialKey%", false, std::nullopt, std::nullopt, false},
    };
    KeyMacroEditorModel editor(services());
    for (const Case& c : cases) {
        const QString macro = QString::fromUtf8(c.macro);
        editor.takeUp(macro);
        EXPECT_EQ(editor.macroString(), macro) << c.macro;
        EXPECT_FALSE(editor.macroHasChanged()) << c.macro;
        EXPECT_EQ(editor.useKeyCombination(), c.combination) << c.macro;
        EXPECT_EQ(editor.selectedSpecialKey(), c.key) << c.macro;
        EXPECT_EQ(editor.combination(), c.shown) << c.macro;
        EXPECT_EQ(editor.combinationIsUnknown(), c.unknown) << c.macro;
    }
    // Relies on the `F13` case being the last one taken up, so new cases belong before it.
    EXPECT_EQ(editor.unknownValue(), QStringLiteral("F13"));
}

// Both text fields carry the same label and become one entry with a count of 2. The trashed
// options macro is left out, so its section stays in the list but is empty.
TEST_F(MacroEditorsTest, theLabeledListSearchesValuesAsWrittenAndShowsASnippetInAllSnippets)
{
    fixedEntries();
    JtSnippet* b = titled(QStringLiteral("b"), QStringLiteral("%textfield:name=a(!(colon)!)b:textfield% %date:name=when:date%"));
    JtSnippet* a = titled(QStringLiteral("A"), QStringLiteral("%textfield:name=a(!(colon)!)b:textfield%"));
    titled(QStringLiteral("Trash"), QStringLiteral("%options:name=trashed:name0=x:options%"))->setDeletionDate(now());
    MacroListModel list(services());
    list.follow();
    const auto sections = list.sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].macros.size(), 1);
    ASSERT_EQ(sections[1].macros.size(), 1);
    EXPECT_TRUE(sections[2].macros.isEmpty());
    const LabeledMacro text = sections[1].macros.first();
    EXPECT_EQ(MacroListModel::countText(text, QLocale()), QStringLiteral("2"));
    // Sorted by title, not by creation, since `b` was created first.
    EXPECT_EQ(MacroListModel::snippetsByTitle(text), (QList<JtSnippet*>{a, b}));

    // The label is stored as `a(!(colon)!)b`, yet `A:B` finds it: the search compares the
    // unescaped label and ignores case.
    list.setSearchTerm(QStringLiteral("A:B"));
    EXPECT_EQ(list.sections()[1].macros.size(), 1);
    EXPECT_TRUE(list.sections()[0].macros.isEmpty());

    list.select(text);
    EXPECT_EQ(sheets2.macroStringBeingEdited(), text.macroString);
    list.showIn(b);
    EXPECT_EQ(navigation->selectedCategory()->type(), CategoryType::AllSnippets);
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{b});
    // `showIn` changes category and selection at once but requests the scrolling after a delay, so
    // the test clock has to move on before the request can be seen.
    clock->advance(0.6);
    EXPECT_EQ(snippetList.scrollToNextSelection(), b);

    // Clears the request left by `b`, which would otherwise make the last check fail.
    snippetList.setScrollToNextSelection(nullptr);
    list.showIn(a);
    // Deleted while the scroll request is still waiting. When the delay ends, the request has to
    // notice that the snippet is gone instead of passing on a dangling pointer.
    context->deleteObject(a);
    clock->advance(0.6);
    EXPECT_EQ(snippetList.scrollToNextSelection(), nullptr) << "a deleted snippet is skipped";
}

} // namespace
