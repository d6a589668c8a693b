// Every window as a screen reader meets it: each control has a name a person can read, each
// toggle says whether it is on. Rows whose gaps belong to other work carry a `// missing:` mark.
#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/App/MessageBoxPresenter.h"
#include "Quillet/Editor/List/SnippetListItemEditor.h"
#include "Quillet/Editor/List/SnippetsListView.h"
#include "Quillet/Editor/Menus/MessageBoxSnippetActionPrompter.h"
#include "Quillet/Editor/Menus/SnippetListToolbar.h"
#include "Quillet/Editor/Sidebar/SidebarTreeView.h"
#include "Quillet/Editor/Text/EditorFindBar.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Window/SnippetEditorMainView.h"
#include "Quillet/Editor/Window/SnippetEditorWindowParts.h"
#include "Quillet/FillIn/FillInWindow.h"
#include "Quillet/FillIn/SnippetMacroReplacementAndPreviewModel.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/MacroEditors/MacroEditorBaseView.h"
#include "Quillet/MacroEditors/MacroListView.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/SubstitutionHelper.h"
#include "Quillet/MenuBar/SnippetMenuModel.h"
#include "Quillet/MenuBar/SnippetMenuPopup.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "tests/Editor/Window/WiredEditorFixture.h"
#include "tests/support/AccessibleTree.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

class AccessibleWindows : public QuilletTest::WiredEditorFixture {
protected:
    // The window is built on what the base fixture sets up, so the base comes first.
    void SetUp() override
    {
        SnippetsListFixture::SetUp();
        makeEditorWindow();
    }
    // Users go before what they use: the fill-in window before its model, the model before the
    // interpreter its helper points to, and the popup before the menu model it refers to. The
    // alerts go while the editor window, which one of them was made with, still exists.
    void TearDown() override
    {
        alerts.clear();
        fillIn.reset();
        fillInModel.reset();
        interpreter.reset();
        popup.reset();
        menuModel.reset();
        window.reset();
        panel.reset();
        SnippetsListFixture::TearDown();
    }

    // The editor with everything open that names something: a formatted snippet in the text
    // (its format bar), a search, the find bar and a row's abbreviation field.
    QWidget* openEditor()
    {
        JtCategory* work = folder(QStringLiteral("Work"));
        JtSnippet* letter = snippet(QStringLiteral("Dear Ada"), SnippetType::formatted);
        letter->setTitle(QStringLiteral("Letter"));
        letter->setCategory(work);
        titled(QStringLiteral("Signature"), QStringLiteral("Kind regards"), work);
        // The folder is selected before the snippet in it. Later rows of the table also rely on
        // this selection: the folder menu and the deletion alert ask for the selected category.
        navigation->setSelectedCategory(work);
        navigation->setSelectedSnippets({letter});
        window->resize(1100, 600);
        window->show();
        settle();
        // Both snippets have an \"e\" in title and text, so the search is active while the letter,
        // whose abbreviation is edited below, still matches.
        parts->list()->searchField().setText(QStringLiteral("e"));
        panel->findBar().open();
        QTest::keyClicks(panel->findBar().field(), QStringLiteral("Ada"));
        parts->list()->editAbbreviation(letter);
        settle();
        return window.get();
    }
    // Uses show() and not exec(), which would block the test until someone answered. The fixture
    // takes ownership and keeps the alert until TearDown, so the returned pointer stays good for
    // the whole row.
    QMessageBox* shown(std::unique_ptr<QMessageBox> alert)
    {
        alert->show();
        settle();
        alerts.push_back(std::move(alert));
        return alerts.back().get();
    }
    // Sends the list's own signal in place of a right click. Whoever handles it makes the menu and
    // gives no pointer back, so the menu is looked for among the visible top-level widgets. When
    // none is found, the null result fails the row that asked.
    QMenu* openRowMenu()
    {
        const QList<JtSnippet*> shown = parts->list()->model().snippets();
        emit parts->list()->contextMenuRequested(shown.value(0), parts->list()->mapToGlobal(QPoint(20, 40)));
        settle();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
                return menu;
        return nullptr;
    }
    QWidget* openSnippetMenu()
    {
        JtSnippet* s = titled(QStringLiteral("Regards"), QStringLiteral("Kind regards"), folder(QStringLiteral("Home")));
        s->setAbbreviation(QStringLiteral("kr"));
        // The new snippet is settled in the context before the menu model is made over it, so that
        // the search typed below has something to find.
        context->processPendingChanges();
        menuModel = std::make_unique<SnippetMenuModel>(SnippetMenuModel::Services{
            context, [this]() -> SnippetSearchIndex& { return searchIndex(); }, *settings,
            [](PasteController::Request) {}, [] { return false; }});
        popup = std::make_unique<SnippetMenuPopup>(*menuModel, *settings, nullptr, SnippetMenuPopup::Actions{});
        popup->popUpAt(QPoint(40, 40));
        QTest::keyClicks(popup->searchField(), QStringLiteral("reg"));
        settle();
        return popup.get();
    }
    // The template has a text field, a single choice, a date with its picker and a multiple
    // choice. \"Size\" has no multiple flag and gives radio buttons; \"Extras\" has multiple=1 and
    // gives check boxes.
    QWidget* openFillIn()
    {
        interpreter = std::make_unique<JtSnippetMacroInterpreter>(JtSnippetMacroInterpreter::Environment{
            QStringLiteral("en_US"), QStringLiteral("UTC"), settings.get(), nullptr, nullptr});
        // The helper keeps a plain pointer to the interpreter, which is why the interpreter
        // belongs to the fixture and must outlive the model that takes the helper over.
        auto helper = std::make_unique<SubstitutionHelper>(
            Platform::AttributedString(QStringLiteral(
                "Dear %textfield:name=Who:textfield%, size %options:name=Size:name0=Small:name1=Large:options%, "
                "on %date:name=Day:dateLength=short:timeLength=none:showPicker=1:date%, with "
                "%options:name=Extras:multiple=1:name0=Milk:name1=Sugar:options%")),
            false, nullptr, SubstitutionEnvironment{interpreter.get(), [] { return std::optional<QString>(); }});
        // The actions do nothing: the window is only looked at, never completed or cancelled.
        fillInModel = std::make_unique<SnippetMacroReplacementAndPreviewModel>(
            std::move(helper), false, *settings,
            SnippetMacroReplacementAndPreviewModel::Actions{[](const Platform::AttributedString&) {},
                                                            [](const Platform::AttributedString&) {}, [] {},
                                                            [] {}});
        fillInModel->refreshMacros();
        fillIn = std::make_unique<FillInWindow>(*fillInModel);
        fillIn->show();
        settle();
        return fillIn.get();
    }

    // The macro editor over the window, for one macro string.
    QWidget* openMacroEditor(const QString& macroString)
    {
        // An interpreter made by openFillIn is kept, because the fill-in model's helper still
        // points to it; replacing it here would leave that pointer dangling.
        if (!interpreter)
            interpreter = std::make_unique<JtSnippetMacroInterpreter>();
        // The sheet is not handed the macro string; it gets sheets2, so the string has to be set
        // there before the sheet is made.
        sheets2.setMacroStringBeingEdited(macroString);
        // Earlier sheets stay in the vector, so opening the next one does not destroy a root that
        // was already returned.
        macroSheets.push_back(std::make_unique<MacroEditorSheet>(
            MacroEditorServices{sheets2, *navigation, *interpreter, *controller, snippetList, *settings}, nullptr));
        macroSheets.back()->show();
        settle();
        return macroSheets.back().get();
    }

    std::vector<std::unique_ptr<MacroEditorSheet>> macroSheets;
    // Members are destroyed in reverse order, so a user is declared after what it uses: popup
    // after menuModel, fillInModel after interpreter, fillIn after fillInModel.
    std::unique_ptr<SnippetMenuModel> menuModel;
    std::unique_ptr<SnippetMenuPopup> popup;
    std::unique_ptr<JtSnippetMacroInterpreter> interpreter;
    std::unique_ptr<SnippetMacroReplacementAndPreviewModel> fillInModel;
    std::unique_ptr<FillInWindow> fillIn;
    std::vector<std::unique_ptr<QMessageBox>> alerts;
};

// Each problem found must be one the row expects; each gap the row expects must still be found,
// so that a mended gap loses its mark.
void expectOnlyTheKnownGaps(const char* row, const QStringList& problems, const QStringList& gaps)
{
    // A gap matches when its text occurs anywhere in a problem, so one gap can cover several. With
    // the problems \"A unnamed\" and \"B unnamed\" and the gap \"A\", only the second is reported.
    // These failures do not end the test, so one run lists them all.
    for (const QString& problem : problems)
        if (std::none_of(gaps.begin(), gaps.end(), [&](const QString& gap) { return problem.contains(gap); }))
            ADD_FAILURE() << row << ": " << problem.toStdString();
    // The other direction: with the gap \"A\" and no problem that contains it, the stale mark
    // itself fails.
    for (const QString& gap : gaps)
        if (std::none_of(problems.begin(), problems.end(), [&](const QString& p) { return p.contains(gap); }))
            ADD_FAILURE() << row << ": no longer missing, remove its mark: " << gap.toStdString();
}

// All rows run in one test on one fixture, so what a row opens or selects is still there for the
// rows after it.
TEST_F(AccessibleWindows, everyControlIsNamedAndEveryToggleSaysWhetherItIsOn)
{
    struct Row {
        const char* name;
        // Called only when the loop reaches the row, not when the table is built. It returns the
        // root of the tree to check, or null when the thing could not be opened.
        std::function<QObject*()> open;
        // Parts of problem texts that are put up with for now; an empty list allows none.
        QStringList gaps;
        // Lists whose rows draw more than their title: each row must describe the rest.
        QStringList describedLists = {};
    };
    // The order matters. The editor row fills the list and selects the folder that the row menu,
    // folder menu and deletion alert need, the fill-in row makes the interpreter that the macro
    // editors reuse, and the last row moves the selection to the Macros entry.
    const Row rows[] = {
        {"snippet menu", [this] { return openSnippetMenu(); }, {}},
        {"editor window", [this] { return openEditor(); }, {}, {QStringLiteral("Snippets")}},
        {"Insert Macro menu", [this] { return parts->toolbar().insertMacroAction()->menu(); }, {}},
        {"Options menu", [this] { return parts->toolbar().optionsAction()->menu(); }, {}},
        {"Share menu", [this] { return parts->toolbar().shareAction()->menu(); }, {}},
        {"snippet row menu", [this] { return openRowMenu(); }, {}},
        {"folder menu",
         [this] {
             // A missing sidebar gives null, so the row fails with its name and does not crash.
             auto* sidebar = window->findChild<SidebarTreeView*>();
             return sidebar ? sidebar->makeContextMenu(navigation->selectedCategory(), window.get()) : nullptr;
         },
         {}},
        {"folder deletion alert",
         [this] {
             // The category is set before the flag that asks for the alert, and the alert is
             // fetched only after settle() has let the window react.
             navigation->setCategoryBeingDeleted(navigation->selectedCategory());
             navigation->setShowCategoryDeletionAlert(true);
             settle();
             return window->deletionAlert();
         },
         {}},
        {"question alert",
         [this] {
             return shown(MessageBoxSnippetActionPrompter::makeQuestionBox(
                 {QStringLiteral("Delete 2 snippets permanently?"), QStringLiteral("This cannot be undone."),
                  QStringLiteral("Delete"), true},
                 window.get()));
         },
         {}},
        {"library unavailable alert",
         [this] {
             return shown(MessageBoxPresenter::makeStoreUnavailableBox(QStringLiteral("The disk is full."),
                                                                       QStringLiteral("/tmp/private.sqlite")));
         },
         {}},
        {"save failed alert",
         [this] { return shown(MessageBoxPresenter::makeSaveFailedBox(QStringLiteral("The disk is full."))); },
         {}},
        {"quit after failed save alert",
         [this] {
             return shown(MessageBoxPresenter::makeQuitAfterFailedSaveBox(QStringLiteral("The disk is full.")));
         },
         {}},
        {"fill-in window",
         [this] { return openFillIn(); },
         {}},
        {"text field macro editor",
         [this] { return openMacroEditor(QStringLiteral("%textfield:name=city:default=:textfield%")); }, {}},
        {"clipboard macro editor", [this] { return openMacroEditor(QStringLiteral("%clipboard%")); }, {}},
        {"snippet macro editor",
         [this] { return openMacroEditor(QStringLiteral("%snippet:abbreviation=kr:snippet%")); }, {}},
        {"key macro editor",
         [this] { return openMacroEditor(QStringLiteral("%specialKey:value=:code=8:modFlags=0:specialKey%")); }, {}},
        {"labeled macro list",
         [this] {
             // This reuses the editor window with another entry selected, so the root is the
             // window's content and not a new window.
             navigation->setSelectedCategory(fixedEntry(CategoryType::Macros));
             settle();
             return window->content();
         },
         {}},
    };
    for (const Row& row : rows) {
        QObject* root = row.open();
        // Fatal, unlike the gap checks: there is no tree to walk without a root, and later rows
        // may build on this one.
        ASSERT_TRUE(root) << row.name;
        QStringList problems = QuilletTest::accessibleProblems(*root);
        // Adds rows that leave out part of what they draw to the same list of problems, so the
        // gaps of a row cover them as well.
        for (const QString& list : row.describedLists)
            problems += QuilletTest::undescribedRows(*root, list);
        expectOnlyTheKnownGaps(row.name, problems, row.gaps);
    }
    // The deletion alert opened by its row is still up; it is closed here, before TearDown takes
    // the window away.
    if (QMessageBox* alert = window->deletionAlert())
        alert->close();
}

// The fill-in window is read as a dialog by its title; a single choice as radio buttons in a
// group named after the macro, several choices as check boxes in theirs.
TEST_F(AccessibleWindows, theFillInWindowIsADialogWhoseChoicesAreReadInTheirGroups)
{
    // This local hides the fixture's editor window of the same name; everything below is about the
    // fill-in window.
    QWidget* window = openFillIn();
    const QList<QuilletTest::AccessibleNode> nodes = QuilletTest::accessibleNodes(*window);
    ASSERT_FALSE(nodes.isEmpty());
    // The root comes first in the list, so this is the window itself.
    EXPECT_EQ(nodes.first().role, QAccessible::Dialog);
    EXPECT_EQ(nodes.first().name, QStringLiteral("Complete your snippet"));
    const struct {
        const char* option;
        QAccessible::Role role;
        const char* group;
    } cases[] = {{"Small", QAccessible::RadioButton, "Grouping \"Size\" / RadioButton \"Small\""},
                 {"Large", QAccessible::RadioButton, "Grouping \"Size\" / RadioButton \"Large\""},
                 {"Milk", QAccessible::CheckBox, "Grouping \"Extras\" / CheckBox \"Milk\""}};
    for (const auto& c : cases) {
        const QuilletTest::AccessibleNode* node = QuilletTest::findNamed(nodes, QString::fromUtf8(c.option));
        ASSERT_TRUE(node) << c.option;
        EXPECT_EQ(node->role, c.role) << c.option;
        // Only the end of the path is compared, so the option must sit directly in the group named
        // after its macro, while the levels above that group may change freely.
        EXPECT_TRUE(node->path.endsWith(QString::fromUtf8(c.group))) << node->path.toStdString();
    }
}

} // namespace
