/*
 * Exercises the object store from end to end on a real SQLite file. A container loads the file,
 * its contexts hold one object per row with pending changes, and save() writes those in one
 * transaction. To see what reached the file, tests close the container or open a second one, and
 * runSql() changes the file without the contexts knowing. Throughout, save() and
 * loadPersistentStore() return a status that is true on failure, so ASSERT_FALSE(context->save())
 * means the save worked. Objects belong to their context; between containers and contexts only an
 * ObjectID or its text form is carried over.
 */
#include "Platform/Store/SortDescriptor.h"
#include "StoreTestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Platform;
using namespace StoreTest;

namespace {

// Runs SQL on the store file from outside the store, as another program would.
void runSql(const QString& path, const char* sql)
{
    // A connection of its own, so the contexts that are open learn nothing of the change.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    // SQLite allocated the message, so SQLite has to free it; a null pointer is fine here.
    sqlite3_free(message);
    sqlite3_close(db);
}

using ContextTest = StoreFixture;

TEST(ManagedObjectContext, savedObjectsComeBackWithTheirValuesAndRelationships)
{
    // Lives outside the block because the objects end with their container. The text form is what
    // finds the folder again after reopening.
    QString workURI;
    {
        auto container = open();
        ASSERT_TRUE(container);
        ManagedObjectContext* context = container->viewContext();
        ManagedObject* work = folder(context, QStringLiteral("Work"), 10);
        ManagedObject* tag = context->insertNewObject(QStringLiteral("Tag"));
        ManagedObject* a = item(context, QStringLiteral("a"), work);
        a->setPrimitiveValue(u"rank", 42);
        a->setPrimitiveValue(u"price", 2.5);
        a->setPrimitiveValue(u"flag", true);
        // The time has 16 milliseconds, so storing whole seconds only would be noticed.
        a->setPrimitiveValue(u"created", QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 16), Qt::UTC));
        a->setPrimitiveValue(u"data", QByteArray("\0\1\2", 3));
        a->addToMany(u"tags", tag);
        item(context, QStringLiteral("b"));
        workURI = work->objectID().uriRepresentation();
        ASSERT_FALSE(context->save());
        // A successful save leaves nothing pending.
        EXPECT_FALSE(context->hasChanges());
    }
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* context = container->viewContext();
    ManagedObject* work = context->existingObject(workURI);
    ASSERT_TRUE(work);
    ASSERT_EQ(work->toMany(u"items").size(), 1);
    ManagedObject* a = work->toMany(u"items").front();
    EXPECT_EQ(a->stringValue(u"name"), QStringLiteral("a"));
    EXPECT_EQ(a->integerValue(u"rank"), 42);
    EXPECT_EQ(a->doubleValue(u"price"), 2.5);
    EXPECT_EQ(a->boolValue(u"flag"), true);
    EXPECT_EQ(a->dateValue(u"created"), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 16), Qt::UTC));
    EXPECT_EQ(a->dataValue(u"data"), QByteArray("\0\1\2", 3));
    // Compares pointers: following the relationship back must end at the very object that was
    // looked up, not at a second one for the same row.
    EXPECT_EQ(a->toOne(u"folder"), work);
    ASSERT_EQ(a->toMany(u"tags").size(), 1);
    EXPECT_EQ(a->toMany(u"tags").front()->toMany(u"items"), QList<ManagedObject*>{a});
    // The attribute was never set, and it comes back as an invalid QVariant and not as an empty
    // string.
    EXPECT_FALSE(a->primitiveValue(u"note").isValid());
    EXPECT_EQ(fetchNames(context, Predicate()), (QStringList{"a", "b"}));
}

TEST_F(ContextTest, oneObjectPerRowAndFetchesSeePendingChanges)
{
    ManagedObject* a = item(context, QStringLiteral("a"));
    ManagedObject* b = item(context, QStringLiteral("b"));
    ASSERT_FALSE(context->save());

    const Predicate byName = Predicate::format(u"name == %@", {QStringLiteral("a")});
    auto first = context->fetch(FetchRequest(QStringLiteral("Item"), byName));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, QList<ManagedObject*>{a});
    EXPECT_EQ(context->existingObject(a->objectID()), a);

    // Pending insert, update and delete, all unsaved.
    ManagedObject* c = item(context, QStringLiteral("a"));
    // The stored rows alone would give the wrong answer now. In the file only a matches; with the
    // pending changes a is gone, b matches by its new name and c is new, which makes two.
    b->setPrimitiveValue(u"name", QStringLiteral("a"));
    context->deleteObject(a);
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(fetchNames(context, byName).size(), 2);
    auto now = context->fetch(FetchRequest(QStringLiteral("Item"), byName));
    EXPECT_EQ(QSet<ManagedObject*>(now->begin(), now->end()), (QSet<ManagedObject*>{b, c}));
    EXPECT_EQ(*context->count(FetchRequest(QStringLiteral("Item"), byName)), 2);
    // The limit also caps a count: two objects match, one is reported.
    EXPECT_EQ(*context->count(FetchRequest(QStringLiteral("Item"), byName, {}, 1)), 1);
    EXPECT_EQ(context->existingObject(a->objectID()), nullptr);
    // The pointer may still be asked about its state after the deletion, although the context no
    // longer finds the object.
    EXPECT_TRUE(a->isDeleted());
    EXPECT_FALSE(a->isAlive());

    ASSERT_FALSE(context->save());
    // Only the save cuts the object off from its context.
    EXPECT_EQ(a->managedObjectContext(), nullptr);
    EXPECT_EQ(fetchNames(context, Predicate::format(u"name == 'a'")).size(), 2);
}

TEST_F(ContextTest, inversesStayInStepOnBothSides)
{
    ManagedObject* work = folder(context, QStringLiteral("Work"));
    ManagedObject* home = folder(context, QStringLiteral("Home"));
    ManagedObject* a = item(context, QStringLiteral("a"), work);
    ManagedObject* tag = context->insertNewObject(QStringLiteral("Tag"));

    // An item has one folder, so setting it must also take the item out of the list of the old
    // folder.
    a->setToOne(u"folder", home);
    EXPECT_TRUE(work->toMany(u"items").isEmpty());
    EXPECT_EQ(home->toMany(u"items"), QList<ManagedObject*>{a});

    // The same move made from the other side. Adding to a folder's items sets the item's folder
    // and removes the item from Home.
    work->addToMany(u"items", a);
    EXPECT_EQ(a->toOne(u"folder"), work);
    EXPECT_TRUE(home->toMany(u"items").isEmpty());

    tag->addToMany(u"items", a);
    EXPECT_EQ(a->toMany(u"tags"), QList<ManagedObject*>{tag});
    a->setToMany(u"tags", {});
    EXPECT_TRUE(tag->toMany(u"items").isEmpty());
    // Links the two again through the generic setter, so that the deletion further down has
    // something to undo.
    tag->setValue(u"items", QVariant::fromValue(QList<ManagedObject*>{a}));

    // Partners come from the same context and the right entity only.
    auto background = container->newBackgroundContext();
    ManagedObject* stranger = nullptr;
    // The object belongs to the background context, so it is created inside performAndWait(). Only
    // its pointer is used here, as an argument that must be turned down.
    background->performAndWait([&] { stranger = background->insertNewObject(QStringLiteral("Folder")); });
    // Both calls must be ignored: the first partner is from another context, the second is a Tag
    // where a Folder belongs. The folder stays Work.
    a->setToOne(u"folder", stranger);
    a->setToOne(u"folder", tag);
    EXPECT_EQ(a->toOne(u"folder"), work);

    // Deleting nullifies: the item loses its folder, the tag its item.
    context->deleteObject(work);
    EXPECT_EQ(a->toOne(u"folder"), nullptr);
    context->deleteObject(a);
    EXPECT_TRUE(tag->toMany(u"items").isEmpty());
    ASSERT_FALSE(context->save());

    // A second container on the same file, which sees only what was saved. This shows that the
    // links cleared by the deletions were written as well.
    auto reopened = open();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(fetchNames(reopened->viewContext(), Predicate(), QStringLiteral("Folder"), u"title"),
              QStringList{"Home"});
    auto tags = reopened->viewContext()->fetch(FetchRequest(QStringLiteral("Tag")));
    ASSERT_EQ(tags->size(), 1);
    EXPECT_TRUE(tags->front()->toMany(u"items").isEmpty());
}

TEST_F(ContextTest, rollbackRestoresValuesRelationshipsAndDeletedObjects)
{
    ManagedObject* work = folder(context, QStringLiteral("Work"));
    ManagedObject* a = item(context, QStringLiteral("a"), work);
    ASSERT_FALSE(context->save());

    a->setPrimitiveValue(u"name", QStringLiteral("renamed"));
    ManagedObject* b = item(context, QStringLiteral("b"), work);
    // Deleting the folder also clears the folder of a, a change the test never made itself. The
    // rollback has to undo this side effect along with the rename and the insertion of b.
    context->deleteObject(work);
    context->rollback();

    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(a->stringValue(u"name"), QStringLiteral("a"));
    EXPECT_EQ(a->toOne(u"folder"), work);
    // Only a is back; b was pending and must not linger in the folder's list.
    EXPECT_EQ(work->toMany(u"items"), QList<ManagedObject*>{a});
    EXPECT_TRUE(work->isAlive());
    EXPECT_FALSE(b->isAlive());
    EXPECT_EQ(fetchNames(context, Predicate::format(u"name == 'a'")), QStringList{"a"});
    // Fetches must forget the discarded name too, not just the object.
    EXPECT_TRUE(fetchNames(context, Predicate::format(u"name == 'renamed'")).isEmpty());
}

TEST_F(ContextTest, objectsDidChangeCarriesInsertedUpdatedWithKeysAndDeleted)
{
    // Keeps queued steps waiting until runDueSteps(), which makes the moment of the notice
    // predictable.
    ScopedManualClock clock;
    ManagedObject* a = item(context, QStringLiteral("a"));
    ManagedObject* b = item(context, QStringLiteral("b"));
    ASSERT_FALSE(context->save());
    // Connected after the save, and the notice below lists c alone as inserted: the earlier
    // insertions of a and b are not reported again.
    QList<ObjectsDidChange> notices;
    QObject::connect(context, &ManagedObjectContext::objectsDidChange,
                     [&](const ObjectsDidChange& changes) { notices.append(changes); });
    QStringList changedKeys;
    QObject::connect(a, &ManagedObject::didChange, [&](const QString& key) { changedKeys.append(key); });

    a->setValue(u"rank", 3);
    a->setValue(u"note", QStringLiteral("n"));
    context->deleteObject(b);
    ManagedObject* c = item(context, QStringLiteral("c"));
    EXPECT_TRUE(notices.isEmpty()); // sent after the current step
    clock->runDueSteps();

    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].inserted, QList<ManagedObject*>{c});
    // Two changes to a make one entry with both keys, and c counts as inserted only.
    ASSERT_EQ(notices[0].updated.size(), 1);
    EXPECT_EQ(notices[0].updated[0].first, a);
    EXPECT_EQ(notices[0].updated[0].second, (QSet<QString>{"rank", "note"}));
    EXPECT_EQ(notices[0].deleted, QList<ManagedObject*>{b});
    EXPECT_EQ(changedKeys, (QStringList{"rank", "note"}));
}

TEST_F(ContextTest, theAbbreviationIndexFollowsEveryChange)
{
    ManagedObject* a = item(context, QStringLiteral("key"));
    ManagedObject* b = item(context, QStringLiteral("other"));
    // The second condition holds for both items, as neither gets a rank, so the name alone
    // decides. It checks that a lookup by name still applies the rest of the predicate.
    const Predicate byKey = Predicate::format(u"name == %@ AND rank == nil", {QStringLiteral("key")});
    EXPECT_EQ(*context->fetch(FetchRequest(QStringLiteral("Item"), byKey)), QList<ManagedObject*>{a});
    b->setPrimitiveValue(u"name", QStringLiteral("key"));
    // An invalid QVariant clears the attribute, so a must no longer be found under any name.
    a->setPrimitiveValue(u"name", QVariant());
    EXPECT_EQ(*context->fetch(FetchRequest(QStringLiteral("Item"), byKey)), QList<ManagedObject*>{b});
    ASSERT_FALSE(context->save());
    b->setPrimitiveValue(u"name", QStringLiteral("gone"));
    // The rename to "gone" is undone, so b must be found under its saved name again. A lookup
    // table updated only by setters would miss this.
    context->rollback();
    EXPECT_EQ(*context->fetch(FetchRequest(QStringLiteral("Item"), byKey)), QList<ManagedObject*>{b});
    context->deleteObject(b);
    ASSERT_FALSE(context->save());
    EXPECT_TRUE(context->fetch(FetchRequest(QStringLiteral("Item"), byKey))->isEmpty());
}

TEST_F(ContextTest, sortsByKeyPathsWithNilFirstAndLimits)
{
    // B is created before A and gets the first item, so creation order cannot pass for the order
    // by title.
    ManagedObject* b = folder(context, QStringLiteral("B"));
    ManagedObject* a = folder(context, QStringLiteral("A"));
    item(context, QStringLiteral("x"), b)->setPrimitiveValue(u"rank", 1);
    item(context, QStringLiteral("y"), a)->setPrimitiveValue(u"rank", 2);
    item(context, QStringLiteral("z"))->setPrimitiveValue(u"rank", 1);
    const auto sorted = [&](QList<SortDescriptor> order, qsizetype limit = 0) {
        return names(*context->fetch(FetchRequest(QStringLiteral("Item"), {}, order, limit)));
    };
    // z has no folder, so its title is nil and comes first; then y in A and x in B.
    EXPECT_EQ(sorted({{QStringLiteral("folder.title"), true}}), (QStringList{"z", "y", "x"}));
    // y leads with rank 2. x and z tie at 1 and are settled by the second descriptor.
    EXPECT_EQ(sorted({{QStringLiteral("rank"), false}, {QStringLiteral("name"), true}}),
              (QStringList{"y", "x", "z"}));
    // The limit applies after sorting: z, y, x is cut to the first two.
    EXPECT_EQ(sorted({{QStringLiteral("name"), false}}, 2), (QStringList{"z", "y"}));
}

TEST_F(ContextTest, aFailedSaveRollsBackTheTransactionKeepsTheChangesAndCanBeRepeated)
{
    item(context, QStringLiteral("kept"));
    ASSERT_FALSE(context->save());
    ManagedObject* typed = item(context, QStringLiteral("typed"));
    context->fetch(FetchRequest(QStringLiteral("Item")))
        .value()
        .front()
        ->setPrimitiveValue(u"note", QStringLiteral("edit"));
    // Refuses insertions only, while the edit of the saved item is an update. As both are in the
    // same save, the failure of one must also take back the other.
    runSql(storePath(),
           "CREATE TRIGGER refuse BEFORE INSERT ON \"Item\" BEGIN SELECT RAISE(ABORT, 'disk full'); END;");

    const StoreStatus failed = context->save();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->message.contains(QStringLiteral("disk full")));
    EXPECT_TRUE(context->hasChanges());
    // The new object remains an insertion, so the next save tries it again.
    EXPECT_TRUE(typed->isInserted());
    {
        auto other = open();
        EXPECT_EQ(fetchNames(other->viewContext(), Predicate()), QStringList{"kept"});
        // The edit did not reach the file either, whichever of the two statements came first.
        EXPECT_EQ(fetchNames(other->viewContext(), Predicate::format(u"note != nil")), QStringList{});
    }

    runSql(storePath(), "DROP TRIGGER refuse;");
    // Nothing is edited again in between; the changes kept since the failure are enough for both
    // rows to be written.
    EXPECT_FALSE(context->save());
    auto other = open();
    EXPECT_EQ(fetchNames(other->viewContext(), Predicate()), (QStringList{"kept", "typed"}));
    EXPECT_EQ(fetchNames(other->viewContext(), Predicate::format(u"note == 'edit'")), QStringList{"kept"});
}

TEST(ManagedObjectContext, storedValuesOfTheWrongKindReadAsMissing)
{
    {
        auto container = open();
        ASSERT_TRUE(container);
        item(container->viewContext(), QStringLiteral("a"));
        ASSERT_FALSE(container->viewContext()->save());
    }
    // SQLite lets an ordinary column hold a value of another type, so another program can leave
    // such a row. One row gets a wrong value in six columns at once.
    runSql(storePath(),
           "UPDATE \"Item\" SET rank = 'seven', price = x'00', flag = 'yes', created = 'today', name = x'01',"
           " folder = 'not-a-key';");
    auto container = open();
    ASSERT_TRUE(container);
    auto items = container->viewContext()->fetch(FetchRequest(QStringLiteral("Item")));
    ASSERT_EQ(items->size(), 1);
    const ManagedObject* a = items->front();
    EXPECT_EQ(a->integerValue(u"rank"), std::nullopt);
    EXPECT_EQ(a->doubleValue(u"price"), std::nullopt);
    EXPECT_EQ(a->boolValue(u"flag"), std::nullopt);
    EXPECT_EQ(a->dateValue(u"created"), std::nullopt);
    EXPECT_EQ(a->stringValue(u"name"), std::nullopt);
    EXPECT_EQ(a->toOne(u"folder"), nullptr);
    EXPECT_TRUE(fetchNames(container->viewContext(), Predicate::format(u"rank == 7")).isEmpty());
    // The store decides these in SQL; they must read the values as the objects do.
    const QVariantList now{QDateTime::currentDateTimeUtc()};
    // A wrong value counts as missing. "rank != 7" therefore matches, while "rank > 0" does not,
    // although SQLite by itself sorts text above numbers. The last two form a pair: a comparison
    // with a missing date is false, so its negation is true and counts the row, where plain SQL
    // would give NULL and drop it.
    const QList<std::tuple<const char*, QVariantList, int>> counts = {
        {"rank != 7", {}, 1},      {"rank > 0", {}, 0},           {"rank < 0", {}, 0},
        {"flag == YES", {}, 0},    {"folder == nil", {}, 1},      {"name CONTAINS ''", {}, 0},
        {"created <= %@", now, 0}, {"NOT (created > %@)", now, 1}};
    for (const auto& [format, arguments, expected] : counts) {
        const Predicate predicate = Predicate::format(QString::fromUtf8(format), arguments);
        EXPECT_EQ(
            container->viewContext()->count(FetchRequest(QStringLiteral("Item"), predicate)).valueOr(-1),
            expected)
            << format;
    }
}

TEST(ManagedObjectContext, fetchedObjectsAreFaultsThatFillInPagesAndReadLargeValuesOnAccess)
{
    {
        auto container = open();
        ASSERT_TRUE(container);
        // More rows than one page holds; otherwise the checks below could not tell a page from the
        // whole result.
        for (int i = 0; i < 600; ++i)
            item(container->viewContext(), QStringLiteral("n%1").arg(i))
                ->setPrimitiveValue(u"data", QByteArray("old"));
        ASSERT_FALSE(container->viewContext()->save());
    }
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* context = container->viewContext();
    // The second container starts with no objects in memory, so what it fetches has not been read
    // yet.
    auto all = context->fetch(FetchRequest(QStringLiteral("Item")));
    ASSERT_EQ(all->size(), 600);
    EXPECT_TRUE(std::all_of(all->begin(), all->end(), [](auto* object) { return object->isFault(); }));

    // Touching one fills the page it is in, and nothing beyond it.
    EXPECT_EQ(all->at(300)->stringValue(u"name"), QStringLiteral("n300"));
    const auto filled =
        std::count_if(all->begin(), all->end(), [](auto* object) { return !object->isFault(); });
    EXPECT_GT(filled, 1);
    EXPECT_LT(filled, 600);
    // The page around object 300 does not reach back to the first one.
    EXPECT_TRUE(all->front()->isFault());
    EXPECT_EQ(context->fetch(FetchRequest(QStringLiteral("Item"))).value(), *all); // one object per row

    // A large value is read when asked for, not with the others; a fault reads again.
    ManagedObject* object = all->at(300);
    runSql(storePath(),
           "UPDATE \"Item\" SET data = x'6e6577', note = 'behind its back' WHERE name = 'n300';");
    // The page was filled before the file changed, but data was not read then, so it shows the new
    // value. The note came with the page and still has the old, missing one.
    EXPECT_EQ(object->dataValue(u"data"), QByteArray("new"));
    EXPECT_FALSE(object->primitiveValue(u"note").isValid());
    // Returns true when the object was turned back into a fault. The next access reads the row
    // again and finds the note.
    EXPECT_TRUE(context->refreshObject(object));
    EXPECT_TRUE(object->isFault());
    EXPECT_EQ(object->stringValue(u"note"), QStringLiteral("behind its back"));
    for (ManagedObject* other : *all) { // large values of a page come together, each its own
        if (other != object) {
            EXPECT_EQ(other->dataValue(u"data"), QByteArray("old"));
        }
    }

    // Pending changes are never let go.
    object->setPrimitiveValue(u"data", QByteArray("mine"));
    // False means refused: turning the object back now would lose "mine". After the save the same
    // call succeeds and the value comes from the file.
    EXPECT_FALSE(context->refreshObject(object));
    EXPECT_EQ(object->dataValue(u"data"), QByteArray("mine"));
    ASSERT_FALSE(context->save());
    EXPECT_TRUE(context->refreshObject(object));
    EXPECT_EQ(object->dataValue(u"data"), QByteArray("mine"));
}

// Relationships are read when first asked for; a side read later must show the changes made
// on the other side while it was not in memory, and a join table must be written whole.
TEST(ManagedObjectContext, relationshipsReadLaterShowPendingChangesAndJoinTablesAreWrittenWhole)
{
    QString aURI, bURI, workURI, homeURI, redURI;
    {
        auto container = open();
        ASSERT_TRUE(container);
        ManagedObjectContext* context = container->viewContext();
        ManagedObject* work = folder(context, QStringLiteral("Work"));
        ManagedObject* home = folder(context, QStringLiteral("Home"));
        ManagedObject* red = context->insertNewObject(QStringLiteral("Tag"));
        ManagedObject* blue = context->insertNewObject(QStringLiteral("Tag"));
        ManagedObject* a = item(context, QStringLiteral("a"), work);
        ManagedObject* b = item(context, QStringLiteral("b"), work);
        // Two tags, so that removing one later shows whether the other survives.
        a->setToMany(u"tags", {red, blue});
        ASSERT_FALSE(context->save());
        aURI = a->objectID().uriRepresentation();
        bURI = b->objectID().uriRepresentation();
        workURI = work->objectID().uriRepresentation();
        homeURI = home->objectID().uriRepresentation();
        redURI = red->objectID().uriRepresentation();
    }
    {
        auto container = open();
        ASSERT_TRUE(container);
        ManagedObjectContext* context = container->viewContext();
        // b moves while neither folder's items are in memory.
        ManagedObject* b = context->existingObject(bURI);
        ASSERT_TRUE(b);
        ManagedObject* home = context->existingObject(homeURI);
        // Only b is told about the move. Both folders read their items afterwards and have to
        // combine the stored rows with this pending change.
        b->setToOne(u"folder", home);
        // The file has no items for Home yet; b appears purely because of the change in memory.
        EXPECT_EQ(names(home->toMany(u"items")), QStringList{"b"});
        // The file still lists a and b under Work, so b has to be taken out while reading.
        EXPECT_EQ(names(context->existingObject(workURI)->toMany(u"items")), QStringList{"a"});
        // A tag drops a from its side; a's side (which owns the join table) is not in memory.
        ManagedObject* red = context->existingObject(redURI);
        // Writing the tags of a as a whole requires reading the stored ones first. Stored are red
        // and blue, minus red leaves blue; without the reading, blue would be lost as well.
        red->removeFromMany(u"items", context->existingObject(aURI));
        ASSERT_FALSE(context->save());
    }
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* context = container->viewContext();
    ManagedObject* a = context->existingObject(aURI);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->toMany(u"tags").size(), 1); // blue stayed
    EXPECT_TRUE(context->existingObject(redURI)->toMany(u"items").isEmpty());
    EXPECT_EQ(names(context->existingObject(homeURI)->toMany(u"items")), QStringList{"b"});
    EXPECT_EQ(context->existingObject(bURI)->toOne(u"folder"), context->existingObject(homeURI));
    // Limits leave room for rows this context decides itself.
    context->deleteObject(a);
    // The row of a is still in the file. A limit of 1 applied there alone could pick just that row
    // and return nothing once it is filtered out.
    const auto first = context->fetch(FetchRequest(QStringLiteral("Item"), {}, {}, 1));
    EXPECT_EQ(names(*first), QStringList{"b"});
    // Two rows are stored and one of them is deleted here, which leaves 1, well below the limit.
    EXPECT_EQ(context->count(FetchRequest(QStringLiteral("Item"), {}, {}, 5)).valueOr(-1), 1);
}

TEST(ManagedObjectContext, aMergeIntoAFaultNamesTheChangedKeysAndTheFaultReadsTheNewValues)
{
    {
        auto container = open();
        ASSERT_TRUE(container);
        item(container->viewContext(), QStringLiteral("a"));
        ASSERT_FALSE(container->viewContext()->save());
    }
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObjectContext* view = container->viewContext();
    ManagedObject* a = view->fetch(FetchRequest(QStringLiteral("Item")))->front();
    // A precondition of the test: reading any value before the merge would fill the object, and
    // the case of the fault would not be covered.
    ASSERT_TRUE(a->isFault());
    const auto notices = mergeBackgroundChange(*container, view, [&](ManagedObjectContext* background) {
        // Looked up by its ID, because an object of the view context must not be changed from the
        // background one.
        background->existingObject(a->objectID())->setPrimitiveValue(u"name", QStringLiteral("renamed"));
    });
    ASSERT_EQ(notices.size(), 1);
    ASSERT_EQ(notices.front().updated.size(), 1);
    EXPECT_EQ(notices.front().updated.front().first, a);
    // The fault holds no old values to compare with, yet the notice must name just the key that
    // changed, not all of them.
    EXPECT_EQ(notices.front().updated.front().second, QSet<QString>{"name"});
    EXPECT_EQ(a->stringValue(u"name"), QStringLiteral("renamed"));
}

TEST(PersistentContainer, aDamagedFileIsReportedAndLeftAsItIs)
{
    const QString path = storePath();
    // QFile creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray garbage = QByteArray("not a store at all ").repeated(300);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    // Built by hand to get at the status of the failed load.
    PersistentContainer container(QStringLiteral("Test"), model());
    StoreDescription description;
    description.path = path;
    const StoreStatus failure = container.loadPersistentStore(description);
    ASSERT_TRUE(failure);
    // The message has to name the file so that the user can find it.
    EXPECT_TRUE(failure->message.contains(path));
    EXPECT_EQ(container.viewContext(), nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Loading must not repair, empty or replace the file: its contents may still be worth
    // rescuing.
    EXPECT_EQ(file.readAll(), garbage);
    // SQLite puts this file next to a database in write-ahead mode, so its presence would mean
    // that the attempt left traces.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

TEST(PersistentContainer, aModelWithoutInversesIsRefused)
{
    // The relationship names "none" as its inverse, and the model has no such relationship.
    // Without an inverse the two sides could not be kept in step, so the load has to fail before
    // the store is used.
    auto broken = std::make_shared<const ManagedObjectModel>(
        QStringLiteral("Broken"),
        QList<EntityDescription>{
            EntityDescription(QStringLiteral("A"), {},
                              {{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("none"), false}})});
    PersistentContainer container(QStringLiteral("Broken"), broken);
    StoreDescription description;
    description.path = storePath();
    EXPECT_TRUE(container.loadPersistentStore(description));
}

TEST(ObjectID, theTextFormResolvesInAnotherContextAndRejectsStrangers)
{
    auto container = open();
    ASSERT_TRUE(container);
    ManagedObject* a = item(container->viewContext(), QStringLiteral("a"));
    ASSERT_FALSE(container->viewContext()->save());
    const QString uri = a->objectID().uriRepresentation();
    // The text form must hold everything that makes up the ID, or the two would not be equal.
    EXPECT_EQ(ObjectID::fromUriRepresentation(uri), a->objectID());

    auto background = container->newBackgroundContext();
    QString found;
    // The object is used only inside the block, on its own context's terms; what leaves it is a
    // string. If the lookup fails, found stays empty and the check below reports it.
    background->performAndWait([&] {
        if (ManagedObject* object = background->existingObject(uri))
            found = object->stringValue(u"name").value_or(QString());
    });
    EXPECT_EQ(found, QStringLiteral("a"));
    // Three near misses: an ID from an unknown store, the right key under the wrong entity, and an
    // address of another kind. The second is the subtle one, as a lookup by key alone could return
    // an object of the wrong type.
    for (const QString& stranger : {QStringLiteral("x-quillet-store://nope/Item/1"),
                                    QString(uri).replace(QStringLiteral("Item"), QStringLiteral("Tag")),
                                    QStringLiteral("file:///etc/passwd")})
        EXPECT_EQ(container->viewContext()->existingObject(stranger), nullptr) << qPrintable(stranger);
}

} // namespace
