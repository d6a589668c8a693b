/*
 * Runs the sidebar's item model without a view, on a library set up by the shared fixture. A test
 * makes folders and snippets, builds the model with makeModel(), changes the library, the
 * navigation model or the model itself, and reads the rows back through their data roles. Tests
 * that watch the model follow library edits call processPendingChanges() before they look.
 * Selection also depends on the fixture's clock, since a choice made right after a program's
 * change is dropped as its echo.
 */
#include "Quillet/Editor/Sidebar/SidebarListModel.h"

#include "Platform/Input/ModifierFlags.h"
#include "tests/App/ShellModelsFixture.h"
#include "tests/support/StderrCapture.h"

#include <QLocale>
#include <QSignalSpy>

#include <functional>

using namespace Quillet;

// The model is not built in SetUp(): each test calls makeModel() when its library is ready, or
// before its edits if it is to see the model follow them.
class SidebarListModelTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        // Number grouping and quotation marks come from the default locale, so it is fixed for
        // texts such as "1,234" to be the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        all = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
        trash = controller->fetchOrCreateCategory(CategoryType::Trash);
        macros = controller->fetchOrCreateCategory(CategoryType::Macros);
        // A fatal failure here makes the test framework skip the test body, so tests can use the
        // three pointers without checking them.
        ASSERT_TRUE(all && trash && macros);
    }
    void TearDown() override
    {
        // The model was built on the fixture's controller and navigation model, so it goes before
        // the base class tears those down.
        model.reset();
        // The default locale belongs to the whole process; without this, later tests would inherit
        // the one set here or within a test.
        QLocale::setDefault(QLocale::c());
        ShellModelsFixture::TearDown();
    }
    void makeModel()
    {
        model = std::make_unique<SidebarListModel>(
            SidebarListModel::Services{*controller,
                                       *navigation,
                                       sheets,
                                       [this](const QString& question, const QString&) {
                                           // Stands in for the question dialog: it keeps the
                                           // question's text and replies with the current value of
                                           // answer. That value is read at each call, so a test
                                           // can change its reply after the model is built.
                                           questions.append(question);
                                           return answer;
                                       },
                                       {}});
    }
    // Gives folder Fi the sort number i, so that made[i] is expected at row i of the Folders
    // section and expected orders can be written with the same indexes.
    QList<JtCategory*> numberedFolders(int count)
    {
        QList<JtCategory*> made;
        for (int i = 0; i < count; ++i) {
            made.append(folder(QStringLiteral("F%1").arg(i)));
            made.last()->setSort(i);
        }
        return made;
    }
    // Reads the top level alone, where the sections are; the entries are children of these rows.
    QStringList sectionTitles() const
    {
        QStringList titles;
        for (int row = 0; row < model->rowCount(); ++row)
            titles.append(model->index(row, 0).data().toString());
        return titles;
    }

    JtCategory* all = nullptr;
    JtCategory* trash = nullptr;
    JtCategory* macros = nullptr;
    std::unique_ptr<SidebarListModel> model;
    QStringList questions;
    // False refuses, so a test that wants something deleted has to agree to it explicitly.
    bool answer = false;
};

TEST_F(SidebarListModelTest, showsSectionsInOrderAndFollowsNewFoldersRowByRow)
{
    makeModel();
    // Without folders only the General section, its fixed entries ordered by type.
    EXPECT_EQ(sectionTitles(), QStringList{QStringLiteral("General")});
    // Entries are addressed by their row under a section's index, not by a row in the whole list.
    const QModelIndex general = model->sectionIndex(SourceType::General);
    EXPECT_EQ(model->category(model->index(0, 0, general)), all);
    EXPECT_EQ(model->category(model->index(1, 0, general)), macros);
    EXPECT_EQ(model->category(model->index(2, 0, general)), trash);
    // A header is no entry, so it must not become the selection.
    EXPECT_FALSE(model->flags(general) & Qt::ItemIsSelectable);

    // Both spies start after the model is built, so they count what the later edits cause and not
    // the first filling.
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    // The folder with the higher sort number is made first. The expected order {first, second} can
    // therefore come from the sort numbers, but not from the order of creation.
    JtCategory* second = folder(QStringLiteral("Second"));
    second->setSort(1);
    JtCategory* first = folder(QStringLiteral("First"));
    first->setSort(0);
    context->processPendingChanges();
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("General"), QStringLiteral("Folders")}));
    EXPECT_EQ(model->folders(), (QList<JtCategory*>{first, second}));
    // A reset would make an attached view drop its selection and its open title field, so the new
    // section has to arrive as inserted rows.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(inserted.count(), 1);

    // A new title redraws that row alone.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    first->setTitle(QStringLiteral("Renamed"));
    context->processPendingChanges();
    // Without this check the loop below would pass even if no signal had come at all.
    ASSERT_GE(changed.count(), 1);
    for (const QList<QVariant>& signal : changed)
        EXPECT_EQ(signal.first().value<QModelIndex>(), model->indexOf(first));
    EXPECT_EQ(model->indexOf(first).data().toString(), QStringLiteral("Renamed"));

    // Deleting the last folder takes the section away.
    ASSERT_TRUE(controller->save());
    // Both deletions are handled in one pass, so the model has to cope with a section losing its
    // last rows together, again without a reset.
    context->deleteObject(first);
    context->deleteObject(second);
    context->processPendingChanges();
    EXPECT_EQ(sectionTitles(), QStringList{QStringLiteral("General")});
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(SidebarListModelTest, countsShowInTheLocaleDigitsAndFollowMovedSnippets)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    makeModel();
    // Planting the cached count gives a four-digit number without making 1234 snippets; the model
    // then has to group its digits.
    all->setCachedNumberOfSnippets(1234);
    EXPECT_EQ(model->indexOf(all).data(SidebarListModel::CountTextRole).toString(), QStringLiteral("1,234"));
    // An entry with nothing in it shows no count at all instead of "0".
    EXPECT_EQ(model->indexOf(work).data(SidebarListModel::CountTextRole).toString(), QString());

    JtSnippet* moved = snippet(QStringLiteral("text"));
    moved->setCategory(work);
    context->processPendingChanges();
    EXPECT_EQ(model->indexOf(work).data(SidebarListModel::CountTextRole).toString(), QStringLiteral("1"));
    // One move changes two counts: Work falls from 1 to 0 and so goes blank, while the Trash rises
    // to 1.
    controller->moveSnippetsToTrash({moved});
    context->processPendingChanges();
    EXPECT_EQ(model->indexOf(work).data(SidebarListModel::CountTextRole).toString(), QString());
    EXPECT_EQ(model->indexOf(trash).data(SidebarListModel::CountTextRole).toString(), QStringLiteral("1"));
}

// movedOrder() is a pure function of the row count, the moved rows and the destination, so it is
// tested here without the fixture or a library.
TEST(SidebarMoveOrder, followsTheUsualMoveByOffsets)
{
    struct Case {
        const char* name;
        QList<int> rows;
        // An offset in the list as it was before the move, from 0 to the row count. With {0} and
        // 3, rows 1 and 2 stay ahead of the old row 3 and row 0 goes between them: 1, 2, 0, 3, 4.
        // The moved row thus ends at position 2, not 3.
        int destination;
        QList<int> order;
    };
    // Moved rows keep their list order, not the order they are given in: {3, 1} to offset 5 leaves
    // 0, 2, 4 and appends 1, then 3. In {7, 0} to offset 2 the 7 names no row of five and drops
    // out, so the result is that of moving row 0 alone.
    const Case cases[] = {
        {"first to before the fourth", {0}, 3, {1, 2, 0, 3, 4}},
        {"third to the top", {2}, 0, {2, 0, 1, 3, 4}},
        {"last to the top", {4}, 0, {4, 0, 1, 2, 3}},
        {"to the end", {1}, 5, {0, 2, 3, 4, 1}},
        {"onto its own place", {2}, 2, {0, 1, 2, 3, 4}},
        {"two rows keep their order", {3, 1}, 5, {0, 2, 4, 1, 3}},
        {"rows out of range are ignored", {7, 0}, 2, {1, 0, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidebarListModel::movedOrder(5, c.rows, c.destination), c.order) << c.name;
}

TEST_F(SidebarListModelTest, reorderingNumbersEveryFolderAndClearsTheListSelection)
{
    const QList<JtCategory*> made = numberedFolders(5);
    makeModel();
    // Takes the clock past the span in which a selection counts as an echo, so that the next line
    // is taken as the user's choice.
    clock->advance(0.2);
    model->setSelectedCategory(made[4]);
    ASSERT_EQ(navigation->selectedCategory(), made[4]);

    // Moves F2 to the top, giving F2, F0, F1, F3, F4. The folders are then numbered 0 to 4 in that
    // order, including F3 and F4, which did not change place.
    EXPECT_TRUE(model->moveFolders(model->sectionIndex(SourceType::Folders), {2}, 0));
    EXPECT_EQ(model->folders(), (QList<JtCategory*>{made[2], made[0], made[1], made[3], made[4]}));
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(model->folders()[position]->sort(), position);
    EXPECT_EQ(model->selectedCategory(), nullptr);
    // The cleared selection is the list's own; what the window shows stays.
    EXPECT_EQ(navigation->selectedCategory(), made[4]);

    // Rows of the General section are not reordered.
    EXPECT_FALSE(model->moveFolders(model->sectionIndex(SourceType::General), {0}, 2));
    // A refused move has to leave the rows alone as well as return false.
    EXPECT_EQ(model->category(model->index(0, 0, model->sectionIndex(SourceType::General))), all);
}

TEST_F(SidebarListModelTest, moreFoldersThanTheSortFieldHoldsStopWithAnError)
{
    // One folder more than can be numbered. The error text below gives the count as 32769, so the
    // limit is 32768 folders with the positions 0 to 32767.
    const int count = int(SidebarListModel::maximumFolders) + 1;
    // The folders are inserted straight into the context with nothing but their source type set.
    // Their sort number stays 0, which the last check relies on.
    for (int i = 0; i < count; ++i)
        context->insertNew<JtCategory>(QStringLiteral("Category"))->storeSourceType(SourceType::Folders);
    makeModel();
    const QList<JtCategory*> before = model->folders();
    ASSERT_EQ(before.size(), count);

    // Capturing starts just before the move, so the text searched below comes from that call and
    // not from building the model.
    QuilletTest::StderrCapture log;
    EXPECT_FALSE(model->moveFolders(model->sectionIndex(SourceType::Folders), {0}, 3));
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #fldSort - Too many folders to number: 32769")));
    EXPECT_EQ(model->folders(), before);
    // The refusal is all or nothing: no folder may have been given a number before the limit was
    // noticed, or the stored order would be half old and half new.
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](JtCategory* f) { return f->sort() == 0; }));
}

TEST_F(SidebarListModelTest, selectionFollowsTheNavigationModelBothWays)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    makeModel();
    QSignalSpy shown(model.get(), &SidebarListModel::selectedCategoryChanged);

    navigation->setSelectedCategory(work);
    EXPECT_EQ(model->selectedCategory(), work);
    // One change in the navigation model is announced once; a second signal would mean that the
    // two models answer each other.
    EXPECT_EQ(shown.count(), 1);

    // A click right after the program's change is taken for its echo; the list shows what
    // the navigation model kept.
    model->setSelectedCategory(all);
    EXPECT_EQ(navigation->selectedCategory(), work);
    EXPECT_EQ(model->selectedCategory(), work);

    // The same call that was dropped above goes through once 0.2 s have passed, which shows that
    // time decides and not the entry chosen.
    clock->advance(0.2);
    model->setSelectedCategory(all);
    EXPECT_EQ(navigation->selectedCategory(), all);
    EXPECT_EQ(model->selectedCategory(), all);
}

TEST_F(SidebarListModelTest, committingATitleStoresItAsTypedAndSelectsTheFolderEvenRightAfterAnotherChange)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    makeModel();
    const QModelIndex row = model->indexOf(work);

    // The program selected another entry a moment ago: the commit still selects the folder.
    navigation->setSelectedCategory(all);
    // The clock has not moved since the program's selection. A plain click would be dropped here,
    // so committing a title has to get round the echo check. The spaces at both ends must survive
    // as typed.
    EXPECT_TRUE(model->setData(row, QStringLiteral("  Spaced  ")));
    EXPECT_EQ(work->storedTitle(), QStringLiteral("  Spaced  "));
    EXPECT_EQ(navigation->selectedCategory(), work);

    // Moving the clock makes a needless write visible, since it would stamp a later date.
    // Committing an unchanged title counts as success but must not mark the folder as modified.
    const auto modified = work->modifiedDate();
    clock->advance(5);
    EXPECT_TRUE(model->setData(row, QStringLiteral("  Spaced  ")));
    EXPECT_EQ(work->modifiedDate(), modified);

    // An empty title is accepted, and the row shows it as empty instead of falling back to the old
    // title or a placeholder.
    EXPECT_TRUE(model->setData(row, QString()));
    EXPECT_EQ(work->storedTitle(), QString());
    EXPECT_EQ(row.data().toString(), QString());

    // Fixed entries cannot be renamed.
    EXPECT_FALSE(model->setData(model->indexOf(all), QStringLiteral("Mine")));
    EXPECT_FALSE(model->flags(model->indexOf(all)) & Qt::ItemIsEditable);
}

TEST_F(SidebarListModelTest, emptyingTheTrashAsksFirstNamingTheCount)
{
    makeModel();
    // An empty Trash ends the action with false before the question is reached.
    EXPECT_FALSE(model->emptyTrash());
    EXPECT_TRUE(questions.isEmpty()) << "nothing to ask about";

    JtSnippet* first = snippet(QStringLiteral("one"));
    JtSnippet* second = snippet(QStringLiteral("two"));
    // Stays outside the Trash, so the test can tell emptying it from deleting every snippet.
    JtSnippet* kept = snippet(QStringLiteral("kept"));
    controller->moveSnippetsToTrash({first, second});

    answer = false;
    // Refusing returns false, as an empty Trash does, but here the question has been asked and
    // both snippets live on.
    EXPECT_FALSE(model->emptyTrash());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), QStringLiteral("Permanently delete 2 snippets in the Trash?"));
    EXPECT_TRUE(first->isAlive() && second->isAlive());

    answer = true;
    // This time the action goes through perform(), the way a row's menu starts it, and has to lead
    // to the same question and deletion.
    model->perform(SidebarListModel::RowAction::EmptyTrash, trash);
    EXPECT_FALSE(first->isAlive());
    EXPECT_FALSE(second->isAlive());
    EXPECT_TRUE(kept->isAlive());
    EXPECT_FALSE(context->hasChanges()) << "in the store at once";
}

TEST_F(SidebarListModelTest, countsAreReadAgainOnlyForTheEntriesAChangeCanTouch)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtCategory* popular = controller->fetchOrCreateCategory(CategoryType::Popular);
    JtCategory* code = controller->fetchOrCreateCategory(CategoryType::Code);
    JtSnippet* s = snippet(QStringLiteral("text"));
    s->setCategory(work);
    // Saved so that making the snippet is not still pending when the first change is measured.
    ASSERT_TRUE(controller->save());
    makeModel();
    // Stale entries are reported in this order, so the expected lists below have to follow it.
    const QList<JtCategory*> entries{all, popular, code, work, trash};
    // Asks each entry for its count, which fills its cache, then makes the change and returns the
    // titles of the entries whose cache was emptied. A cached zero still counts as filled: Trash
    // holds nothing at first and yet is missing from the first results.
    const auto countedAgainAfter = [&](const std::function<void()>& change) {
        for (JtCategory* entry : entries)
            entry->numberOfSnippets();
        change();
        context->processPendingChanges();
        QStringList stale;
        for (JtCategory* entry : entries)
            if (!entry->cachedNumberOfSnippets())
                stale.append(entry->title());
        return stale;
    };
    using L = QStringList;
    // An expansion counts the use: Most Popular alone is read again, and lists the snippet.
    EXPECT_EQ(countedAgainAfter([&] { s->incrementUseCount(); }), L{"Most Popular"});
    EXPECT_EQ(model->indexOf(popular).data(SidebarListModel::CountTextRole).toString(), QStringLiteral("1"));
    // No count depends on a snippet's title, so every cache has to survive the renaming.
    EXPECT_EQ(countedAgainAfter([&] { s->setTitle(QStringLiteral("renamed")); }), L{});
    // The format decides membership in Code alone; the snippet's folder and its use count are
    // untouched.
    EXPECT_EQ(countedAgainAfter([&] { s->setFormatted(SnippetType::code); }), L{"Code"});
    // Leaving Work touches the entry left and the one entered, and also Most Popular. Code stays
    // cached although the snippet is listed there.
    EXPECT_EQ(countedAgainAfter([&] { s->setCategory(all); }), (L{"All Snippets", "Most Popular", "Work"}));
    // Going to the Trash can take a snippet out of any entry that listed it, so all five are
    // counted again.
    EXPECT_EQ(countedAgainAfter([&] { controller->moveSnippetsToTrash({s}); }),
              (L{"All Snippets", "Most Popular", "Code", "Work", "Trash"}));
    EXPECT_EQ(model->indexOf(trash).data(SidebarListModel::CountTextRole).toString(), QStringLiteral("1"));
}

TEST_F(SidebarListModelTest, rowMenusDependOnTheKindOfEntry)
{
    using A = SidebarListModel::RowAction;
    JtCategory* work = folder(QStringLiteral("Work"));
    // Made with the same helper as Work but of another type. It gets no menu, so the type decides
    // the menu.
    JtCategory* shared = folder(QStringLiteral("Shared"), CategoryType::SharedFolder);
    JtCategory* popular = controller->fetchOrCreateCategory(CategoryType::Popular);
    makeModel();
    EXPECT_EQ(model->menuActions(work), (QList<A>{A::AddFolder, A::Separator, A::Rename, A::Settings,
                                                  A::Export, A::Separator, A::Delete}));
    EXPECT_EQ(model->menuActions(trash), QList<A>{A::EmptyTrash});
    EXPECT_EQ(model->menuActions(all), QList<A>{A::Export});
    EXPECT_EQ(model->menuActions(popular), QList<A>{A::Export});
    EXPECT_TRUE(model->menuActions(macros).isEmpty());
    EXPECT_TRUE(model->menuActions(shared).isEmpty());

    EXPECT_EQ(SidebarListModel::emptyTrashLabel(),
              QStringLiteral("Permanently delete all snippets in \u201cTrash\u201d"));
    // The label is put together at each call, so it follows a changed default locale. Only the
    // quotation marks differ, since they are taken from the locale; TearDown() puts the locale
    // back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SidebarListModel::emptyTrashLabel(),
              QStringLiteral("Permanently delete all snippets in \u201eTrash\u201c"));

    model->perform(A::Settings, work);
    EXPECT_EQ(sheets.categoryBeingEdited(), work);
    JtSnippet* inWork = snippet(QStringLiteral("x"));
    inWork->setCategory(work);
    // Exporting an entry hands its snippets to the navigation model and raises the flag there; the
    // checks read both from that model.
    model->perform(A::Export, work);
    EXPECT_EQ(navigation->snippetsToExport(), QSet<JtSnippet*>{inWork});
    EXPECT_TRUE(navigation->exportingSnippets());
    // The model cannot open a title field itself. It emits the row's index and leaves the editing
    // to whatever view is listening.
    QSignalSpy rename(model.get(), &SidebarListModel::renameRequested);
    model->perform(A::Rename, work);
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename.first().first().value<QModelIndex>(), model->indexOf(work));
}

TEST_F(SidebarListModelTest, foldersShowTheirShortcut)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtCategory* plain = folder(QStringLiteral("Plain"));
    work->setShortcutKeyCode(40); // K
    // Command is written as Ctrl and Option as Alt, in that order, whatever order the flags are
    // joined in.
    work->setShortcutModifierFlags(Platform::ModifierFlags::Command | Platform::ModifierFlags::Option);
    makeModel();
    EXPECT_EQ(model->indexOf(work).data(SidebarListModel::ShortcutTextRole).toString(),
              QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(model->indexOf(plain).data(SidebarListModel::ShortcutTextRole).toString(), QString());
}

TEST_F(SidebarListModelTest, screenReadersHearTheCountInWords)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    makeModel();
    // Reads the text offered to assistive tools, which is separate from the title and count that
    // are drawn.
    const auto spoken = [this](JtCategory* entry) {
        return model->indexOf(entry).data(Qt::AccessibleTextRole).toString();
    };
    // With no snippets the title stands alone, just as the drawn count is blank.
    EXPECT_EQ(spoken(work), QStringLiteral("Work"));
    // One takes the singular, while 1234 below takes the plural and the same digit grouping as the
    // drawn count.
    work->setCachedNumberOfSnippets(1);
    EXPECT_EQ(spoken(work), QStringLiteral("Work, 1 snippet"));
    all->setCachedNumberOfSnippets(1234);
    EXPECT_EQ(spoken(all), QStringLiteral("All Snippets, 1,234 snippets"));
}
