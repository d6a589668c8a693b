// The editor window's menu bar over the wired editor window.
#include "Quillet/App/Commands/AppCommandsView.h"

#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/App/Commands/AppCommandsModel.h"
#include "Quillet/App/Commands/ImportPanel.h"
#include "Quillet/Editor/List/SnippetsListView.h"
#include "Quillet/Editor/Menus/SnippetListToolbar.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/JtUser.h"
#include "Quillet/Library/LibraryViewModels.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/Editor/Window/WiredEditorFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WidgetPictures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// Puts the menu bar and its model on top of the base fixture's editor window. Tests change
// navigation, settings or the library, then read the menu items or trigger them and look at what
// the models recorded.
class AppCommands : public QuilletTest::WiredEditorFixture {
protected:
    void SetUp() override
    {
        WiredEditorFixture::SetUp();
        // The menu bar view below dereferences window and parts, so the editor window has to be
        // made first.
        makeEditorWindow();
        commands = std::make_unique<AppCommandsModel>(
            AppCommandsModel::Services{*navigation, sheets, *settings, *controller, nullptr});
        // Statistics would be shown through this handler; here it just leaves a flag for the test
        // to read.
        commands->setShowStatisticsHandler([this](bool show) { statisticsShown = show; });
        view = new AppCommandsView(*commands, {}, *window, *parts);
    }
    void TearDown() override
    {
        // The window goes first, while the commands that its menu bar was built on still exist.
        // The base fixture comes last because the commands refer to its navigation, settings and
        // controller.
        window.reset();
        commands.reset();
        panel.reset();
        WiredEditorFixture::TearDown();
    }
    void showWindow()
    {
        window->resize(1000, 500);
        window->show();
        window->activateWindow();
        settle();
        // Qt delivers shortcuts and keyboard focus to the active window, so the key tests cannot
        // start earlier. A failed assertion here leaves this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Looks an item up by its exact text, including the one-character ellipsis, which is why the
    // text is converted from UTF-8. An unknown text is reported here by name.
    QAction* item(const char* text) const
    {
        QAction* found = view->action(QString::fromUtf8(text));
        EXPECT_TRUE(found) << text;
        return found;
    }
    // Comparing counts shows whether a command created a record, or that merely looking at an item
    // created none.
    qsizetype count(const char* entity)
    {
        return context->fetch(Platform::FetchRequest(QString::fromUtf8(entity))).value().size();
    }

    std::unique_ptr<AppCommandsModel> commands;
    AppCommandsView* view = nullptr;
    bool statisticsShown = false;
};

// One selection and what the menus must offer for it. The flags stand for visibility, except that
// formatting also decides whether the link item is enabled.
struct SelectionCase {
    const char* name;
    std::optional<SnippetType> selected; // none: no snippet
    CategoryType entry;
    bool snippetSettings;
    bool folderSettings;
    bool insertMacroMenu;
    bool formatting;
};

// Snippet settings need a selected snippet and folder settings a selected folder, independently of
// each other. Macros need a snippet with text, so an image gets none, and formatting needs the
// formatted type. A plain text in a folder therefore has both settings items and the macro menu,
// but no Bold.
TEST_F(AppCommands, itemsFollowTheSelection)
{
    const SelectionCase cases[] = {
        {"nothing in All Snippets", std::nullopt, CategoryType::AllSnippets, false, false, false, false},
        {"an image", SnippetType::image, CategoryType::AllSnippets, true, false, false, false},
        {"a plain text", SnippetType::plainText, CategoryType::AllSnippets, true, false, true, false},
        {"a code snippet", SnippetType::code, CategoryType::Trash, true, false, true, false},
        {"a formatted text", SnippetType::formatted, CategoryType::AllSnippets, true, false, true, true},
        {"a plain text in a folder", SnippetType::plainText, CategoryType::Folder, true, true, true, false},
        {"nothing in a folder", std::nullopt, CategoryType::Folder, false, true, false, false},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        JtCategory* entry = c.entry == CategoryType::Folder ? folder(QStringLiteral("Work")) : fixedEntry(c.entry);
        navigation->setSelectedCategory(entry);
        // Clears the previous case's snippet, so that the "nothing" cases really have none. The
        // snippet is selected after the entry, so a change of entry cannot undo it.
        navigation->setSelectedSnippets({});
        if (c.selected)
            navigation->setSelectedSnippets({snippet(QStringLiteral("text"), *c.selected)});
        settle();
        EXPECT_EQ(item("Snippet Settings…")->isVisible(), c.snippetSettings);
        EXPECT_EQ(item("Folder settings…")->isVisible(), c.folderSettings);
        // Either the submenu or its inert stand-in, never both.
        QAction* submenu = nullptr;
        QAction* inert = nullptr;
        // Both actions carry the same text, so item() could not tell them apart; having a menu is
        // what separates them. Position 1 is the Edit menu.
        for (QAction* action : window->menuBar()->actions().at(1)->menu()->actions())
            if (action->text() == QStringLiteral("Insert Macro"))
                (action->menu() ? submenu : inert) = action;
        ASSERT_TRUE(submenu && inert);
        EXPECT_EQ(submenu->isVisible(), c.insertMacroMenu);
        EXPECT_EQ(inert->isVisible(), !c.insertMacroMenu);
        EXPECT_FALSE(inert->isEnabled());
        // The toolbar's button shares the submenu, not the item.
        EXPECT_TRUE(parts->toolbar().insertMacroAction()->isVisible());
        // The two formatting items behave differently without formatted text: Bold disappears,
        // while the link item stays in the menu and is disabled.
        EXPECT_EQ(item("Bold")->isVisible(), c.formatting);
        EXPECT_EQ(item("Add or edit Link")->isEnabled(), c.formatting);
        const bool anySelected = c.selected.has_value();
        // With no snippet or one snippet the export item keeps this fixed text, and just its
        // enabled state follows the selection. From several on, the text holds the number, as the
        // next test shows.
        EXPECT_EQ(item("Selected snippets")->isEnabled(), anySelected);
    }
}

TEST_F(AppCommands, theExportItemCountsSeveralSelectedSnippets)
{
    navigation->setSelectedSnippets({snippet(QStringLiteral("a")), snippet(QStringLiteral("b")),
                                     snippet(QStringLiteral("c"))});
    settle();
    EXPECT_TRUE(item("3 snippets")->isEnabled());
    // Triggering does not write a file. It hands the three snippets to the navigation model and
    // marks an export as under way.
    item("3 snippets")->trigger();
    EXPECT_TRUE(navigation->exportingSnippets());
    EXPECT_EQ(navigation->snippetsToExport().size(), 3);
}

TEST_F(AppCommands, statisticsIsEnabledOnlyWithSavedTimeAndLookingNeverMakesARecord)
{
    commands->changed();
    EXPECT_FALSE(item("Statistics…")->isEnabled());
    // Working out whether the item is enabled has to read the user record without creating it, so
    // a library without one still has none afterwards.
    EXPECT_EQ(count("User"), 0);

    // This is the call that may create the record. The minutes are set behind the model's back, so
    // changed() is emitted by hand to make the menu look again.
    controller->fetchOrCreateUser()->setSavedMinutes(2.5);
    emit commands->changed();
    ASSERT_TRUE(item("Statistics…")->isEnabled());
    item("Statistics…")->trigger();
    EXPECT_TRUE(statisticsShown);
    // Still one: opening the statistics has found the existing record and not added another.
    EXPECT_EQ(count("User"), 1);
}

// The item reads the record each time its menu opens: one expansion of a short snippet while
// the editor is open (seconds saved, not a minute) makes it available.
TEST_F(AppCommands, statisticsIsOfferedAfterAnExpansionOfAFewCharacters)
{
    JtSnippet* hello = snippet(QStringLiteral("Hello"));
    emit commands->changed();
    ASSERT_FALSE(item("Statistics…")->isEnabled());
    // No changed() follows on purpose. The use count alone must leave some saved time behind, and
    // the menu has to notice it by itself when it opens.
    hello->incrementUseCount();
    QMenu* help = nullptr;
    // The menu is found through the item it contains, so the test does not depend on its title or
    // position.
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(item("Statistics…")))
            help = top->menu();
    ASSERT_TRUE(help);
    // Emitting the signal runs the refresh of an opening menu without putting a popup on the
    // screen.
    emit help->aboutToShow();
    EXPECT_TRUE(item("Statistics…")->isEnabled());
}

TEST_F(AppCommands, debugModeTogglesAndOffersDeletingLocalDataOnlyWhileOn)
{
    EXPECT_FALSE(item("Debug Mode")->isChecked());
    EXPECT_FALSE(item("Delete local data")->isVisible());
    // A second of slack for a date stored without its fraction. A click at 5.4 seconds could be
    // stored as 5, which is earlier than the click but still later than the 4.4 compared with.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    item("Debug Mode")->trigger();
    EXPECT_TRUE(settings->debugModeEnabled());
    EXPECT_GE(settings->debugEnabledDate(), before);
    // There is no settle() between trigger and check, so the tick and the extra item have to
    // follow the setting within the click itself.
    EXPECT_TRUE(item("Debug Mode")->isChecked());
    EXPECT_TRUE(item("Delete local data")->isVisible());
    item("Debug Mode")->trigger();
    EXPECT_FALSE(settings->debugModeEnabled());
    EXPECT_FALSE(item("Delete local data")->isVisible());
}

TEST_F(AppCommands, folderCommandsActOnTheSelection)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"), work);
    navigation->setSelectedCategory(work);
    navigation->setSelectedSnippets({one});
    settle();
    item("Folder settings…")->trigger();
    // The menu opens no dialog itself; it names the folder or snippet in the sheets model. With
    // both selected, each settings item must pick its own kind.
    EXPECT_EQ(sheets.categoryBeingEdited(), work);
    item("Snippet Settings…")->trigger();
    EXPECT_EQ(sheets.snippetBeingEdited(), one);
    // Counted beforehand because "Work" is already a category, so the absolute number would say
    // little.
    const qsizetype folders = count("Category");
    item("Add Folder")->trigger();
    EXPECT_EQ(count("Category"), folders + 1);
}

// Folders and other entries are listed separately for export. An empty folder stays in the list,
// and it is the export call that turns it down.
TEST_F(AppCommands, anEntryWithoutSnippetsIsNotExported)
{
    fixedEntries();
    JtCategory* empty = folder(QStringLiteral("Empty"));
    JtCategory* full = folder(QStringLiteral("Full"));
    titled(QStringLiteral("One"), QStringLiteral("one"), full);
    // The lists are filled by this call, so it has to come after the folders have been made.
    commands->loadExportMenuLists();
    for (JtCategory* entry : commands->exportCategories()) {
        EXPECT_NE(entry->type(), CategoryType::Folder);
        EXPECT_NE(entry->type(), CategoryType::Macros);
    }
    EXPECT_EQ(commands->exportFolders(), (QList<JtCategory*>{empty, full}));

    // A refusal must leave navigation untouched, otherwise an export of nothing would appear to be
    // under way.
    EXPECT_FALSE(commands->exportFolderSnippets(empty));
    EXPECT_FALSE(navigation->exportingSnippets());
    EXPECT_TRUE(commands->exportFolderSnippets(full));
    EXPECT_TRUE(navigation->exportingSnippets());
    EXPECT_EQ(navigation->snippetsToExport().size(), 1);
}

// A field as Qt's text fields are under the X11 key scheme: it claims Ctrl+D (delete) and
// Ctrl+K (delete to the end of the line) before any shortcut. The offscreen platform uses
// another scheme, so the field says so itself.
class X11SchemeField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Counts key presses that got through to the field, whatever the key. In the test these could
    // just be D or K, so zero means that both went to their commands.
    int deletions = 0;

protected:
    bool event(QEvent* event) override
    {
        // Qt first offers a key to the focused widget as a ShortcutOverride. A widget that accepts
        // it gets the key as an ordinary press and the shortcut does not fire, which is the
        // behaviour the menu bar has to overcome.
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_D || key->key() == Qt::Key_K)) {
                event->accept();
                return true;
            }
        }
        // QTest sends a press of Control itself before the letter, and that one must not be
        // counted.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Control)
            ++deletions;
        return QLineEdit::event(event);
    }
};

TEST_F(AppCommands, ctrlDAndCtrlKReachTheirCommandsFromATextField)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* formatted = snippet(QStringLiteral("Dear"), SnippetType::formatted);
    auto* field = new X11SchemeField(window->centralWidget());
    showWindow();
    // After the first showing, which restores the stored selection.
    navigation->setSelectedCategory(all);
    // The formatted type matters for Ctrl+K: the link item is disabled for other snippets, and the
    // shortcut of a disabled action does not fire.
    navigation->setSelectedSnippets({formatted});
    field->show();
    field->setFocus();
    settle();
    // Without focus the keys would not be contested by the field, and the test would pass without
    // proving anything.
    ASSERT_TRUE(field->hasFocus());

    const qsizetype snippets = count("Snippet");
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(count("Snippet"), snippets + 1);

    // Listens on the text panel's own link action, so the test also shows that the shortcut ends
    // up there.
    QSignalSpy link(panel->linkAction(), &QAction::triggered);
    // The link dialog is modal; close it once it shows.
    QTimer::singleShot(0, [] {
        // The timer is set before the key because the key click does not return while the modal
        // dialog is open; the dialog's own event loop runs this. If no dialog came up, the pointer
        // is null and the count below reports the failure.
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(link.count(), 1);
    EXPECT_EQ(field->deletions, 0);
}

TEST_F(AppCommands, ctrlFGoesToTheSearchFieldAndCtrlGToTheFindBar)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    showWindow();
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    settle();
    // Starts in the text, so that Ctrl+F has to move the focus. Ctrl+G is then sent from the
    // search field, which shows that it works outside the text as well.
    panel->view().setFocus();
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), &parts->list()->searchField());
    QSignalSpy find(panel->findAction(), &QAction::triggered);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(find.count(), 1);
    QuilletTest::savePicture(*window, QStringLiteral("editor-menu-bar"));
    // The Edit menu for a plain text snippet, in the dark palette.
    QMenu* edit = window->menuBar()->actions().at(1)->menu();
    edit->setPalette(QuilletTest::darkPalette());
    // popup() returns at once, unlike exec(), so the picture can be taken while the menu is open.
    edit->popup(window->mapToGlobal(QPoint(40, 20)));
    settle();
    QuilletTest::savePicture(*edit, QStringLiteral("editor-edit-menu-dark"));
    edit->close();
}

} // namespace

namespace {

// Of three closings just the first imports: the second is a cancel although files are given, and
// the third is accepted with no files. The three paths of the first arrive as one call, not three.
TEST(ImportPanelModelTest, handsAllChosenFilesOverInOneCallWithTheChoiceAndCancelImportsNothing)
{
    QList<std::pair<QStringList, bool>> imports;
    ImportPanelModel model([&imports](const QStringList& paths, bool plain) { imports.append({paths, plain}); });
    model.panelOpened();
    model.setImportAsPlainText(true);
    const QStringList three{QStringLiteral("/a.csv"), QStringLiteral("/b.quillet"), QStringLiteral("/c.typeit4me")};
    model.panelClosed(true, three);
    model.panelOpened();
    // Opening resets the choice made the last time, so plain text has to be chosen again for each
    // import.
    EXPECT_FALSE(model.importAsPlainText());
    model.panelClosed(false, three);
    model.panelClosed(true, {});
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports.first().first, three);
    EXPECT_TRUE(imports.first().second);
}

// The panel opens in Documents, not wherever the program was started, and then where the last
// files were chosen.
TEST_F(AppCommands, theImportPanelStartsUncheckedAndImportsTheChosenFile)
{
    const QuilletTest::TemporaryHome home;
    const QString documents = home.folder(QStringLiteral("Documents"));
    QList<std::pair<QStringList, bool>> imports;
    ImportPanelModel model([&imports](const QStringList& paths, bool plain) { imports.append({paths, plain}); });
    const QString file = QDir(home.folder(QStringLiteral("Backups"))).filePath(QStringLiteral("snippets.csv"));
    // The file can stay empty, since the importer here records paths and reads nothing.
    QFile(file).open(QIODevice::WriteOnly);
    const auto open = [&] {
        // QPointer turns null if the dialog is deleted after closing, so it does not dangle.
        QPointer<QFileDialog> dialog = ImportPanel::show(model, window.get());
        auto* box = dialog->findChild<QCheckBox*>();
        EXPECT_TRUE(box && !box->isChecked());
        EXPECT_FALSE(model.importAsPlainText());
        return std::make_pair(dialog, box);
    };
    auto [first, box] = open();
    ASSERT_TRUE(box);
    EXPECT_EQ(first->directory().absolutePath(), documents);
    QuilletTest::savePicture(*first, QStringLiteral("import-panel"));
    box->setChecked(true);
    first->selectFile(file);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(first.data())->accept();
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports.first(), std::make_pair(QStringList{file}, true));

    // The second opening checks two memories at once: the folder of the last choice is kept, while
    // the tick set before is not.
    auto [second, secondBox] = open();
    EXPECT_EQ(second->directory().absolutePath(), home.filePath(QStringLiteral("Backups")));
    second->reject();
    EXPECT_EQ(imports.size(), 1);
}

} // namespace
