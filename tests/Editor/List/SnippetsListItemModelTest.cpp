/*
 * Exercises the list model that turns the snippets of one entry, such as a folder, all snippets or
 * the trash, into sorted and searchable rows. A common set-up saves a small library; tests then
 * change snippets, settings or the search text and compare the rows, texts and signals that
 * follow. Edits to snippets reach a living model when the context saves or processes its pending
 * changes, so one of these comes before the rows are read, while settings and search text act at
 * once. Delayed work, such as pruning the selection or asking for a scroll, waits until the test
 * advances the clock, and rows read on a worker wait for waitForBackgroundWork.
 */
#include "Platform/Dispatch.h"
#include "Quillet/Editor/List/SnippetListFormatters.h"
#include "Quillet/Editor/List/SnippetListItemEditModel.h"
#include "SnippetsListFixture.h"

#include <QItemSelectionModel>
#include <QLocale>
#include <QTimeZone>
#include <QSignalSpy>

namespace {

using Quillet::CategoryType;
using Quillet::JtSnippet;
using Quillet::SnippetsListItemModel;
using Quillet::SnippetSortOption;
using Quillet::SnippetType;

// The library: Alpha and Beta in Work, Gamma in Home, Delta in no folder, and Epsilon from Home in
// the trash. The letters abc stand in Alpha, Gamma and Epsilon, so a search for them also shows
// whether the trash is left out.
class SnippetsListItemModelTest : public QuilletTest::SnippetsListFixture {
protected:
    void SetUp() override
    {
        // The settings, controller and context used below belong to the fixture, so its own set-up
        // goes first.
        SnippetsListFixture::SetUp();
        // Expected texts such as "1,234 results" need English words and a comma between thousands;
        // the locale of the machine could give others.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Ascending titles let the tests write the expected rows as alphabetical lists.
        settings->setSnippetsSortOption(SnippetSortOption::title);
        settings->setAscendingSnippetSortation(true);
        work = folder(QStringLiteral("Work"));
        home = folder(QStringLiteral("Home"));
        // The order of creation matters: the test that sorts by creation date, newest first,
        // expects Delta, Gamma, Beta, Alpha. New snippets go after these.
        alpha = titled(QStringLiteral("Alpha"), QStringLiteral("first abc text"), work);
        beta = titled(QStringLiteral("Beta"), QStringLiteral("second text"), work);
        gamma = titled(QStringLiteral("Gamma"), QStringLiteral("third abc"), home);
        loose = titled(QStringLiteral("Delta"), QStringLiteral("no folder"));
        trashed = titled(QStringLiteral("Epsilon"), QStringLiteral("gone abc"), home);
        controller->moveSnippetsToTrash({trashed});
        // The store holds the whole library from here on, and no change is pending when a test
        // begins. A failure here is fatal, so the test body is not run on half a library.
        ASSERT_FALSE(context->save()); // no error
    }
    Quillet::JtCategory* work = nullptr;
    Quillet::JtCategory* home = nullptr;
    JtSnippet *alpha = nullptr, *beta = nullptr, *gamma = nullptr, *loose = nullptr, *trashed = nullptr;
};

// The rows and the category flag are checked per kind of entry, then what a row says of its
// folder. A folder's own list does not show the category; the three fixed entries do, even the
// shared folder with no rows.
TEST_F(SnippetsListItemModelTest, listsTheSnippetsOfAFolderOfAllSnippetsAndOfTheTrash)
{
    struct Case {
        const char* name;
        Quillet::JtCategory* entry;
        QStringList rows;
        bool showCategory;
    };
    // Epsilon is missing from all snippets and is the one row of the trash. Delta, in no folder,
    // is listed under all snippets between Beta and Gamma.
    const Case cases[] = {
        {"folder", work, {"Alpha", "Beta"}, false},
        {"all snippets", fixedEntry(CategoryType::AllSnippets), {"Alpha", "Beta", "Delta", "Gamma"}, true},
        {"trash", fixedEntry(CategoryType::Trash), {"Epsilon"}, true},
        {"shared folder", fixedEntry(CategoryType::SharedFolder), {}, true},
    };
    for (const Case& c : cases) {
        // The expectations are shared by the cases, so a failure needs the name to tell which one
        // broke.
        SCOPED_TRACE(c.name);
        auto model = makeModel(c.entry);
        EXPECT_EQ(titles(*model), c.rows);
        EXPECT_EQ(model->showCategory(), c.showCategory);
    }
    auto all = makeModel(fixedEntry(CategoryType::AllSnippets));
    const QModelIndex row = all->index(all->rowOf(alpha));
    EXPECT_EQ(row.data(SnippetsListItemModel::FolderTitleRole).toString(), QStringLiteral("Work"));
    // A snippet in no folder has neither an empty title nor an empty symbol: it borrows both from
    // All Snippets.
    EXPECT_EQ(all->index(all->rowOf(loose)).data(SnippetsListItemModel::FolderTitleRole).toString(),
              QStringLiteral("All Snippets"));
    EXPECT_EQ(all->index(all->rowOf(loose)).data(SnippetsListItemModel::FolderSymbolRole).toString(),
              QStringLiteral("rectangle.stack"));
}

// The heights add up from parts: 22 for a plain row, 20 more where the category shows and 16 more
// for an image. So an image in its folder takes 22 + 16 = 38, and under all snippets 22 + 20 + 16
// = 58.
TEST_F(SnippetsListItemModelTest, rowHeightsFollowTheEntryAndTheSnippetType)
{
    JtSnippet* image = titled(QStringLiteral("Picture"), QStringLiteral("img"), work);
    image->setFormatted(SnippetType::image);
    // Processed but not saved: the two lists made next must know Picture and its type all the
    // same.
    context->processPendingChanges();
    auto inFolder = makeModel(work);
    auto everywhere = makeModel(fixedEntry(CategoryType::AllSnippets));
    // Rows are looked up by snippet because their numbers differ between lists: Picture is row 2
    // in Work, after Alpha and Beta, but row 4 under all snippets, after Delta and Gamma too.
    const auto height = [](SnippetsListItemModel& model, JtSnippet* s) {
        return model.index(model.rowOf(s)).data(SnippetsListItemModel::RowHeightRole).toInt();
    };
    EXPECT_EQ(height(*inFolder, alpha), 22);
    EXPECT_EQ(height(*everywhere, alpha), 42);
    EXPECT_EQ(height(*inFolder, image), 38);
    EXPECT_EQ(height(*everywhere, image), 58);
}

// A size text that the model keeps must not outlive the archive it measured. The same living model
// is therefore asked again after the text is replaced, after it is removed, and after a first
// save.
TEST_F(SnippetsListItemModelTest, anImageRowShowsTheSizeOfItsArchiveAsItIsNow)
{
    JtSnippet* image = titled(QStringLiteral("Picture"), QStringLiteral("img"), work);
    image->setFormatted(SnippetType::image);
    ASSERT_FALSE(context->save()); // no error
    auto model = makeModel(work);
    // The row is found anew on each call, so a change that moves rows cannot make this read
    // another snippet.
    const auto size = [&](JtSnippet* s) {
        return model->index(model->rowOf(s)).data(SnippetsListItemModel::SizeRole).toString();
    };
    // The expected text is worked out from the bytes the snippet holds at the time of the call, as
    // the length of an archive is not fixed by its characters alone. No text counts as zero bytes
    // here.
    const auto stored = [&] {
        return Quillet::SnippetListFormatters::byteCountText(image->text().value_or(QByteArray()).size());
    };
    const QString small = size(image);
    EXPECT_FALSE(small.isEmpty());
    EXPECT_EQ(small, stored());
    EXPECT_EQ(size(alpha), QString()); // no image to measure
    // Drawn again after the archive changed: its new size.
    image->setTextFromAttributedString(Platform::AttributedString(QString(2'000'000, u'x')));
    context->processPendingChanges();
    EXPECT_EQ(size(image), stored());
    EXPECT_NE(size(image), small);
    // Without an archive the size is empty text, not a count of zero bytes, so the comparison is
    // with an empty string and not with stored().
    image->setText(std::nullopt);
    context->processPendingChanges();
    EXPECT_EQ(size(image), QString());

    // One made and changed before it is first saved.
    JtSnippet* added = titled(QStringLiteral("Drawing"), QStringLiteral("new"), work);
    added->setFormatted(SnippetType::image);
    context->processPendingChanges();
    // Asking before the save gives the model the chance to remember a size for a snippet not yet
    // stored; the checks after the save then show that this size is not served again.
    const QString first = size(added);
    added->setTextFromAttributedString(Platform::AttributedString(QString(2'000'000, u'y')));
    ASSERT_FALSE(context->save());
    EXPECT_NE(size(added), first);
    EXPECT_EQ(size(added),
              Quillet::SnippetListFormatters::byteCountText(added->text().value_or(QByteArray()).size()));
}

// One model goes through a series of searches, so each step also checks that the rows of the step
// before are replaced, not added to.
TEST_F(SnippetsListItemModelTest, searchNarrowsTheRowsAndBlankTextIsNoSearch)
{
    auto model = makeModel(fixedEntry(CategoryType::AllSnippets));
    // The unfiltered rows, kept to show later that blank and empty texts bring back all of them in
    // the same order.
    const QStringList every = titles(*model);
    // Upper case finds the lower-case abc of Alpha and Gamma, so case does not count in matching;
    // the footer still quotes the text as typed.
    model->setSearchText(QStringLiteral("ABC"));
    EXPECT_EQ(titles(*model), (QStringList{"Alpha", "Gamma"})); // the trashed one is not listed
    EXPECT_EQ(model->footerText(), QStringLiteral("2 results for “ABC” in “All Snippets”"));
    // The search text is also written to the standard settings, which is where a list made later
    // picks it up.
    EXPECT_EQ(files.standard().stringValue(QStringLiteral("SnippetListSearchText")), QStringLiteral("ABC"));

    model->setSearchText(QStringLiteral("second"));
    // The count chooses the wording: one match is spelled "One result", none gives "No results",
    // and from two on the number is written.
    EXPECT_EQ(model->footerText(), QStringLiteral("One result for “second” in “All Snippets”"));
    model->setSearchText(QStringLiteral("nothing like it"));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->footerText(), QStringLiteral("No results for “nothing like it” in “All Snippets”"));

    // Spaces only: every row, and the summary counts them with the spaces quoted.
    model->setSearchText(QStringLiteral("   "));
    EXPECT_EQ(titles(*model), every);
    EXPECT_EQ(model->footerText(), QStringLiteral("4 results for “   ” in “All Snippets”"));
    model->setSearchText(QStringLiteral("ABC"));
    model->setSearchText(QString()); // the rows between the results come back in their places
    EXPECT_EQ(titles(*model), every);
    // Here empty text differs from blank text: three spaces list every row but keep a summary,
    // while empty text has no summary.
    EXPECT_EQ(model->footerText(), QString());

    // A list made while a search is stored starts filtered.
    files.standard().setString(QStringLiteral("SnippetListSearchText"), QStringLiteral("third"));
    // Only Gamma's text has "third". The filter comes from the stored text alone, as nothing sets
    // a search on this new list.
    EXPECT_EQ(titles(*makeModel(fixedEntry(CategoryType::AllSnippets))), QStringList{"Gamma"});
    // A library of five cannot reach a thousand, so the grouped number is checked on the formatter
    // itself.
    EXPECT_EQ(
        Quillet::SnippetListFormatters::searchSummary(1234, QStringLiteral("a"), QStringLiteral("Work")),
        QStringLiteral("1,234 results for “a” in “Work”"));
}

// Typing on narrows what the shorter text found; an edit in between is not missed.
TEST_F(SnippetsListItemModelTest, typingOnAndBackFindsWhatAFullSearchFinds)
{
    // An x stands in "first abc text" and "second text", but in nothing of Gamma or Delta, so the
    // first search finds Alpha and Beta.
    auto model = makeModel(fixedEntry(CategoryType::AllSnippets));
    model->setSearchText(QStringLiteral("x"));
    EXPECT_EQ(titles(*model), (QStringList{"Alpha", "Beta"}));
    model->setSearchText(QStringLiteral("xt"));
    EXPECT_EQ(titles(*model), (QStringList{"Alpha", "Beta"}));
    // Going back to x first makes Alpha and Beta the last result. The edits then take the x from
    // Beta and give one to Delta; narrowing that old result for xt would keep Beta out but miss
    // Delta, so the model has to look at the whole list again.
    model->setSearchText(QStringLiteral("x"));
    beta->setPlainText(QStringLiteral("second"));
    loose->setPlainText(QStringLiteral("no folder, text"));
    ASSERT_FALSE(context->save()); // no error
    model->setSearchText(QStringLiteral("xt"));
    EXPECT_EQ(titles(*model), (QStringList{"Alpha", "Delta"}));
    // The shorter text must not bring back the rows it had before the edits.
    model->setSearchText(QStringLiteral("x"));
    EXPECT_EQ(titles(*model), (QStringList{"Alpha", "Delta"}));
}

// Changes must arrive as single inserts, moves and removals. A reset would give the same titles
// but throw away what views keep by row, such as the selection.
TEST_F(SnippetsListItemModelTest, followsTheLibraryRowByRowWithoutAReset)
{
    auto model = makeModel(work);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    // A selection model holds persistent indexes, which follow inserted and moved rows and are
    // lost in a reset. Beta, selected at row 1, is looked for again at the end.
    QItemSelectionModel selection(model.get());
    selection.select(model->index(model->rowOf(beta)), QItemSelectionModel::Select);

    JtSnippet* added = titled(QStringLiteral("Aardvark"), QStringLiteral("new"), work);
    ASSERT_FALSE(context->save()); // no error
    EXPECT_EQ(titles(*model), (QStringList{"Aardvark", "Alpha", "Beta"}));
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row: Aardvark sorts ahead of Alpha, at row 0.
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);

    // Beta goes from row 2 to row 0 as Aaa. This has to be one move; a removal and an insert would
    // deselect it.
    beta->setTitle(QStringLiteral("Aaa"));
    context->processPendingChanges();
    EXPECT_EQ(titles(*model), (QStringList{"Aaa", "Aardvark", "Alpha"}));
    EXPECT_EQ(moved.size(), 1);

    // One row leaves and another comes in the same round of changes. The single removal counted
    // below covers the whole test, so the earlier move did not pass as a removal.
    controller->moveSnippetsToTrash({added});
    gamma->setCategory(work);
    context->processPendingChanges();
    EXPECT_EQ(titles(*model), (QStringList{"Aaa", "Alpha", "Gamma"}));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(resets.size(), 0);
    // The selected row is now row 0 and still stands for beta, under its new title.
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model->snippetAt(selection.selectedRows().first().row()), beta);
}

// The order and the filter change under a selection of Alpha and Gamma. Every search used here
// matches both, because a row that is filtered out would be deselected in the selection model.
TEST_F(SnippetsListItemModelTest, filterAndSortChangesKeepTheSelection)
{
    auto model = makeModel(fixedEntry(CategoryType::AllSnippets));
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QItemSelectionModel selection(model.get());
    for (JtSnippet* s : {alpha, gamma})
        selection.select(model->index(model->rowOf(s)), QItemSelectionModel::Select);
    // Selected rows are turned into snippets before comparing, as the row numbers change with
    // every re-ordering.
    const auto selected = [&] {
        QSet<JtSnippet*> out;
        for (const QModelIndex& index : selection.selectedRows())
            out.insert(model->snippetAt(index.row()));
        return out;
    };

    settings->setAscendingSnippetSortation(false);
    EXPECT_EQ(titles(*model), (QStringList{"Gamma", "Delta", "Beta", "Alpha"}));
    EXPECT_EQ(selected(), (QSet<JtSnippet*>{alpha, gamma}));
    // Still descending, so the newest comes first: Delta was made after Gamma. By title the two
    // stood the other way round, which shows that the option took effect.
    settings->setSnippetsSortOption(SnippetSortOption::creationDate);
    EXPECT_EQ(titles(*model), (QStringList{"Delta", "Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(selected(), (QSet<JtSnippet*>{alpha, gamma}));

    model->setSearchText(QStringLiteral("abc"));
    EXPECT_EQ(selected(), (QSet<JtSnippet*>{alpha, gamma}));
    // From abc to t the list grows again, with rows coming in between the two selected ones.
    model->setSearchText(QStringLiteral("t"));
    EXPECT_EQ(selected(), (QSet<JtSnippet*>{alpha, gamma}));
    model->setSearchText(QString());
    EXPECT_EQ(selected(), (QSet<JtSnippet*>{alpha, gamma}));
    EXPECT_EQ(resets.size(), 0);
}

// The navigation's selection keeps Beta right after the search and drops it a tenth of a second
// later, when it is still not listed. The delay spares a selection when a character is typed and
// at once taken back.
TEST_F(SnippetsListItemModelTest, aSearchPrunesTheSelectionALittleLater)
{
    auto model = makeModel(fixedEntry(CategoryType::AllSnippets));
    navigation->setSelectedSnippets({alpha, beta, gamma});
    model->setSearchText(QStringLiteral("abc"));
    EXPECT_EQ(navigation->selectedSnippets().size(), 3);
    clock->advance(0.1);
    EXPECT_EQ(navigation->selectedSnippets(), (QSet<JtSnippet*>{alpha, gamma}));
}

// Changing the order asks the list to scroll to the selection; Return in the abbreviation
// field asks for it only where the new abbreviation can move the row.
TEST_F(SnippetsListItemModelTest, scrollRequestsOverTheSixSortOptions)
{
    struct Case {
        SnippetSortOption option;
        bool returnAsksForScroll;
    };
    const Case cases[] = {
        {SnippetSortOption::title, false},
        {SnippetSortOption::creationDate, false},
        {SnippetSortOption::modificationDate, true},
        {SnippetSortOption::abbreviation, true},
        {SnippetSortOption::type, false},
        {SnippetSortOption::useCount, false},
    };
    auto model = makeModel(fixedEntry(CategoryType::AllSnippets));
    QSignalSpy scrolled(model.get(), &SnippetsListItemModel::scrollRequested);
    navigation->setSelectedSnippets({gamma});
    // One edit model for gamma serves all rounds. It works on the same snippetList in which scroll
    // requests are left for the list.
    Quillet::SnippetListItemEditModel field({*controller, *settings, *navigation, snippetList, [] {}}, gamma);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.option));
        // Setting the option already in force would change nothing, so each round starts from
        // another one: useCount before title, title before the rest.
        settings->setSnippetsSortOption(c.option == SnippetSortOption::title ? SnippetSortOption::useCount
                                                                             : SnippetSortOption::title);
        // That first change asks for a scroll as well. Half a second outlasts the 0.351 seconds
        // the round waits below, so clearing the spy afterwards leaves nothing of it to be
        // counted.
        clock->advance(0.5);
        scrolled.clear();
        settings->setSnippetsSortOption(c.option);
        // The clock stops at 0.25 seconds with no request yet and then goes a thousandth further,
        // which pins the delay to a quarter of a second.
        clock->advance(0.25);
        EXPECT_TRUE(scrolled.isEmpty());
        clock->advance(0.001); // the request is made, served and reset
        EXPECT_EQ(snippetList.scrollToNextSelection(), nullptr);
        // The signal is counted after a further tenth of a second. It carries the row of gamma in
        // the new order, not the one it had before.
        clock->advance(0.1);
        ASSERT_EQ(scrolled.size(), 1);
        EXPECT_EQ(scrolled.first().first().toInt(), model->rowOf(gamma));

        // Focus, Return and loss of focus, with no new text entered: whether a scroll is asked for
        // hangs on the sort option alone.
        scrolled.clear();
        field.setAbbreviationIsFocused(true);
        field.submitAbbreviation();
        field.setAbbreviationIsFocused(false);
        clock->advance(0.1);
        EXPECT_EQ(scrolled.size(), c.returnAsksForScroll ? 1 : 0);
    }
}

// The request is taken over while the model is being made, as the null right after shows, but the
// signal waits for the clock. A receiver connected after construction therefore still gets it.
// Beta is row 1 of Work.
TEST_F(SnippetsListItemModelTest, aRequestMadeBeforeTheListIsServedWhenItIsShown)
{
    snippetList.setScrollToNextSelection(beta);
    auto model = makeModel(work);
    QSignalSpy scrolled(model.get(), &SnippetsListItemModel::scrollRequested);
    EXPECT_EQ(snippetList.scrollToNextSelection(), nullptr);
    clock->advance(0.1);
    ASSERT_EQ(scrolled.size(), 1);
    EXPECT_EQ(scrolled.first().first().toInt(), 1);
}

// Read on a worker, the list is empty until its rows are in; what changed while the worker read
// (unsaved before it started, edited, moved, trashed, added and deleted while it read, some of it
// saved) shows once they are: the rows are those of the list read at once. With a search, also
// while the shared index reads on its own worker. A list that goes while its worker reads leaves
// nothing behind.
TEST_F(SnippetsListItemModelTest, readsItsRowsOnAWorkerWithoutMissingChangesMadeMeanwhile)
{
    struct Case {
        const char* name;
        CategoryType entry; // a folder: Work
        QString search;
        bool indexOnAWorker;
    };
    const Case cases[] = {
        {"all snippets", CategoryType::AllSnippets, QString(), false},
        {"a folder", CategoryType::Folder, QString(), false},
        {"all snippets searched", CategoryType::AllSnippets, QStringLiteral("abc"), false},
        {"searched while the index reads", CategoryType::AllSnippets, QStringLiteral("abc"), true},
    };
    Quillet::JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    ASSERT_FALSE(context->save());
    // Snippets of earlier rounds stay in the library, so the round number keeps titles apart:
    // "Moved 1", then "Moved 2".
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quillet::JtCategory* entry = c.entry == CategoryType::Folder ? work : all;
        // Stored before the list is made, since a list takes its search from the settings when it
        // starts.
        files.standard().setString(SnippetsListItemModel::searchTextKey, c.search);
        // Each case gets a fresh index or none, so that its reading starts together with the
        // list's. The model of the round before is gone by now, having ended with its scope.
        index = c.indexOnAWorker ? std::make_unique<Quillet::SnippetSearchIndex>(
                                       context, controller->persistentContainer())
                                 : nullptr;
        const QString n = QString::number(++round);
        // Four snippets, each for another kind of change during the read: early goes from Work to
        // Home, moved from Home to Work, doomed is deleted and trashedNow is trashed.
        JtSnippet* early = titled(QStringLiteral("Early abc ") + n, QStringLiteral("x"), work);
        JtSnippet* moved = titled(QStringLiteral("Moved ") + n, QStringLiteral("abc"), home);
        JtSnippet* doomed = titled(QStringLiteral("Doomed abc ") + n, QStringLiteral("x"), work);
        JtSnippet* trashedNow = titled(QStringLiteral("Trashed abc ") + n, QStringLiteral("x"), work);
        ASSERT_FALSE(context->save());
        early->setTitle(QStringLiteral("Aa unsaved abc ") + n); // not in the store the worker reads
        context->processPendingChanges();

        // This list reads on a worker; makeModel gives the list read at once that it is compared
        // with further down.
        auto model = std::make_unique<SnippetsListItemModel>(listServicesOnAWorker(), entry);
        QSignalSpy loaded(model.get(), &SnippetsListItemModel::loaded);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        EXPECT_FALSE(model->isLoaded());
        EXPECT_EQ(model->rowCount(), 0);
        EXPECT_EQ(model->footerText(), QString()) << "no count of results before the rows are in";

        // Meanwhile (the clock stands still, so nothing is taken in yet).
        auto* added = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        added->setTitleIsCustom(true);
        added->setTitle(QStringLiteral("Added abc ") + n);
        added->setCategory(work);
        ASSERT_FALSE(context->save());
        moved->setCategory(work);
        early->setCategory(home);
        context->processPendingChanges();
        context->deleteObject(doomed);
        ASSERT_FALSE(context->save());
        controller->moveSnippetsToTrash({trashedNow});
        auto* unsaved = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        unsaved->setTitleIsCustom(true);
        unsaved->setTitle(QStringLiteral("Unsaved abc ") + n);
        unsaved->setCategory(home);
        context->processPendingChanges();
        EXPECT_EQ(model->rowCount(), 0);

        waitForBackgroundWork();
        ASSERT_TRUE(model->isLoaded());
        EXPECT_EQ(loaded.size(), 1);
        EXPECT_EQ(resets.size(), 0);
        // The expected rows are not written out but read by a second list from the present state,
        // so the check holds for the four cases alike.
        EXPECT_EQ(titles(*model), titles(*makeModel(entry)));
        EXPECT_GE(model->rowOf(added), 0);
        EXPECT_EQ(model->rowOf(doomed), -1);
        EXPECT_EQ(model->rowOf(trashedNow), -1);
        // Both are in Home by now, so all snippets list them and Work does not, even if the worker
        // found early still in Work.
        EXPECT_EQ(model->rowOf(early) >= 0, entry == all);
        EXPECT_EQ(model->rowOf(unsaved) >= 0, entry == all);
        if (!c.search.isEmpty())
            EXPECT_FALSE(model->footerText().isEmpty());

        // After the rows are in, it follows the library as a list read at once does.
        added->setTitle(QStringLiteral("A first abc ") + n);
        context->processPendingChanges();
        EXPECT_EQ(titles(*model), titles(*makeModel(entry)));
        ASSERT_FALSE(context->save());
    }

    // The wait runs whatever the worker hands back after its list is gone; a result delivered to
    // the destroyed model would show here.
    auto gone = std::make_unique<SnippetsListItemModel>(listServicesOnAWorker(), all);
    gone.reset();
    waitForBackgroundWork();
}

// Counts in the right plural, and days by the calendar of the user's own time zone.
TEST_F(SnippetsListItemModelTest, relativeDatesCountInTheLocalCalendar)
{
    // The zone applies to the whole process, so the old value is put back at the end. The checks
    // in between are not fatal, which means the restoring lines are reached.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "EST5"); // five hours behind UTC, all year
    const QDateTime now(QDate(2026, 3, 10), QTime(3, 0), QTimeZone::utc()); // 22:00 on the 9th there
    struct Case {
        QDateTime date;
        QString text;
    };
    // Under a day the text counts elapsed time; beyond that it counts calendar days. The last case
    // is 18:00 on the 7th there, two days before the 9th, while UTC dates would make it three.
    const Case cases[] = {
        {now.addSecs(-1), QStringLiteral("1 second ago")},
        {now.addSecs(-2), QStringLiteral("2 seconds ago")},
        {now.addSecs(-60), QStringLiteral("1 minute ago")},
        {now.addSecs(-3600), QStringLiteral("1 hour ago")},
        // 18:00 on the 8th there: yesterday, though two days before in UTC.
        {QDateTime(QDate(2026, 3, 8), QTime(23, 0), QTimeZone::utc()), QStringLiteral("Yesterday")},
        {QDateTime(QDate(2026, 3, 7), QTime(23, 0), QTimeZone::utc()), QStringLiteral("2 days ago")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quillet::SnippetListFormatters::relativeDateText(c.date, now), c.text)
            << c.date.toString(Qt::ISODate).toStdString();
    // The C locale of a bare session speaks English, plurals included.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Quillet::SnippetListFormatters::relativeDateText(now.addSecs(-1), now),
              QStringLiteral("1 second ago"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // An unset TZ and an empty one mean different things to the system, so a variable that was not
    // there is removed, not set to nothing.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

// The description is built from parts joined by commas: abbreviation, type, folder, then uses, or
// the age in the trash. A part with nothing to say is left out, as the abbreviation of Gamma.
TEST_F(SnippetsListItemModelTest, aRowDescribesWhatItDrawsBesidesItsTitle)
{
    alpha->setAbbreviation(QStringLiteral("al"));
    alpha->setUseCount(1234);
    gamma->setUseCount(1);
    // Replaces the date of the move to the trash in the set-up, so that the age comes out as two
    // days.
    trashed->setDeletionDate(Platform::Dispatch::now().addDays(-2));
    settings->setShowSnippetUseCount(true);
    auto all = makeModel(fixedEntry(CategoryType::AllSnippets));
    auto folder = makeModel(work);
    auto trash = makeModel(fixedEntry(CategoryType::Trash));
    struct Case {
        const char* name;
        // A reference, because the models are shared between cases and all is asked again after
        // the table.
        SnippetsListItemModel& model;
        JtSnippet* snippet;
        QString description;
    };
    const Case cases[] = {
        {"abbreviation, type, folder, uses", *all, alpha, "Abbreviation al, Plain Text, In Work, Used 1,234 times"},
        {"used once", *all, gamma, "Plain Text, In Home, Used once"},
        {"in no folder", *all, loose, "Plain Text, In All Snippets"},
        {"a folder's own list leaves the folder out", *folder, alpha, "Abbreviation al, Plain Text, Used 1,234 times"},
        {"trash age", *trash, trashed, "Plain Text, Deleted: 2 days ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.model.index(c.model.rowOf(c.snippet)).data(Qt::AccessibleDescriptionRole).toString(),
                  c.description);
    }
    // The list made before the change must follow the setting; it is not made anew.
    settings->setShowSnippetUseCount(false);
    EXPECT_EQ(all->index(all->rowOf(alpha)).data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Abbreviation al, Plain Text, In Work")) << "a hidden use count is not read";
}

} // namespace
