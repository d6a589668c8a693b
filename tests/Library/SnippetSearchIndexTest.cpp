// The menu's search index gives exactly what the store's fetch gives for the same predicate,
// while the library changes under it.
#include "Quillet/Library/SnippetSearchIndex.h"

#include "LibraryFixture.h"
#include "Platform/Store/FetchRequest.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "tests/support/StderrCapture.h"

#include <QRandomGenerator>

using Quillet::JtCategory;
using Quillet::JtSnippet;
using Quillet::SearchScopes;

namespace {

// The fetch the index stands in for: live snippets (of the folder), matching any scope.
QList<JtSnippet*> fetched(Platform::ManagedObjectContext* context, const std::optional<QString>& text,
                          SearchScopes scopes, JtCategory* folder)
{
    // The two formats treat a snippet without a folder differently: the unfiltered one lets it in
    // through category == nil, while the filtered one has already ruled it out with its first
    // test.
    QString format =
        folder ? QStringLiteral("category == %@ AND deletionDate == nil AND category.sourceType != 20")
               : QStringLiteral("deletionDate == nil AND (category == nil OR category.sourceType != 20)");
    // Arguments fill the %@ marks from left to right. The folder's mark comes first in the format,
    // so the folder has to be appended before the search texts.
    QList<QVariant> arguments;
    if (folder)
        arguments.append(QVariant::fromValue<Platform::ManagedObject*>(folder));
    QStringList scopeTests;
    // Null and empty text both add no test, so the fetch then lists every live snippet the folder
    // filter allows.
    if (text && !text->isEmpty()) {
        for (const auto& [scope, key] : {std::pair{SearchScopes::title, "title"},
                                         {SearchScopes::abbreviation, "abbreviation"},
                                         {SearchScopes::text, "plainText"}}) {
            // One term and one copy of the text for each chosen scope. The text is lowered here,
            // and [c] takes care of the case in the stored values.
            if (scopes.contains(scope)) {
                scopeTests.append(QStringLiteral("%1 CONTAINS[c] %@").arg(QLatin1String(key)));
                arguments.append(text->toLower());
            }
        }
    }
    // With a text but scopes 0 there is no term to add, so the text filters nothing. The brackets
    // keep the OR terms from breaking up the AND tests before them.
    if (!scopeTests.isEmpty())
        format = QStringLiteral("(%1) AND (%2)").arg(format, scopeTests.join(QStringLiteral(" OR ")));
    Platform::Predicate predicate;
    {
        // Predicate::format takes an initializer list; build it from the few arguments.
        switch (arguments.size()) {
        case 0:
            predicate = Platform::Predicate::format(format, {});
            break;
        case 1:
            predicate = Platform::Predicate::format(format, {arguments[0]});
            break;
        case 2:
            predicate = Platform::Predicate::format(format, {arguments[0], arguments[1]});
            break;
        case 3:
            predicate = Platform::Predicate::format(format, {arguments[0], arguments[1], arguments[2]});
            break;
        // Four is the largest count: a folder and scopes 7, where "WORK" gives the arguments
        // folder, work, work, work.
        default:
            predicate =
                Platform::Predicate::format(format, {arguments[0], arguments[1], arguments[2], arguments[3]});
        }
    }
    // Order and limit belong to the expected answer: sorted by folder title, at most 40. Snippets
    // with equal folder titles stay in whatever order the store gives, and the index has to match
    // that too.
    const auto found = context->fetch(Platform::FetchRequest(QStringLiteral("Snippet"), predicate,
                                                             {{QStringLiteral("category.title"), true}}, 40));
    // A failed fetch is reported here and then counts as an empty list, so the comparison still
    // runs.
    EXPECT_TRUE(found) << found.error().toStdString();
    QList<JtSnippet*> snippets;
    for (Platform::ManagedObject* object : found.valueOr({}))
        snippets.append(qobject_cast<JtSnippet*>(object));
    return snippets;
}

class SnippetSearchIndexTest : public QuilletTest::LibraryFixture {
protected:
    // Every query against every folder filter and scope set, index against fetch.
    void expectSameAsTheFetch(const char* when)
    {
        QList<JtCategory*> filters{nullptr};
        // Each folder in the list is used as a filter, so a test that deletes a folder must also
        // take it out of the list.
        filters += folders;
        // Many of these change length or form when case is ignored, such as ß beside ss, the
        // single letter ǆ, and i with a combining dot. No expected result is written down for
        // them; the store's answer decides.
        const QList<std::optional<QString>> texts{std::nullopt,
                                                  QString(),
                                                  QStringLiteral("a"),
                                                  QStringLiteral("WORK"),
                                                  QStringLiteral("ss"),
                                                  QStringLiteral("STRASSE"),
                                                  QStringLiteral("ß"),
                                                  QStringLiteral("Éclair"),
                                                  QStringLiteral("nothing matches this"),
                                                  QStringLiteral("ǆ"),
                                                  QStringLiteral("i̇")};
        // With four folders this makes 5 filters, 11 texts and 6 scope sets, 330 comparisons for
        // each call.
        for (JtCategory* folder : filters)
            for (const auto& text : texts)
                for (const qint64 scopes : {1, 2, 4, 3, 7, 0}) {
                    const QList<JtSnippet*> expected = fetched(context, text, SearchScopes(scopes), folder);
                    const QList<JtSnippet*> actual = index->search(text, SearchScopes(scopes), folder);
                    // Both lists must agree in content and order. A failed ASSERT leaves only this
                    // helper, so the calling test goes on to its next stage, and the message says
                    // at which stage the answers parted.
                    ASSERT_EQ(actual, expected)
                        << when << ", text " << text.value_or(QStringLiteral("<none>")).toStdString()
                        << ", scopes " << scopes << ", folder "
                        << (folder ? folder->title().toStdString() : "<none>");
                }
    }
    JtSnippet* add(const QString& title, const QString& abbreviation, const QString& text, JtCategory* folder)
    {
        JtSnippet* s = snippet(text);
        // Set after the text, so that it takes the place of the title generated from the content.
        s->setTitle(title);
        if (!abbreviation.isEmpty())
            s->setAbbreviation(abbreviation);
        // Passing null to setCategory would set a deletion date. Skipping the call keeps a snippet
        // without a folder live.
        if (folder)
            s->setCategory(folder);
        return s;
    }

    QList<JtCategory*> folders;
    // Each test makes the index itself, since what matters is which changes come before it is
    // built and which come after.
    std::unique_ptr<Quillet::SnippetSearchIndex> index;
};

TEST_F(SnippetSearchIndexTest, answersExactlyAsTheFetchAfterInsertsEditsTrashingAndDeletes)
{
    // Two folders share the title "Work". A filter has to tell them apart by the folder itself,
    // while in the sort their snippets fall together.
    folders = {folder(QStringLiteral("Work")), folder(QStringLiteral("Home")), folder(QStringLiteral("Work")),
               folder(QStringLiteral("Public"), Quillet::CategoryType::Folder, Quillet::SourceType::Public)};
    // The same words in different spellings and cases, and an empty one, so that titles,
    // abbreviations and texts may also be empty.
    const QStringList words{QStringLiteral("Straße"), QStringLiteral("strasse"), QStringLiteral("éclair"),
                            QStringLiteral("ÉCLAIR"), QStringLiteral("Ǆungla"),  QStringLiteral("İstanbul"),
                            QStringLiteral("work"),   QStringLiteral("alpha"),   QStringLiteral("Beta"),
                            QStringLiteral("")};
    // A fixed seed gives the same sequence of numbers in every run.
    QRandomGenerator random(16);
    const auto word = [&] { return words[random.bounded(int(words.size()))]; };
    const auto anyFolder = [&]() -> JtCategory* {
        // One pick beyond the last index stands for no folder: with four folders the picks are 0
        // to 4, and 4 gives null.
        const int pick = random.bounded(int(folders.size()) + 1);
        return pick == folders.size() ? nullptr : folders[pick];
    };
    QList<JtSnippet*> snippets;
    // Snippets 0, 3, 6 and so on get no abbreviation; the others get a word, which may be the
    // empty one.
    for (int i = 0; i < 60; ++i) // more than 40 match the short texts
        snippets.append(add(word() + QStringLiteral(" ") + word(), i % 3 ? word() : QString(),
                            word() + QStringLiteral(" text ") + word(), anyFolder()));
    // The context's save() tests false when it went well, the other way round from
    // controller->save(), which tests true.
    ASSERT_FALSE(context->save());

    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    // Asked straight after construction, the size must already count all 60, although the library
    // is read on a worker.
    EXPECT_EQ(index->size(), 60);
    expectSameAsTheFetch("built");

    for (int i = 0; i < 30; ++i)
        snippets.append(add(word(), word(), word(), anyFolder()));
    // Nothing has been saved since the inserts, so the index must learn of them from the context's
    // changes and not from the store.
    context->processPendingChanges();
    expectSameAsTheFetch("after inserts");

    for (int i = 0; i < 40; ++i) {
        // Ten edits of each kind, on snippets picked at random, so one snippet may be changed
        // several times before the index is asked.
        JtSnippet* s = snippets[random.bounded(int(snippets.size()))];
        switch (i % 4) {
        case 0:
            s->setTitle(word() + word());
            break;
        case 1:
            s->setAbbreviation(word());
            break;
        case 2:
            s->setAttributedStringTextWithAttachmetns(Platform::AttributedString(word()));
            break;
        case 3:
            // When the pick is null this also trashes the snippet, so the edit can take it out of
            // the results altogether.
            s->setCategory(anyFolder());
            break;
        }
    }
    // The new texts of case 2 leave titles pending. Moving the clock lets them arrive before the
    // changes are processed and compared.
    clock->advance(1);
    context->processPendingChanges();
    expectSameAsTheFetch("after edits");

    // Only the date is set, so these snippets stay in their folders and have to be left out by the
    // date alone.
    for (int i = 0; i < 10; ++i)
        snippets[i]->setDeletionDate(now());
    context->processPendingChanges();
    expectSameAsTheFetch("after trashing");

    // The list keeps the pointers to these fifteen snippets, which must not be used from here on.
    for (int i = 10; i < 25; ++i)
        context->deleteObject(snippets[i]);
    context->processPendingChanges();
    // Saved this time, so the comparison is with a store from which the snippets are really gone.
    ASSERT_FALSE(context->save());
    expectSameAsTheFetch("after deletes");

    folders[1]->setTitle(QStringLiteral("Aardvark")); // a folder renamed: the order follows
    // The snippets of this folder are not touched here. Whatever the deletion does to them, the
    // index must end up with the same answer as the fetch.
    context->deleteObject(folders[0]);
    folders.removeFirst();
    context->processPendingChanges();
    expectSameAsTheFetch("after a folder went");
}

TEST_F(SnippetSearchIndexTest, aFolderFilterNeverListsTrashedSnippetsAndAnEmptyTextIsNoSearch)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* kept = add(QStringLiteral("kept"), QString(), QStringLiteral("one"), work);
    JtSnippet* trashed = add(QStringLiteral("trashed"), QString(), QStringLiteral("two"), work);
    // The date is set by hand to keep the snippet in "Work". Were it moved to the trash folder,
    // the folder filter would already leave it out and the test would show nothing.
    trashed->setDeletionDate(now());
    ASSERT_TRUE(trashed->category() == work);
    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    const SearchScopes all{7};
    EXPECT_EQ(index->search(std::nullopt, all, work), QList<JtSnippet*>{kept});
    // The text does match the title, so only the deletion date can keep this snippet out.
    EXPECT_EQ(index->search(QStringLiteral("TRASHED"), all, work), QList<JtSnippet*>{});
    EXPECT_EQ(index->search(QString(), all, nullptr), QList<JtSnippet*>{kept}); // as with no text
}

TEST_F(SnippetSearchIndexTest, writesTheScopesErrorForAnUnknownBitAndStillSearchesTheOthers)
{
    add(QStringLiteral("Greeting"), QStringLiteral("hi"), QStringLiteral("hello"), nullptr);
    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    {
        // No search text: the scopes are not read, and not reported.
        QuilletTest::StderrCapture capture;
        // Bit 1 is the title scope and bit 8 is no scope at all. Without a text the unknown bit
        // goes unnoticed and the one snippet is listed.
        EXPECT_EQ(index->search(std::nullopt, SearchScopes(1 | 8), nullptr).size(), 1);
        EXPECT_FALSE(capture.text().contains(QStringLiteral("#rhjgkj")));
    }
    QuilletTest::StderrCapture capture;
    // "GREET" is found in the title through bit 1, so the unknown bit costs an error line but not
    // the result.
    EXPECT_EQ(index->search(QStringLiteral("GREET"), SearchScopes(1 | 8), nullptr).size(), 1);
    EXPECT_TRUE(capture.text().contains(QStringLiteral("ERROR: #rhjgkj - <SearchScopes: name = n/a>")));
}

// The library is read on a worker; what changes before and while it reads (saved or not), and
// a search made before the reading is taken in, get the same answers as the fetch. An index
// that goes while its worker reads leaves nothing behind.
TEST_F(SnippetSearchIndexTest, readsTheLibraryOnAWorkerWithoutMissingChangesMadeMeanwhile)
{
    folders = {folder(QStringLiteral("Work")), folder(QStringLiteral("Home")), folder(QStringLiteral("Old"))};
    QList<JtSnippet*> snippets;
    // 400 snippets go to each folder, and the odd ones get an abbreviation.
    for (int i = 0; i < 1200; ++i)
        snippets.append(add(QStringLiteral("title %1").arg(i),
                            i % 2 ? QStringLiteral("ab%1").arg(i) : QString(),
                            QStringLiteral("text %1 word").arg(i), folders[i % 3]));
    ASSERT_FALSE(context->save());
    // This edit comes before the index exists, so no later change will tell the index of it. It
    // has to be picked up from the context's unsaved state.
    snippets[10]->setTitle(QStringLiteral("unsaved straße")); // not in the store the worker reads
    context->processPendingChanges();

    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    // The rest of the test rests on this: the changes below must come before the reading is taken
    // in, or they would be ordinary updates.
    EXPECT_FALSE(index->isReady());
    // While it reads: snippets edited, trashed, added, moved and deleted, early and late in the
    // order, a folder deleted, and some of it saved.
    snippets[1100]->setTitle(QStringLiteral("Straße"));
    snippets[3]->setAttributedStringTextWithAttachmetns(
        Platform::AttributedString(QStringLiteral("STRASSE")));
    snippets[5]->setDeletionDate(now());
    snippets[7]->setCategory(folders[1]);
    context->insertNew<JtSnippet>(QStringLiteral("Snippet"))->setTitle(QStringLiteral("strasse too"));
    context->deleteObject(snippets[700]);
    context->processPendingChanges();
    ASSERT_FALSE(context->save());
    // This edit and the folder deletion after it come after the save and stay unsaved. The right
    // answer thus needs the store, the saved changes and the unsaved ones together.
    snippets[1101]->setAbbreviation(QStringLiteral("strasse"));
    context->deleteObject(folders.takeLast());
    context->processPendingChanges();
    // No search is made before isReady() is checked, so the index must take in the reading without
    // being asked.
    waitForBackgroundWork();
    EXPECT_TRUE(index->isReady());
    // A failed count gives -1, which no size can equal, so it fails the test as well.
    EXPECT_EQ(index->size(), context->count(Platform::FetchRequest(QStringLiteral("Snippet"))).valueOr(-1));
    expectSameAsTheFetch("read on a worker");

    // Made again and searched at once: the search waits for the worker.
    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    expectSameAsTheFetch("searched before the reading was taken in");
    // Nothing waited for background work this time, so it was the search that brought the reading
    // in.
    EXPECT_TRUE(index->isReady());

    // The new index is built before the assignment destroys the old one, so for a moment two of
    // them follow the same context.
    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    // There is nothing left to compare. The worker has to run to its end during the wait below
    // without needing the index that started it.
    index.reset();
    waitForBackgroundWork();
}

// The index keeps values, not objects: reading the library and searching it fill no snippet,
// and only the results handed out are made.
TEST_F(SnippetSearchIndexTest, readingAndSearchingLeaveTheSnippetsFaults)
{
    QList<JtSnippet*> snippets;
    for (int i = 0; i < 50; ++i)
        snippets.append(add(QStringLiteral("title %1").arg(i), QStringLiteral("ab%1").arg(i),
                            QStringLiteral("text %1").arg(i), nullptr));
    ASSERT_FALSE(context->save());
    // Turns every snippet back into a fault, an object whose values are not loaded. They were
    // saved just before, so no change is lost by it.
    for (JtSnippet* s : std::as_const(snippets))
        ASSERT_TRUE(context->refreshObject(s));
    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    waitForBackgroundWork();
    // "text 4" and "text 40" to "text 49" make eleven matches, and the limit cuts them to five.
    EXPECT_EQ(index->search(QStringLiteral("TEXT 4"), SearchScopes(7), nullptr, 5).size(), 5);
    // Asking for keys() names the matches without asking for the objects themselves.
    EXPECT_EQ(index->matching(QStringLiteral("title"), SearchScopes(1)).keys().size(), 50);
    // This includes the five snippets the search returned: being handed out must not load them
    // either.
    for (JtSnippet* s : std::as_const(snippets))
        EXPECT_TRUE(s->isFault());
}

// The texts are kept as UTF-8 and searched as bytes; answers must stay those of the store's
// comparison, in or out of the trash and of Public folders, for texts UTF-8 cannot hold too.
TEST_F(SnippetSearchIndexTest, matchingAnswersAsTheStoreComparesForAnyText)
{
    // The first half of the emoji's surrogate pair, followed by an x. A QString can hold this, but
    // UTF-8 has no valid form for it.
    const QString loneSurrogate = QString(QChar(0xD83D)) + QStringLiteral("x");
    JtCategory* shared =
        folder(QStringLiteral("Shared"), Quillet::CategoryType::Folder, Quillet::SourceType::Public);
    const QStringList texts{
        QStringLiteral("Straße"), QStringLiteral("ÉCLAIR"),      QStringLiteral("😀 smile"), loneSurrogate,
        QStringLiteral("Ǆungla"), QStringLiteral("plain words"), QStringLiteral("İstanbul")};
    QList<JtSnippet*> snippets;
    // Three snippets for each of the seven texts, 21 in all. The dash fills the other fields, so a
    // match on a text also shows which field was searched.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Each text once as title, abbreviation and body, some trashed, some Public.
        snippets.append(add(texts[i], QString(), QStringLiteral("-"), i % 2 ? shared : nullptr));
        snippets.append(add(QStringLiteral("-"), texts[i], QStringLiteral("-"), nullptr));
        snippets.append(add(QStringLiteral("-"), QString(), texts[i], nullptr));
        snippets.last()->setDeletionDate(now());
    }
    ASSERT_FALSE(context->save());
    index = std::make_unique<Quillet::SnippetSearchIndex>(context, controller->persistentContainer());
    // The single half pair also occurs inside the emoji when UTF-16 units are compared, which a
    // plain search of UTF-8 bytes would miss. The others try case forms, a null character and a
    // text that is nowhere.
    const QStringList needles{
        QStringLiteral("SS"), QStringLiteral("éclair"), QStringLiteral("😀"),     QString(QChar(0xD83D)),
        loneSurrogate,        QStringLiteral("ǅ"),      QStringLiteral("WORDS"), QStringLiteral("-"),
        QStringLiteral("i̇"),  QStringLiteral("absent"), QString(QChar(0))};
    for (const QString& needle : needles) {
        for (const qint64 scopes : {1, 2, 4, 7}) {
            QStringList tests;
            for (const auto& [scope, key] : {std::pair{SearchScopes::title, "title"},
                                             {SearchScopes::abbreviation, "abbreviation"},
                                             {SearchScopes::text, "plainText"}})
                if (SearchScopes(scopes).contains(scope))
                    tests.append(QStringLiteral("%1 CONTAINS[c] %@").arg(QLatin1String(key)));
            const QString format = tests.join(QStringLiteral(" OR "));
            const QVariant lowered = needle.toLower();
            // The scope sets above name either one scope or all three, so one or three arguments
            // are enough. A set of two, such as 3, would need a case of its own.
            const Platform::Predicate predicate =
                tests.size() == 1 ? Platform::Predicate::format(format, {lowered})
                                  : Platform::Predicate::format(format, {lowered, lowered, lowered});
            QList<const Platform::ManagedObject*> expected;
            // The predicate has no test for the trash or the folder, so matching() must return
            // trashed snippets too, unlike search().
            for (JtSnippet* s : std::as_const(snippets))
                if (predicate.evaluate(*s))
                    expected.append(s);
            // Twice: the second answer comes from the recent searches.
            for (int round = 0; round < 2; ++round) {
                // The expected list is in the order the snippets were made, and the matches must
                // come in that order, not sorted by folder title.
                const auto matches = index->matching(needle, SearchScopes(scopes));
                ASSERT_EQ(matches.snippets(), expected)
                    << "needle of " << needle.size() << " units, scopes " << scopes << ", round " << round;
                // Snippets that do not match are asked about as well, so contains() also has to
                // say no where it should.
                for (JtSnippet* s : std::as_const(snippets))
                    EXPECT_EQ(matches.contains(s), expected.contains(s));
            }
        }
    }
    // One more character narrows the previous answer; its matches are found as bytes too.
    EXPECT_EQ(index->matching(QStringLiteral("smi"), SearchScopes(7)).snippets().size(), 3);
    // The word "smile" stands once in a title, once in an abbreviation and once in a body, so
    // three matches stay for "smi" and "smil". The x then leaves none.
    EXPECT_EQ(index->matching(QStringLiteral("smil"), SearchScopes(7)).snippets().size(), 3);
    EXPECT_EQ(index->matching(QStringLiteral("smilx"), SearchScopes(7)).snippets().size(), 0);
}

} // namespace
