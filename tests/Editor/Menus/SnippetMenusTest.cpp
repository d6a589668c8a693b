/*
 * Checks the snippet context menu, the move menu, the list toolbar and the two options menus by
 * calling their models directly. A test fills the library, sets the selection or category on the
 * shared navigation, calls an action and reads the outcome from the snippets, the selection, the
 * sheets or the recorded questions and program runs. Context menu actions work on the clicked row
 * or on the selection around it, while the toolbar works on the selection or on rows passed to it.
 * Recorded questions add up within a test, so their count also proves that a later step asked
 * nothing.
 */
#include "Quillet/Editor/Menus/MoreSnippetOptionsMenuModel.h"
#include "Quillet/Editor/Menus/MoveSnippetToFolderMenuModel.h"
#include "Quillet/Editor/Menus/SnippetContextMenuModel.h"
#include "Quillet/Editor/Menus/SnippetDeletion.h"
#include "Quillet/Editor/Menus/SnippetListToolbarModel.h"
#include "Quillet/Editor/Menus/ViewOptionsMenuModel.h"
#include "SnippetMenusFixture.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

using namespace Quillet;

namespace {

class SnippetMenusTest : public QuilletTest::SnippetMenusFixture {
protected:
    // Builds a new model over the shared services on each call. Set the selection before calling
    // it: whether the action covers one snippet or several depends on the clicked one belonging to
    // that selection.
    SnippetContextMenuModel menuOf(JtSnippet* clicked, SnippetContextMenuModel::Hooks hooks = {})
    {
        return SnippetContextMenuModel(*services, clicked, std::move(hooks));
    }
    // Keeps the order of the list, so comparing the result checks sorting as well as content.
    QStringList titles(const QList<JtCategory*>& folders)
    {
        QStringList out;
        for (JtCategory* folder : folders)
            out.append(folder->title());
        return out;
    }
};

TEST_F(SnippetMenusTest, actsOnTheWholeSelectionOnlyWhenTheClickedRowBelongsToIt)
{
    JtSnippet* a = snippet(QStringLiteral("a"));
    JtSnippet* b = snippet(QStringLiteral("b"));
    JtSnippet* c = snippet(QStringLiteral("c"));
    JtSnippet* outside = snippet(QStringLiteral("outside"));
    const QSet<JtSnippet*> selected{a, b, c};

    EXPECT_EQ(SnippetContextMenuModel::clickedSelection(b, selected), selected);
    EXPECT_EQ(SnippetContextMenuModel::clickedSelection(outside, selected), QSet<JtSnippet*>{outside});
    EXPECT_EQ(SnippetContextMenuModel::clickedSelection(outside, {}), QSet<JtSnippet*>{outside});
    // Without a clicked row there is nothing to act on, even though three rows are selected.
    EXPECT_TRUE(SnippetContextMenuModel::clickedSelection(nullptr, selected).isEmpty());

    // Moving from the menu of a selected row moves all three; from another row, that row only.
    JtCategory* work = folder(QStringLiteral("Work"));
    JtCategory* home = folder(QStringLiteral("Home"));
    navigation->setSelectedSnippets(selected);
    menuOf(b).moveMenu().moveTo(work);
    for (JtSnippet* s : {a, b, c})
        EXPECT_EQ(s->category(), work);
    // The selection still holds a, b and c, so this fails if the menu of an unselected row falls
    // back on the selection.
    menuOf(outside).moveMenu().moveTo(home);
    EXPECT_EQ(outside->category(), home);
    EXPECT_EQ(a->category(), work) << "the selection is left alone";

    // Settings opens the clicked snippet alone, also with several selected.
    menuOf(b).openSettings();
    EXPECT_EQ(sheets.snippetBeingEdited(), b);
}

TEST_F(SnippetMenusTest, moveMenuListsOnlyFoldersInSidebarOrder)
{
    EXPECT_TRUE(MoveSnippetToFolderMenuModel(*controller, {}).allFolders().isEmpty())
        << "without folders only All Snippets is offered";

    // Created as Second, First, Middle but sorted 2, 0, 1, so listing the folders in creation
    // order would fail.
    JtCategory* second = folder(QStringLiteral("Second"));
    second->setSort(2);
    JtCategory* first = folder(QStringLiteral("First"));
    first->setSort(0);
    JtCategory* middle = folder(QStringLiteral("Middle"));
    middle->setSort(1);
    // These three entries are categories too, but not of the ordinary folder type, so the menu
    // must leave them out.
    folder(QString(), CategoryType::AllSnippets, SourceType::General);
    folder(QString(), CategoryType::Trash, SourceType::General);
    folder(QStringLiteral("Shared"), CategoryType::SharedFolder, SourceType::Public);

    const MoveSnippetToFolderMenuModel menu(*controller, {});
    EXPECT_EQ(titles(menu.allFolders()), (QStringList{"First", "Middle", "Second"}));

    // The menu object from before is asked again after a rename and a deletion; a list kept from
    // its construction would still show Middle and Second.
    middle->setTitle(QStringLiteral("Renamed"));
    context->deleteObject(second);
    EXPECT_EQ(titles(menu.allFolders()), (QStringList{"First", "Renamed"})) << "read afresh each time";
}

TEST_F(SnippetMenusTest, moveMenuTakesSnippetsOutOfFoldersAndRestoresTrashedOnes)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* filed = snippet(QStringLiteral("filed"));
    filed->setCategory(work);
    JtSnippet* binned = trashed(QStringLiteral("binned"));

    // Leaving a folder does not leave the category null: the snippet ends up in the entry of type
    // AllSnippets.
    MoveSnippetToFolderMenuModel(*controller, {filed}).moveToAllSnippets();
    ASSERT_TRUE(filed->category());
    EXPECT_EQ(filed->category()->type(), CategoryType::AllSnippets);

    // The clock moves on before the time is taken, so the date from creating the snippet lies
    // before it and the comparison below holds only if the move itself sets a new modification
    // date.
    clock->advance(5);
    const QDateTime before = now();
    MoveSnippetToFolderMenuModel(*controller, {binned}).moveTo(work);
    EXPECT_EQ(binned->category(), work);
    EXPECT_FALSE(binned->deletionDate()) << "taken from the Trash, it is restored";
    EXPECT_GE(*binned->modifiedDate(), before);

    QPointer<JtSnippet> gone = snippet(QStringLiteral("gone"));
    // The model receives the snippet while it still exists. The deletion is then saved, so the
    // move meets a snippet that is gone; getting past that call is the whole check.
    MoveSnippetToFolderMenuModel moving(*controller, {gone});
    context->deleteObject(gone);
    controller->save();
    moving.moveTo(work); // a snippet deleted while the menu was open is skipped

    // A folder deleted while the menu was open takes no snippets, nor any out of the Trash.
    JtCategory* leaving = folder(QStringLiteral("Leaving"));
    JtSnippet* stillBinned = trashed(QStringLiteral("still binned"));
    // One snippet is filed and one is in the Trash, because a move does two things: it sets the
    // category and clears the deletion date. With the target folder deleted, neither may happen.
    MoveSnippetToFolderMenuModel late(*controller, {filed, stillBinned});
    context->deleteObject(leaving);
    late.moveTo(leaving);
    EXPECT_EQ(filed->category()->type(), CategoryType::AllSnippets);
    EXPECT_TRUE(stillBinned->deletionDate()) << "stays in the Trash";
}

TEST_F(SnippetMenusTest, deletePermanentlyAsksWithTheCountAndDeletesOnlyTrashedSnippets)
{
    // QPointer turns null when its object is destroyed, so exists() can be asked after the
    // deletion, where a plain pointer would dangle.
    QPointer<JtSnippet> a = trashed(QStringLiteral("a"));
    QPointer<JtSnippet> b = trashed(QStringLiteral("b"));
    QPointer<JtSnippet> kept = snippet(QStringLiteral("kept"));
    // Three are selected but only a and b are in the trash, so the question has to say 2, not 3.
    navigation->setSelectedSnippets({a, b, kept});

    SnippetContextMenuModel menu = menuOf(a);
    EXPECT_TRUE(menu.clickedIsTrashed());
    EXPECT_EQ(menu.trashItemTitle(), QStringLiteral("Delete permanently"));

    prompter.answer = false;
    menu.trashOrDelete();
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("Delete 2 snippets permanently?")});
    EXPECT_TRUE(exists(a) && exists(b)) << "declined: nothing deleted";

    // The same menu object is used again, so a declined question must leave it able to ask once
    // more. This adds the second entry to the recorded questions.
    prompter.answer = true;
    menu.trashOrDelete();
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(exists(kept)) << "a snippet outside the trash is never deleted for good";
    EXPECT_FALSE(kept->deletionDate());
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{kept}) << "the deleted leave the selection";
    EXPECT_FALSE(context->hasChanges()) << "saved at once";

    // The item follows the clicked snippet: outside the trash it moves the set to the trash.
    SnippetContextMenuModel other = menuOf(kept);
    // The quotation marks depend on the locale, so the expected title is built with QLocale
    // instead of fixed characters.
    EXPECT_EQ(other.trashItemTitle(),
              QStringLiteral("Move to ") + QLocale().quoteString(QStringLiteral("Trash")));
    other.trashOrDelete();
    EXPECT_TRUE(kept->deletionDate());
    // A snippet moved to the trash leaves the selection, just as the permanently deleted ones did.
    EXPECT_TRUE(navigation->selectedSnippets().isEmpty());
    EXPECT_EQ(prompter.asked.size(), 2) << "moving to the trash asks nothing";
}

TEST_F(SnippetMenusTest, toolbarDeletionInTheTrashDeletesOnlyTrashedSnippetsAfterAsking)
{
    JtCategory* trash = folder(QString(), CategoryType::Trash, SourceType::General);
    QPointer<JtSnippet> binned = trashed(QStringLiteral("binned"));
    QPointer<JtSnippet> live = snippet(QStringLiteral("live"));
    SnippetListToolbarModel toolbar(*services, {});

    // The toolbar has no clicked row to go by; here the selected category is the Trash, and that
    // makes its button delete permanently.
    navigation->setSelectedCategory(trash);
    navigation->setSelectedSnippets({binned, live});
    EXPECT_EQ(toolbar.deleteTitle(), QStringLiteral("Delete permanently"));
    toolbar.deleteSelection();
    // Of the two selected snippets only one is trashed, so the count is 1 and the noun is
    // singular.
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("Delete 1 snippet permanently?")});
    EXPECT_FALSE(exists(binned));
    EXPECT_TRUE(exists(live));
    EXPECT_FALSE(live->deletionDate());
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{live});

    toolbar.deleteSelection(); // nothing trashed is selected: no question, nothing happens
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(exists(live));

    // Elsewhere the rows move to the trash without a question and leave the selection first.
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* one = snippet(QStringLiteral("one"));
    JtSnippet* two = snippet(QStringLiteral("two"));
    navigation->setSelectedCategory(work);
    navigation->setSelectedSnippets({one, two, live});
    // The rows to delete are passed in and need not match the selection: live is selected too, but
    // it is not among the rows, so it stays untouched and selected.
    toolbar.deleteRows({one, two});
    EXPECT_TRUE(one->deletionDate() && two->deletionDate());
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{live});
    EXPECT_EQ(prompter.asked.size(), 1);
}

TEST_F(SnippetMenusTest, changeTypeAsksOnlyWhenFormattingOrImagesWouldBeDropped)
{
    struct Case {
        const char* name;
        SnippetType from;
        const char* text;
        SnippetType to;
        // Whether a question is expected. It also fixes the outcome of a declined attempt: the
        // type stays when this is true and changes when it is false.
        bool asks;
    };
    // A question is due only when formatted text that is not empty becomes plain text or code.
    // Empty text has nothing to lose, and the change to image goes through unasked.
    const Case cases[] = {
        {"formatted to plain text", SnippetType::formatted, "bold words", SnippetType::plainText, true},
        {"formatted to code", SnippetType::formatted, "bold words", SnippetType::code, true},
        {"empty formatted to plain text", SnippetType::formatted, "", SnippetType::plainText, false},
        {"formatted to image", SnippetType::formatted, "bold words", SnippetType::image, false},
        {"plain text to formatted", SnippetType::plainText, "words", SnippetType::formatted, false},
        {"code to plain text", SnippetType::code, "x = 1", SnippetType::plainText, false},
    };
    for (const Case& c : cases) {
        JtSnippet* s = snippet(QString::fromUtf8(c.text), c.from);
        prompter.asked.clear();
        // Declining in every case makes the result tell the two paths apart: formatted to code
        // returns false and stays formatted, while code to plain text returns true because nobody
        // was asked.
        prompter.answer = false;
        const bool changed = menuOf(s).changeType(c.to);
        EXPECT_EQ(!prompter.asked.isEmpty(), c.asks) << c.name;
        EXPECT_EQ(changed, !c.asks) << c.name;
        EXPECT_EQ(s->formatted(), c.asks ? c.from : c.to) << c.name << ": declined keeps the type";
        if (c.asks) {
            // The refusal above left the snippet as it was, so the same change can be tried again,
            // this time with consent.
            prompter.answer = true;
            EXPECT_TRUE(menuOf(s).changeType(c.to)) << c.name;
            EXPECT_EQ(s->formatted(), c.to) << c.name;
        }
    }

    // Only the snippets that lose something are counted in the question.
    JtSnippet* rich = snippet(QStringLiteral("rich"), SnippetType::formatted);
    JtSnippet* richer = snippet(QStringLiteral("richer"), SnippetType::formatted);
    JtSnippet* plain = snippet(QStringLiteral("plain"));
    navigation->setSelectedSnippets({rich, richer, plain});
    prompter.asked.clear();
    // The clicked snippet is part of the selection, so all three are to change, but plain loses
    // nothing and the question counts 2. The answer is still false from the last table row, so
    // only the question is checked here.
    menuOf(plain).changeType(SnippetType::code);
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("Change 2 snippets to Code?")});
}

TEST_F(SnippetMenusTest, changeTypeAsksTheListToScrollOnlyUnderOrdersThatResort)
{
    JtSnippet* s = snippet(QStringLiteral("s"));
    JtSnippet* unselected = snippet(QStringLiteral("u"));
    navigation->setSelectedSnippets({s});
    for (const SnippetSortOption option : EnumCases<SnippetSortOption>::all) {
        settings->setSnippetsSortOption(option);
        // Clears the request of the previous pass; otherwise one left by a resorting order would
        // show up under an order that should make none.
        snippetList.setScrollToNextSelection(nullptr);
        // From the second pass on the snippet is already code, so under a resorting order the
        // request is expected even where the type stays the same.
        menuOf(s).changeType(SnippetType::code);
        const bool resorts =
            option == SnippetSortOption::modificationDate || option == SnippetSortOption::type;
        EXPECT_EQ(snippetList.scrollToNextSelection(), resorts ? s : nullptr) << rawValue(option);
        // This snippet is clicked but not selected, so the change must leave the request as it
        // was: still s under a resorting order, otherwise still null.
        menuOf(unselected).changeType(SnippetType::code);
        EXPECT_EQ(snippetList.scrollToNextSelection(), resorts ? s : nullptr) << "not selected: no request";
    }
}

TEST_F(SnippetMenusTest, insertMacroIsEnabledOnlyForOneSnippetThatIsNoImage)
{
    QList<MacroType> inserted;
    SnippetListToolbarModel toolbar(*services, [&](MacroType type, const std::optional<QString>&) { inserted.append(type); });
    JtSnippet* plain = snippet(QStringLiteral("plain"));
    JtSnippet* formatted = snippet(QStringLiteral("formatted"), SnippetType::formatted);
    JtSnippet* image = snippet(QString(), SnippetType::image);

    const struct {
        const char* name;
        QSet<JtSnippet*> selection;
        bool enabled;
    } cases[] = {
        {"nothing selected", {}, false},
        {"one plain text", {plain}, true},
        {"one formatted", {formatted}, true},
        {"one image", {image}, false},
        {"two text snippets", {plain, formatted}, false},
        {"text and image", {plain, image}, false},
    };
    for (const auto& c : cases) {
        navigation->setSelectedSnippets(c.selection);
        EXPECT_EQ(toolbar.insertMacroEnabled(), c.enabled) << c.name;
        // Sharing and the preview toggle need only a selection that is not empty; several snippets
        // or an image do not disable them.
        EXPECT_EQ(toolbar.shareEnabled(), !c.selection.isEmpty()) << c.name;
        EXPECT_EQ(toolbar.previewToggleEnabled(), !c.selection.isEmpty()) << c.name;
        // Called in the disabled cases too, so the model itself has to refuse. Of the six cases
        // only the single plain and the single formatted snippet may reach the callback, which
        // gives the count of 2.
        toolbar.insertMacro(MacroType::date);
    }
    EXPECT_EQ(inserted.size(), 2) << "only the enabled cases insert";

    navigation->setSelectedSnippets({plain});
    // The selection alone would allow inserting here; the empty callback is what disables it.
    EXPECT_FALSE(SnippetListToolbarModel(*services, {}).insertMacroEnabled())
        << "no text view to insert into";
}

TEST_F(SnippetMenusTest, sendByEmailPassesOneAttachArgumentPerExportedFile)
{
    // The texts contain spaces and characters that a shell would interpret, in case they find
    // their way into the names of the exported files.
    JtSnippet* a = snippet(QStringLiteral("Greeting; rm -rf ~"));
    JtSnippet* b = snippet(QStringLiteral("$(touch pwned) sign-off"));
    navigation->setSelectedSnippets({a, b});

    menuOf(a).sendByEmail();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].program, QStringLiteral("xdg-email"));
    const QStringList& arguments = runs[0].arguments;
    // Two files make four arguments: the option at 0 and 2, each followed by its path at 1 and 3.
    // The fixture records the call and reports success without starting a program.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], QStringLiteral("--attach"));
    EXPECT_EQ(arguments[2], QStringLiteral("--attach"));
    for (const QString& file : {arguments[1], arguments[3]}) {
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".quillet")));
    }

    // Copy as File puts the same files on the clipboard as file URLs.
    menuOf(a).copyAsFile();
    // Each URL line ends with a line break, so splitting two lines gives three parts, the last one
    // empty. Hence only the first two are checked, and trimmed() drops a carriage return if the
    // split leaves one.
    const QList<QByteArray> urls = pasteboard.contents().data(QStringLiteral("text/uri-list")).split('\n');
    EXPECT_EQ(urls.size(), 3); // two lines and the end
    EXPECT_TRUE(pasteboard.contents()
                    .data(QStringLiteral("x-special/gnome-copied-files"))
                    .startsWith("copy\nfile://"));
    for (const QByteArray& url : urls.mid(0, 2))
        EXPECT_TRUE(QFileInfo(QUrl::fromEncoded(url.trimmed()).toLocalFile()).isFile());

    // Export asks the window for its exporter with the clicked selection.
    menuOf(b).exportSnippets();
    // The clicked snippet b belongs to the selection, so a is handed to the exporter as well.
    EXPECT_EQ(navigation->snippetsToExport(), (QSet<JtSnippet*>{a, b}));
    EXPECT_TRUE(navigation->exportingSnippets());
}

TEST_F(SnippetMenusTest, sendByEmailStartsTheProgramWithoutAShellAndTellsWhenItCannot)
{
    // This directory holds a small script named like the mail program. It writes each argument it
    // receives on a line of its own, so the test can count and compare them.
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("arguments"));
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written aside and renamed, so the test never reads half a list.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.toUtf8() +
                 ".part\"\nmv \"" + record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
    // Closing flushes the script and gives up the write handle; Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The directory goes first so that the script is found before an installed program. The old
    // value stays behind it because the script itself needs mv.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);

    // Built without the recording function the fixture passes, so this one really starts a
    // process.
    SnippetShare real(*navigation, pasteboard, prompter);
    JtSnippet* s = snippet(QStringLiteral("Note with spaces"));
    EXPECT_TRUE(real.sendByEmail({s}));
    QFile written(record);
    // The program runs on its own and may finish after the call returns, so the test polls for its
    // output, for at most 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !written.exists(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList received =
        QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One snippet gives the option and one path. A path split at its spaces would arrive as more
    // than two lines.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], QStringLiteral("--attach"));
    EXPECT_TRUE(QFileInfo(received[1]).isFile()) << "the path arrives in one piece";

    // The temporary directory is removed again at the end of this statement, so PATH names a place
    // that no longer exists and the start must fail.
    qputenv("PATH", QTemporaryDir().path().toUtf8()); // no mail program anywhere
    EXPECT_FALSE(real.sendByEmail({s}));
    qputenv("PATH", path);
    ASSERT_EQ(prompter.told.size(), 1);
    EXPECT_TRUE(prompter.told[0].startsWith(QStringLiteral("The e-mail program could not be started.")));
}

TEST_F(SnippetMenusTest, changeAbbreviationOpensTheRowFieldUnlessItHasFocus)
{
    JtSnippet* s = snippet(QStringLiteral("s"));
    bool focused = false;
    int opened = 0;
    // The first hook opens the row's field and the second reports its focus. The focus flag
    // changes after the menu is built, so the model has to ask the hook on each call instead of
    // keeping the first answer.
    SnippetContextMenuModel menu = menuOf(s, {[&] { ++opened; }, [&] { return focused; }});
    EXPECT_TRUE(menu.changeAbbreviationEnabled());
    menu.changeAbbreviation();
    focused = true;
    EXPECT_FALSE(menu.changeAbbreviationEnabled());
    // Called while disabled, this must do nothing, so the counter stays at 1.
    menu.changeAbbreviation();
    EXPECT_EQ(opened, 1);
}

TEST_F(SnippetMenusTest, newFolderAndDuplicateTakeTheClickedSelection)
{
    JtSnippet* a = snippet(QStringLiteral("a"));
    JtSnippet* b = snippet(QStringLiteral("b"));
    navigation->setSelectedSnippets({a, b});
    menuOf(a).newFolderFromSelection();
    ASSERT_TRUE(a->category());
    EXPECT_EQ(a->category()->type(), CategoryType::Folder);
    EXPECT_EQ(b->category(), a->category());
    EXPECT_EQ(models.edited, a->category()) << "its settings open as a new folder";

    // The copies take the place of the originals in the selection, which holds two snippets again
    // but no longer a.
    menuOf(a).duplicate();
    EXPECT_EQ(models.snippets.size(), 2) << "the two copies are selected";
    EXPECT_FALSE(models.snippets.contains(a));
}

TEST_F(SnippetMenusTest, viewOptionsAreBoundToThePreferences)
{
    ViewOptionsMenuModel view(*settings);
    using Toggle = ViewOptionsMenuModel::Toggle;
    EXPECT_EQ(view.sortOption(), SnippetSortOption::creationDate);
    EXPECT_FALSE(view.isChecked(Toggle::ascendingSorting));
    EXPECT_TRUE(view.isChecked(Toggle::showUsageCount));
    EXPECT_TRUE(view.isChecked(Toggle::hideAbbreviationAddButton));
    EXPECT_TRUE(view.isChecked(Toggle::showPreviewNextToText));
    // Checked and enabled are separate states: this option is on by default but cannot be changed
    // while the preview is off.
    EXPECT_FALSE(view.isEnabled(Toggle::showPreviewNextToText)) << "only in preview mode";

    view.setSortOption(SnippetSortOption::useCount);
    // The setting is stored as the number of the option, written as text. Renumbering the options
    // would change the meaning of preferences that are already stored.
    EXPECT_EQ(files.storedText(QStringLiteral("SnippetsSortOption")), QStringLiteral("50"));
    view.setSortOption(SnippetSortOption::title);
    EXPECT_EQ(files.storedText(QStringLiteral("SnippetsSortOption")), QStringLiteral("0"));

    view.setChecked(Toggle::showPreviewNextToText, false);
    EXPECT_TRUE(settings->showPreviewNextToEditorText()) << "a disabled toggle changes nothing";
    // With the preview on, the call that was ignored above now takes effect.
    settings->setShowMacroReplacementPreviewInSnippetEditor(true);
    EXPECT_TRUE(view.isEnabled(Toggle::showPreviewNextToText));
    view.setChecked(Toggle::showPreviewNextToText, false);
    EXPECT_FALSE(settings->showPreviewNextToEditorText());
}

TEST_F(SnippetMenusTest, optionsMenuOffersFolderSettingsOnlyForOrdinaryFolders)
{
    MoreSnippetOptionsMenuModel options(*navigation, sheets);
    EXPECT_FALSE(options.snippetSettingsEnabled());
    EXPECT_FALSE(options.folderSettingsPresent());

    // All four entries get the same source, so it is their type alone that rules out the folder
    // settings.
    for (const CategoryType type : {CategoryType::AllSnippets, CategoryType::Trash, CategoryType::PlainText,
                                    CategoryType::SharedFolder}) {
        navigation->setSelectedCategory(folder(QStringLiteral("entry"), type, SourceType::General));
        EXPECT_FALSE(options.folderSettingsPresent()) << rawValue(type);
    }
    JtCategory* work = folder(QStringLiteral("Work"));
    navigation->setSelectedCategory(work);
    ASSERT_TRUE(options.folderSettingsPresent());
    options.openFolderSettings();
    EXPECT_EQ(sheets.categoryBeingEdited(), work);

    JtSnippet* a = snippet(QStringLiteral("a"));
    JtSnippet* b = snippet(QStringLiteral("b"));
    navigation->setSelectedSnippets({a, b});
    options.openSnippetSettings();
    // The selection is a set without a defined order, so either of the two may be the one that
    // opens.
    EXPECT_TRUE(sheets.snippetBeingEdited() == a || sheets.snippetBeingEdited() == b);
}

} // namespace
