/*
 * Builds the snippet context menu, the list toolbar with its menus, and the deletion question as
 * real widgets, then checks them against the models. Menus are read through the texts of their
 * actions and driven by triggering actions or emitting aboutToShow, so no mouse or keyboard input
 * is simulated. The fixture supplies the services, navigation and settings that the widgets and
 * the tests share, and the tests check changes in both directions. Each test also saves pictures
 * of its widgets, and these are written out but not compared with anything.
 */
#include "Quillet/Editor/Menus/MessageBoxSnippetActionPrompter.h"
#include "Quillet/Editor/Menus/SnippetContextMenu.h"
#include "Quillet/Editor/Menus/SnippetDeletion.h"
#include "Quillet/Editor/Menus/SnippetListToolbar.h"
#include "Quillet/Editor/Menus/ViewOptionsMenuContentView.h"
#include "SnippetMenusFixture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Quillet;

namespace {

// Lists the menu's own entries in order, without descending into submenus. A separator without
// text becomes a dash, while one that carries text, such as a section heading, keeps it and so
// counts as an entry in the expected lists.
QStringList texts(const QMenu& menu)
{
    QStringList out;
    for (QAction* action : menu.actions())
        out.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("—") : action->text());
    return out;
}

// Returns the first action whose text matches exactly, or null when there is none. Submenus are
// not searched, so a nested item needs find on the submenu itself.
QAction* find(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void savePicture(QWidget& widget, const QString& name)
{
    // Lets pending show, layout and palette events run first, so that the grab shows the widget in
    // its settled state.
    QApplication::processEvents();
    // Creates missing parent folders too and succeeds when the folder is already there, so tests
    // can save in any order.
    QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
    EXPECT_TRUE(widget.grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/") + name + QStringLiteral(".png")));
}

class SnippetMenusWidgetTest : public QuilletTest::SnippetMenusFixture {};

TEST_F(SnippetMenusWidgetTest, contextMenuShowsItsItemsAndFollowsTheClickedRow)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    // The sort value matters to the submenu check below, which expects Work before Personal.
    folder(QStringLiteral("Personal"))->setSort(1);
    JtSnippet* greeting = snippet(QStringLiteral("Hello there"));
    JtSnippet* binned = trashed(QStringLiteral("old"));
    greeting->setCategory(work);
    navigation->setSelectedSnippets({greeting});

    // Captured by reference, so changing it later alters what the already built menu learns when
    // it asks again.
    bool focused = false;
    std::unique_ptr<QMenu> menu(
        SnippetContextMenu::build(*services, greeting, {[] {}, [&] { return focused; }}, nullptr));
    // The quotation marks depend on the locale, so the expected text is put together at run time
    // instead of being spelled out.
    const QString moveToTrash = QStringLiteral("Move to ") + QLocale().quoteString(QStringLiteral("Trash"));
    EXPECT_EQ(texts(*menu),
              (QStringList{"Share", "New folder from selection", "Move to", "Duplicate",
                           "Change Abbreviation", "Change Type", "Settings", "—", moveToTrash}));
    EXPECT_EQ(find(*menu, QStringLiteral("Duplicate"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(texts(*find(*menu, QStringLiteral("Share"))->menu()),
              (QStringList{"Copy as File", "Export…", "Send by E-mail…"}));
    EXPECT_EQ(texts(*find(*menu, QStringLiteral("Change Type"))->menu()),
              (QStringList{"Plain Text", "Formatted", "Image", "Code"}));
    QMenu* move = find(*menu, QStringLiteral("Move to"))->menu();
    EXPECT_EQ(texts(*move), (QStringList{"Folder", "All Snippets", "Work", "Personal"}));

    focused = true;
    // Emitting the signal by hand makes the menu refresh its enabled states without opening it;
    // the callback now returns true, so Change Abbreviation is off.
    emit menu->aboutToShow();
    EXPECT_FALSE(find(*menu, QStringLiteral("Change Abbreviation"))->isEnabled());

    // Choosing a folder in the submenu moves the clicked selection.
    find(*move, QStringLiteral("Personal"))->trigger();
    EXPECT_EQ(greeting->title(), QStringLiteral("Hello there"));
    EXPECT_EQ(greeting->category()->title(), QStringLiteral("Personal"));

    // Unlike exec, popup returns at once, so the test can go on to grab the open menu.
    menu->popup(QPoint(20, 20));
    savePicture(*menu, QStringLiteral("snippet-context-menu"));
    menu->hide();

    std::unique_ptr<QMenu> trashMenu(SnippetContextMenu::build(*services, binned, {}, nullptr));
    EXPECT_EQ(texts(*trashMenu).last(), QStringLiteral("Delete permanently"));
    EXPECT_FALSE(find(*trashMenu, QStringLiteral("Change Abbreviation"))->isEnabled()) << "no field to open";
}

TEST_F(SnippetMenusWidgetTest, toolbarFollowsTheSelectionAndItsMenusTheirModels)
{
    JtSnippet* plain = snippet(QStringLiteral("Kind regards"));
    JtSnippet* image = snippet(QString(), SnippetType::image);
    // Lives on the stack and is the parent of the toolbar, which is therefore destroyed with it at
    // the end of the test.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* toolbar = new SnippetListToolbar(
        *services, [](MacroType, const std::optional<QString>&) {}, [] {}, &column);
    layout->addWidget(toolbar);
    layout->addStretch();
    column.resize(640, 60);
    column.show();

    // Nothing is selected yet: creating a snippet and opening the options work regardless, while
    // the actions that need a snippet are off.
    EXPECT_TRUE(toolbar->newSnippetAction()->isEnabled());
    EXPECT_TRUE(toolbar->optionsAction()->isEnabled());
    EXPECT_FALSE(toolbar->insertMacroAction()->isEnabled());
    EXPECT_FALSE(toolbar->previewAction()->isEnabled());
    EXPECT_FALSE(toolbar->shareAction()->isEnabled());
    EXPECT_FALSE(toolbar->deleteAction()->isEnabled());

    // An image can be previewed and shared but takes no macros, so the toolbar looks at the type
    // of the selected snippet and not just at whether there is one.
    navigation->setSelectedSnippets({image});
    EXPECT_FALSE(toolbar->insertMacroAction()->isEnabled());
    EXPECT_TRUE(toolbar->previewAction()->isEnabled());
    EXPECT_TRUE(toolbar->shareAction()->isEnabled());
    navigation->setSelectedSnippets({plain});
    EXPECT_TRUE(toolbar->insertMacroAction()->isEnabled());
    // The "Macros" section heading, then one entry per type.
    EXPECT_EQ(toolbar->insertMacroAction()->menu()->actions().size(), 8);

    // Turns the preview setting on; the check on the preview text option further down relies on
    // this.
    toolbar->previewAction()->trigger();
    EXPECT_TRUE(settings->showMacroReplacementPreviewInSnippetEditor());

    for (QAction* action : toolbar->actions())
        if (QWidget* button = toolbar->widgetForAction(action)) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << action->text().toStdString();
        }

    // The options menu: snippet settings, the view options with the current sort checked.
    QMenu* options = toolbar->optionsAction()->menu();
    // Fills the menu as opening it would, so its items can be read without showing it.
    emit options->aboutToShow();
    const QStringList items = texts(*options);
    // Stops the test here if the menu is too short, before the list is indexed.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0], QStringLiteral("Snippet Settings…"));
    EXPECT_TRUE(find(*options, QStringLiteral("Creation Date"))->isChecked());
    EXPECT_EQ(items.last(), QStringLiteral("More settings…"));
    // Choosing an item writes to the settings. Items are looked up afresh after each rebuild,
    // since pointers to the earlier ones may no longer be valid.
    find(*options, QStringLiteral("Popularity"))->trigger();
    EXPECT_EQ(settings->snippetsSortOption(), SnippetSortOption::useCount);
    emit options->aboutToShow(); // rebuilt: the old items' bindings must be gone
    settings->setSnippetsSortOption(SnippetSortOption::title);
    EXPECT_TRUE(find(*options, QStringLiteral("Title"))->isChecked()) << "a change elsewhere shows at once";
    EXPECT_TRUE(find(*options, QStringLiteral("Show snippet text in preview mode"))->isEnabled())
        << "preview mode is on";

    savePicture(column, QStringLiteral("snippet-list-toolbar"));

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    // The palette passes down to the child widgets, so setting it on the column recolours the
    // toolbar as well.
    column.setPalette(dark);
    savePicture(column, QStringLiteral("snippet-list-toolbar-dark"));
    options->popup(QPoint(20, 20));
    savePicture(*options, QStringLiteral("snippet-options-menu"));
    options->hide();
}

TEST_F(SnippetMenusWidgetTest, theDeletionQuestionDefaultsToCancel)
{
    QWidget window;
    window.resize(500, 300);
    const auto box = MessageBoxSnippetActionPrompter::makeQuestionBox(
        {SnippetDeletion::permanentDeletionQuestion(3), QStringLiteral("This cannot be undone."),
         QStringLiteral("Delete"), true},
        &window);
    EXPECT_EQ(box->text(), QStringLiteral("Delete 3 snippets permanently?"));
    // The role checks below need a default button, so the test ends here when there is none.
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole) << "Return never deletes";
    // Escape and Return must lead to the same button, so neither key can confirm the deletion.
    EXPECT_EQ(box->escapeButton(), box->defaultButton());
    const auto buttons = box->buttons();
    // Searches by text and role because the order of the buttons depends on the platform's layout.
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton* b) {
        return b->text() == QStringLiteral("Delete") && box->buttonRole(b) == QMessageBox::DestructiveRole;
    }));
    // Shown without exec, which would block until somebody answered.
    box->show();
    savePicture(*box, QStringLiteral("delete-permanently-question"));
}

} // namespace
