// The snippet menu's states, its show guard and what choosing an entry does.
#include "Quillet/MenuBar/SnippetMenuModel.h"

#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/Library/LibraryFixture.h"
#include "tests/Preferences/SettingsTestSupport.h"

#include <QHash>

using Quillet::JtCategory;
using Quillet::JtSnippet;
using Quillet::SnippetMenuModel;
using State = Quillet::SnippetMenuModel::State;
using Choice = Quillet::SnippetMenuModel::Choice;

namespace {

// Holds the menu model against a library in memory of the fixture, with pasting, the pop-up signal
// and the editor's visibility replaced by members the tests read or set. Tests add their folders
// and snippets first, then call make, which settles the context and builds the search index before
// the model. From there they play the popup's part by hand: they call menuOpened, menuClosed,
// setSearchText and choose, and move the manual clock across the delays.
class SnippetMenuModelTest : public QuilletTest::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        settings = files.makeController();
    }
    void TearDown() override
    {
        // The model's callback dereferences the index, so the model goes first, and both go before
        // the base fixture tears down the library they were built on.
        model.reset();
        index.reset();
        LibraryFixture::TearDown();
    }
    JtSnippet* add(const QString& title, const QString& text, JtCategory* in = nullptr)
    {
        JtSnippet* s = snippet(text);
        s->setTitle(title);
        if (in)
            s->setCategory(in);
        return s;
    }
    SnippetMenuModel& make()
    {
        // The snippets just added are settled in the context before the index is built on it.
        context->processPendingChanges();
        index = std::make_unique<Quillet::SnippetSearchIndex>(context);
        // The callbacks capture the fixture and read its members when called, so a test can flip
        // editorVisible after the model is made.
        model = std::make_unique<SnippetMenuModel>(SnippetMenuModel::Services{
            context, [this]() -> Quillet::SnippetSearchIndex& { return *index; }, *settings,
            [this](Quillet::PasteController::Request request) { pasted.push_back(std::move(request)); },
            [this] { return editorVisible; }});
        // Counts the signal without opening anything: a test that wants the menu open has to call
        // menuOpened itself.
        QObject::connect(model.get(), &SnippetMenuModel::popUpRequested, [this] { ++popUps; });
        return *model;
    }

    QuilletTest::SettingsFiles files;
    std::unique_ptr<Quillet::SettingsController> settings;
    std::unique_ptr<Quillet::SnippetSearchIndex> index;
    std::unique_ptr<SnippetMenuModel> model;
    // Requests land here instead of being carried out. A test runs a request's completion itself
    // to stand for a finished paste.
    std::vector<Quillet::PasteController::Request> pasted;
    bool editorVisible = false;
    int popUps = 0;
};

TEST_F(SnippetMenuModelTest, browseFolderResultsAndNoResults)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    add(QStringLiteral("Greeting"), QStringLiteral("hello"), work);
    add(QStringLiteral("Address"), QStringLiteral("Main Street"));
    JtSnippet* trashed = add(QStringLiteral("Old greeting"), QStringLiteral("hello again"), work);
    // Its title matches the later search and it lies in the same folder, so only the deletion date
    // can keep it out of the lists.
    trashed->setDeletionDate(now());
    SnippetMenuModel& menu = make();

    EXPECT_EQ(menu.state(), State::browse);
    EXPECT_TRUE(menu.fixedItemsVisible());
    EXPECT_TRUE(menu.groups().isEmpty());

    // The search text is kept in lower case, which is why "GREET" reads back as "greet" and still
    // finds "Greeting".
    menu.setSearchText(QStringLiteral("GREET"));
    EXPECT_EQ(menu.searchText(), QStringLiteral("greet"));
    EXPECT_EQ(menu.state(), State::results);
    EXPECT_FALSE(menu.fixedItemsVisible());
    ASSERT_EQ(menu.groups().size(), 1); // the trashed one is never listed
    EXPECT_EQ(menu.groups()[0].title, QStringLiteral("Work"));

    menu.setSearchText(QStringLiteral("nothing like it"));
    EXPECT_EQ(menu.state(), State::noResults);
    EXPECT_FALSE(menu.fixedItemsVisible());

    menu.setSearchText(QString()); // an emptied field is no search
    EXPECT_EQ(menu.state(), State::browse);
    EXPECT_EQ(menu.searchText(), std::nullopt);

    // The filter is in force as soon as the request is accepted, before the menu pops up: the
    // state is already folder with no clock step.
    ASSERT_TRUE(menu.requestShow(work));
    EXPECT_EQ(menu.state(), State::folder);
    ASSERT_EQ(menu.groups().size(), 1);
    EXPECT_EQ(menu.groups()[0].snippets.size(), 1); // the folder filter keeps trashed ones out too
    // "Main Street" would match, but that snippet is in no folder, and a search under a filter
    // stays inside the filtered folder.
    menu.setSearchText(QStringLiteral("street"));   // only in the folder
    EXPECT_EQ(menu.state(), State::noResults);
}

TEST_F(SnippetMenuModelTest, showRequestsWaitUntilTwoTenthsOfASecondAfterTheMenuClosed)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    SnippetMenuModel& menu = make();
    ASSERT_TRUE(menu.requestShow());
    // An accepted request does not pop up inside the call. The signal comes from a later clock
    // step, here within 0.05 s.
    EXPECT_EQ(popUps, 0);
    clock->advance(0.05);
    EXPECT_EQ(popUps, 1);

    menu.menuOpened();
    EXPECT_FALSE(menu.requestShow(work)); // while open
    menu.menuClosed();
    // 0.19 s after the close is still inside the 0.2 s guard; the further 0.02 s makes 0.21 s and
    // lets the request through.
    clock->advance(0.19);
    EXPECT_FALSE(menu.requestShow(work)); // just after the close
    clock->advance(0.02);
    EXPECT_TRUE(menu.requestShow(work));
    EXPECT_EQ(menu.folderFilter(), work);

    // The tray icon's click is not guarded; a reopen within 0.2 s keeps the guard up.
    menu.menuOpened();
    menu.menuClosed();
    menu.requestShowFromStatusItem();
    menu.menuOpened();
    // The first close left a guard release due at 0.2 s. The menu is open again by then, so that
    // release must not lower the guard at 0.3 s.
    clock->advance(0.3);
    EXPECT_TRUE(menu.isGuarded());
}

TEST_F(SnippetMenuModelTest, theFolderFilterLastsUntilTheMenuCloses)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    add(QStringLiteral("Greeting"), QStringLiteral("hello"), work);
    SnippetMenuModel& menu = make();
    menu.requestShow(work);
    clock->advance(0.05);
    menu.menuOpened(); // opening clears the search, not the filter
    EXPECT_EQ(menu.state(), State::folder);
    menu.setSearchText(QStringLiteral("x"));
    // Ending a search falls back to the folder while the filter stands, and to browse once closing
    // has dropped it.
    menu.setSearchText(std::nullopt);
    EXPECT_EQ(menu.state(), State::folder);
    menu.menuClosed();
    EXPECT_EQ(menu.folderFilter(), nullptr);
    menu.setSearchText(std::nullopt);
    EXPECT_EQ(menu.state(), State::browse);
}

TEST_F(SnippetMenuModelTest, choosingPastesWithoutRemovingTypedTextAndCountsTheUse)
{
    JtSnippet* greeting = add(QStringLiteral("Greeting"), QStringLiteral("hello"));
    SnippetMenuModel& menu = make();
    menu.setSearchText(QStringLiteral("greet"));
    // Choosing goes by object ID, not by pointer, so the model can look the snippet up again at
    // that moment.
    const Platform::ObjectID id = menu.groups()[0].snippets[0].objectID;

    EXPECT_EQ(menu.choose(id, false), Choice::pasted);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].abbreviation, std::nullopt); // no Delete presses
    EXPECT_EQ(pasted[0].text.string(), QStringLiteral("hello"));
    EXPECT_EQ(greeting->useCount(), 0);
    // The use is counted by the completion, not by the choice: a paste that is not carried out
    // leaves the count at 0.
    pasted[0].completion();
    EXPECT_EQ(greeting->useCount(), 1);
}

TEST_F(SnippetMenuModelTest, choosingOpensTheEditorWithAModifierOrWhenItIsVisible)
{
    add(QStringLiteral("Greeting"), QStringLiteral("hello"));
    SnippetMenuModel& menu = make();
    // Records the signal's second argument: true asks for the window to be opened, false reuses
    // the editor that is already visible.
    QList<bool> opened;
    QObject::connect(&menu, &SnippetMenuModel::openInEditorRequested,
                     [&opened](JtSnippet*, bool openWindow) { opened.append(openWindow); });
    menu.setSearchText(QStringLiteral("greet"));
    const Platform::ObjectID id = menu.groups()[0].snippets[0].objectID;
    EXPECT_EQ(menu.choose(id, true), Choice::openedInEditor);
    editorVisible = true;
    EXPECT_EQ(menu.choose(id, false), Choice::openedInEditor);
    EXPECT_EQ(opened, (QList<bool>{true, false}));
    EXPECT_TRUE(pasted.empty());
}

TEST_F(SnippetMenuModelTest, aSnippetTrashedOrDeletedWhileTheMenuIsOpenIsNotPasted)
{
    JtSnippet* trashed = add(QStringLiteral("Greeting one"), QStringLiteral("hello"));
    JtSnippet* deleted = add(QStringLiteral("Greeting two"), QStringLiteral("hi"));
    SnippetMenuModel& menu = make();
    menu.setSearchText(QStringLiteral("greet"));
    // A copy of the entries as they were listed, so the IDs outlive the changes made below.
    const QList<Quillet::SnippetMenuEntry> entries = menu.groups()[0].snippets;
    ASSERT_EQ(entries.size(), 2);
    trashed->setDeletionDate(now());
    context->deleteObject(deleted);
    context->processPendingChanges();
    for (const auto& entry : entries)
        EXPECT_EQ(menu.choose(entry.objectID, false), Choice::ignored);
    EXPECT_TRUE(pasted.empty());
}

TEST_F(SnippetMenuModelTest, entriesCarryTheirTextWithMacroTitlesAndOneWithoutTextCannotBeChosen)
{
    add(QStringLiteral("Greeting form"), QStringLiteral("Dear %textfield:name=Who:textfield%,%cursor%"));
    // New snippets get a sample text; this one has none left.
    add(QStringLiteral("Greeting empty"), QString())
        ->setAttributedStringTextWithAttachmetns(Platform::AttributedString());
    SnippetMenuModel& menu = make();
    menu.setSearchText(QStringLiteral("greet"));
    ASSERT_EQ(menu.groups().size(), 1);
    // Keyed by title so that the checks do not depend on the order of the two entries.
    QHash<QString, Quillet::SnippetMenuEntry> byTitle;
    for (const Quillet::SnippetMenuEntry& entry : menu.groups()[0].snippets)
        byTitle.insert(entry.title, entry);
    ASSERT_EQ(byTitle.size(), 2);
    // The macros appear as bracketed titles: the text field becomes [Text] and the cursor mark
    // [Cursor], while the plain text around them stays.
    EXPECT_EQ(byTitle[QStringLiteral("Greeting form")].contentString, QStringLiteral("Dear [Text],[Cursor]"));
    EXPECT_TRUE(byTitle[QStringLiteral("Greeting empty")].contentString.isEmpty());
    EXPECT_EQ(menu.choose(byTitle[QStringLiteral("Greeting empty")].objectID, false), Choice::ignored);
    EXPECT_TRUE(pasted.empty()); // nothing to paste
    EXPECT_EQ(menu.choose(byTitle[QStringLiteral("Greeting form")].objectID, false), Choice::pasted);
}

} // namespace
