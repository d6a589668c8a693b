/*
 * Checks the history a store keeps of its saves and the merging of those transactions into another
 * context. A test saves in one context, takes the HistoryTransaction from fetchHistory or from the
 * didSave signal, and passes it to mergeChanges or lets the view context merge by itself. Reads
 * and edits in a background context run inside perform or performAndWait, and objects are looked
 * up there by their ObjectID, since each context has its own ManagedObject for an item. save and
 * mergeChanges return something that tests false on success, hence the many ASSERT_FALSE lines.
 */
#include "StoreTestSupport.h"
#include "tests/support/MessageCatcher.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace StoreTest;

namespace {

TEST(PersistentHistory, eachSaveWritesOneTransactionWithAuthorContextAndChanges)
{
    ScopedManualClock clock;
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* context = container->viewContext();
    context->setName(QStringLiteral("view_context"));
    context->setTransactionAuthor(QStringLiteral("main_app"));
    ManagedObject* a = item(context, QStringLiteral("a"));
    ManagedObject* b = item(context, QStringLiteral("b"));
    ASSERT_FALSE(context->save());
    const QDateTime afterFirst = Dispatch::now();
    // Time stands still under the manual clock, so it is moved by hand to place the second save
    // after afterFirst.
    clock->advance(1);

    auto background = container->newBackgroundContext();
    background->performAndWait([&] {
        background->setTransactionAuthor(QStringLiteral("importer"));
        ManagedObject* mine = background->existingObject(a->objectID());
        mine->setPrimitiveValue(u"rank", 1);
        mine->setPrimitiveValue(u"note", QStringLiteral("n"));
        background->deleteObject(background->existingObject(b->objectID()));
        EXPECT_FALSE(background->save());
    });
    ASSERT_FALSE(context->save()); // nothing to save: no transaction

    auto all = context->fetchHistory({});
    ASSERT_TRUE(all.ok()) << qPrintable(all.error());
    ASSERT_EQ(all->size(), 2);
    const HistoryTransaction& first = all->at(0);
    EXPECT_EQ(first.author, QStringLiteral("main_app"));
    EXPECT_EQ(first.contextName, QStringLiteral("view_context"));
    ASSERT_EQ(first.changes.size(), 2);
    EXPECT_EQ(first.changes[0].changeType, ChangeType::Insert);
    EXPECT_EQ(first.changes[0].objectID, a->objectID());
    EXPECT_EQ(first.changes[0].objectID.entityName(), QStringLiteral("Item"));

    const HistoryTransaction& second = all->at(1);
    EXPECT_EQ(second.author, QStringLiteral("importer"));
    // The background context was never given a name, and that is stored as a null string.
    EXPECT_TRUE(second.contextName.isNull());
    EXPECT_GT(second.timestamp, first.timestamp);
    ASSERT_EQ(second.changes.size(), 2);
    EXPECT_EQ(second.changes[0].changeType, ChangeType::Update);
    // rank was set before note, so the list does not follow the order of the edits.
    EXPECT_EQ(second.changes[0].updatedProperties, (QStringList{"note", "rank"}));
    EXPECT_EQ(second.changes[1].changeType, ChangeType::Delete);
    EXPECT_EQ(second.changes[1].objectID, b->objectID());

    // The time is an exclusive bound: the first save, made no later than afterFirst, is left out.
    auto later = context->fetchHistory({afterFirst, {}});
    ASSERT_EQ(later->size(), 1);
    EXPECT_EQ(later->front().author, QStringLiteral("importer"));
    // The filter of the history observer: leave out what the view context wrote.
    const Predicate notMine = Predicate::andPredicate(
        {Predicate::format(u"%K != %@", {QStringLiteral("author"), QStringLiteral("main_app")}),
         Predicate::format(u"%K != %@", {QStringLiteral("contextName"), QStringLiteral("view_context")})});
    // A null QDateTime sets no bound in time, so only the predicate selects.
    auto foreign = context->fetchHistory({QDateTime(), notMine});
    ASSERT_EQ(foreign->size(), 1);
    EXPECT_EQ(foreign->front().number, second.number);
}

TEST(PersistentHistory, savesInTheSameMillisecondStillGetIncreasingTimestamps)
{
    ScopedManualClock clock;
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* context = container->viewContext();
    // The clock is not advanced between these saves, so the store itself must move each timestamp
    // on.
    for (int i = 0; i < 3; ++i) {
        item(context, QString::number(i));
        ASSERT_FALSE(context->save());
    }
    auto all = context->fetchHistory({});
    ASSERT_EQ(all->size(), 3);
    auto afterFirst = context->fetchHistory({all->at(0).timestamp, {}});
    // Equal timestamps would make this 0, because the bound leaves out everything up to and
    // including the first save.
    EXPECT_EQ(afterFirst->size(), 2);
    // By number, a reader resumes exactly after the last transaction it saw.
    auto afterSecond = context->fetchHistory({QDateTime(), {}, all->at(1).number});
    ASSERT_EQ(afterSecond->size(), 1);
    EXPECT_EQ(afterSecond->front().number, all->at(2).number);
}

TEST(Merging, theInMemoryValueWinsPerPropertyAndTheRestIsTakenFromTheStore)
{
    ScopedManualClock clock;
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* view = container->viewContext();
    ManagedObject* work = folder(view, QStringLiteral("Work"));
    ManagedObject* a = item(view, QStringLiteral("a"), work);
    ManagedObject* b = item(view, QStringLiteral("b"));
    ASSERT_FALSE(view->save());

    auto background = container->newBackgroundContext();
    HistoryTransaction saved;
    // Copies the transaction, which the signal passes by reference. performAndWait returns only
    // when its block is done, so saved is filled before the view merges it.
    QObject::connect(background.get(), &ManagedObjectContext::didSave,
                     [&](const HistoryTransaction& transaction) { saved = transaction; });
    ObjectID newID;
    background->performAndWait([&] {
        ManagedObject* mine = background->existingObject(a->objectID());
        mine->setPrimitiveValue(u"name", QStringLiteral("theirs"));
        mine->setPrimitiveValue(u"note", QStringLiteral("their note"));
        mine->setToOne(u"folder", nullptr);
        background->deleteObject(background->existingObject(b->objectID()));
        ManagedObject* added = item(background.get(), QStringLiteral("new"));
        added->setToOne(u"folder", background->existingObject(work->objectID()));
        // Taken before the save and used in the view afterwards, which works only because saving
        // keeps the ID.
        newID = added->objectID();
        EXPECT_FALSE(background->save());
    });

    // An edit the view has not saved yet. It collides with the background save in name only, while
    // note and folder were changed on the other side alone.
    a->setPrimitiveValue(u"name", QStringLiteral("mine"));
    QList<ObjectsDidChange> notices;
    QObject::connect(view, &ManagedObjectContext::objectsDidChange,
                     [&](const ObjectsDidChange& changes) { notices.append(changes); });
    ASSERT_FALSE(view->mergeChanges(saved));

    EXPECT_EQ(a->stringValue(u"name"), QStringLiteral("mine"));
    EXPECT_EQ(a->stringValue(u"note"), QStringLiteral("their note"));
    EXPECT_EQ(a->toOne(u"folder"), nullptr);
    EXPECT_FALSE(b->isAlive());
    ManagedObject* added = view->existingObject(newID);
    ASSERT_TRUE(added);
    // The same pointer as before: the merge links the new item to the folder object this context
    // already has.
    EXPECT_EQ(added->toOne(u"folder"), work);
    // The other end of the relationship follows: a has left the folder and the new item has joined
    // it.
    EXPECT_EQ(work->toMany(u"items"), QList<ManagedObject*>{added});
    // note and folder came from the store, so they do not count as unsaved edits. If they did, the
    // next save would write them again as changes of the view.
    EXPECT_EQ(a->changedKeys(), QSet<QString>{"name"});
    EXPECT_EQ(fetchNames(view, Predicate::format(u"name == 'new'")), QStringList{"new"});
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last().inserted, QList<ManagedObject*>{added});
    EXPECT_EQ(notices.last().deleted, QList<ManagedObject*>{b});

    // The store has a newer name than the one the view had read, and still the save succeeds and
    // writes "mine".
    ASSERT_FALSE(view->save());
    // A second container has nothing in memory, so it shows what the store really holds: one item
    // with the view's name and the other context's note.
    auto reopened = open();
    EXPECT_EQ(fetchNames(reopened->viewContext(), Predicate::format(u"note == 'their note'")),
              QStringList{"mine"});
}

TEST(Merging, aContextThatMergesAutomaticallyFollowsBackgroundSavesAndHistoryReplays)
{
    QuilletTest::MessageCatcher messages;
    ScopedManualClock clock;
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* view = container->viewContext();
    view->setAutomaticallyMergesChangesFromParent(true);
    EXPECT_TRUE(fetchNames(view, Predicate()).isEmpty());

    auto background = container->newBackgroundContext();
    bool done = false;
    // perform returns without waiting, so done and the contexts must outlive the block.
    background->perform([&] {
        item(background.get(), QStringLiteral("from the worker"));
        EXPECT_FALSE(background->save());
        done = true;
    });
    // An empty block as a barrier: it runs after the one queued before it, so done is settled when
    // this returns.
    background->performAndWait([] {});
    EXPECT_TRUE(done);
    clock->runDueSteps(); // the merge runs on the main queue
    EXPECT_EQ(fetchNames(view, Predicate()), QStringList{"from the worker"});
    // The merge was posted from the worker with a guard made where the view context lives.
    EXPECT_EQ(messages.containing(QuilletTest::offThreadGuard()), QStringList());

    // A history transaction merges the same way into a context that had not seen the save.
    auto other = container->newBackgroundContext();
    // An ASSERT inside the block below leaves only the block. The name is therefore carried out
    // and checked at the end, where an early exit shows as an empty list.
    QStringList seen;
    other->performAndWait([&] {
        EXPECT_EQ(fetchNames(other.get(), Predicate()).size(), 1);
        auto history = other->fetchHistory({});
        ASSERT_EQ(history->size(), 1);
        ManagedObject* object = other->existingObject(history->front().changes.front().objectID);
        ASSERT_TRUE(object);
        seen.append(object->stringValue(u"name").value_or(QString()));
    });
    EXPECT_EQ(seen, QStringList{"from the worker"});
}

TEST(Merging, aViewContextGoneBeforeABackgroundSaveReachesItIsNotMergedInto)
{
    ScopedManualClock clock;
    auto container = open();
    ASSERT_TRUE(container);
    container->viewContext()->setAutomaticallyMergesChangesFromParent(true);
    EXPECT_TRUE(fetchNames(container->viewContext(), Predicate()).isEmpty());
    auto background = container->newBackgroundContext();
    background->performAndWait([&] {
        item(background.get(), QStringLiteral("late"));
        EXPECT_FALSE(background->save());
    });
    // Destroys the view context while a step meant for it is still queued. Running the due steps
    // then must not touch the dead context.
    container.reset(); // the merge is still on its way to the main queue
    clock->runDueSteps();
    // The background context is owned separately and can still read the store after its container
    // is gone.
    background->performAndWait(
        [&] { EXPECT_EQ(fetchNames(background.get(), Predicate()), QStringList{"late"}); });
}

TEST(Merging, aPartnerFromASaveNotMergedHereIsReadToo)
{
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* view = container->viewContext();
    EXPECT_TRUE(fetchNames(view, Predicate()).isEmpty()); // loaded before the saves
    auto background = container->newBackgroundContext();
    QList<HistoryTransaction> saves;
    QObject::connect(background.get(), &ManagedObjectContext::didSave,
                     [&](const HistoryTransaction& transaction) { saves.append(transaction); });
    background->performAndWait([&] {
        ManagedObject* work = folder(background.get(), QStringLiteral("Work"));
        EXPECT_FALSE(background->save());
        item(background.get(), QStringLiteral("a"), work);
        EXPECT_FALSE(background->save());
    });
    ASSERT_EQ(saves.size(), 2);
    // Only the second save is merged. The folder that its item points to was made in the first,
    // which the view knows nothing about.
    ASSERT_FALSE(view->mergeChanges(saves[1]));
    const auto items = view->fetch(FetchRequest(QStringLiteral("Item")));
    ASSERT_EQ(items->size(), 1);
    ManagedObject* work = items->front()->toOne(u"folder");
    ASSERT_TRUE(work);
    // The title can only have come from the store, as the merged transaction does not insert the
    // folder.
    EXPECT_EQ(work->stringValue(u"title"), QStringLiteral("Work"));
    EXPECT_EQ(work->toMany(u"items"), *items);
}

// The view has one folder's items in memory, but not the item that another context moves into
// it (nor the one it adds there): after the merge both folders' lists are right.
TEST(Merging, listsInMemoryFollowPartnersThatAreNot)
{
    // The IDs outlive the first container and find the same objects in the second, which starts
    // with nothing in memory.
    ObjectID workID, homeID, movedID;
    {
        auto container = open();
        ASSERT_TRUE(container);
        ManagedObjectContext* context = container->viewContext();
        ManagedObject* work = folder(context, QStringLiteral("Work"));
        ManagedObject* home = folder(context, QStringLiteral("Home"));
        movedID = item(context, QStringLiteral("moved"), work)->objectID();
        item(context, QStringLiteral("stays"), work);
        ASSERT_FALSE(context->save());
        workID = work->objectID();
        homeID = home->objectID();
    }
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* view = container->viewContext();
    ManagedObject* work = view->existingObject(workID);
    ManagedObject* home = view->existingObject(homeID);
    // Not only a check: reading the list brings it into memory while it is still empty, so the
    // merge has to update it. The list of work is deliberately left unread.
    ASSERT_TRUE(home->toMany(u"items").isEmpty());

    const auto notices = mergeBackgroundChange(*container, view, [&](ManagedObjectContext* background) {
        background->existingObject(movedID)->setToOne(u"folder", background->existingObject(homeID));
        item(background, QStringLiteral("new"), background->existingObject(homeID));
    });
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(names(notices.front().inserted), QStringList{"new"});
    // Both folders' items changed, whether in memory or not.
    QSet<ManagedObject*> updated;
    // updated pairs each object with the keys that changed. Objects changed under other keys, such
    // as the item whose folder is new, are passed over.
    for (const auto& [object, keys] : notices.front().updated)
        if (keys.contains(QStringLiteral("items")))
            updated.insert(object);
    EXPECT_EQ(updated, (QSet<ManagedObject*>{work, home}));
    EXPECT_EQ(names(home->toMany(u"items")), (QStringList{"moved", "new"}));
    // Read here for the first time, after the merge, and it must already lack the moved item.
    EXPECT_EQ(names(work->toMany(u"items")), QStringList{"stays"});
    EXPECT_EQ(view->existingObject(movedID)->toOne(u"folder"), home);
}

} // namespace
