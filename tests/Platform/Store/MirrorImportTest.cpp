/*
 * Runs the importer and the exporter against real store files in a temporary directory. Records go
 * through a MirrorMerge into the store, and the fixture's view context then catches up from the
 * store's history, as a running program would. The last test goes the other way round: saves
 * become records, travel through a shared folder and end in a second store. The merge has to live
 * as long as the store it feeds, because later imports are decided against what it already holds.
 */
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/MirrorExporter.h"
#include "Platform/Store/MirrorFolder.h"
#include "Platform/Store/MirrorImporter.h"
#include "Platform/Store/PersistentContainer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Static, so all containers of the run share one model. The box of a Note and the notes of a Box
// are inverses, and both entities carry the uuid by which records find their object.
std::shared_ptr<const ManagedObjectModel> mirroredModel()
{
    static const auto shared = std::make_shared<const ManagedObjectModel>(
        QStringLiteral("Mirrored"),
        QList<EntityDescription>{
            EntityDescription(QStringLiteral("Note"),
                              {{QStringLiteral("uuid"), AttributeType::String, true},
                               {QStringLiteral("title"), AttributeType::String},
                               {QStringLiteral("rank"), AttributeType::Integer16}},
                              {{QStringLiteral("box"), QStringLiteral("Box"), QStringLiteral("notes"), false}}),
            EntityDescription(QStringLiteral("Box"),
                              {{QStringLiteral("uuid"), AttributeType::String, true},
                               {QStringLiteral("title"), AttributeType::String}},
                              {{QStringLiteral("notes"), QStringLiteral("Note"), QStringLiteral("box"), true}}),
        });
    return shared;
}

// Stamps the record as coming from the device "other" with counter 0, so within a test wallMs
// alone decides which edit is later.
MirrorRecord change(const char* entity, const char* uuid, QVariantMap values, qint64 wallMs,
                    bool deleted = false)
{
    return {QString::fromLatin1(entity), QString::fromLatin1(uuid), std::move(values), deleted,
            {wallMs, 0, QStringLiteral("other")}};
}

class MirrorImport : public ::testing::Test {
protected:
    std::unique_ptr<PersistentContainer> openStore(const QString& name)
    {
        auto store = std::make_unique<PersistentContainer>(QStringLiteral("Mirrored"), mirroredModel());
        StoreDescription description;
        description.path = dir.filePath(name);
        // A status is true when it holds an error, so EXPECT_FALSE means that the store loaded.
        EXPECT_FALSE(store->loadPersistentStore(description));
        return store;
    }

    void SetUp() override
    {
        container = openStore(QStringLiteral("library.sqlite"));
        view = container->viewContext();
        ASSERT_TRUE(view);
        // Must be set before the first save: notesInView leaves out transactions by this author,
        // since the view already has its own changes.
        view->setTransactionAuthor(QStringLiteral("main_app"));
        QObject::connect(container.get(), &PersistentContainer::remoteChange, [this] { ++remoteChanges; });
    }

    // What the view shows once it has merged the history it did not write, as the program does.
    QMap<QString, QString> notesInView()
    {
        // Asks only for transactions after the last merged one. Moving merged forward in the loop
        // keeps a second call from merging the same history again.
        auto history = view->fetchHistory({QDateTime(), Predicate::format(u"author != 'main_app'"), merged});
        EXPECT_TRUE(history.ok());
        for (const HistoryTransaction& transaction : *history) {
            EXPECT_FALSE(view->mergeChanges(transaction));
            merged = transaction.number;
        }
        return notesOf(view);
    }

    // Renders each note as title|rank|box title under its uuid, with missing values left empty:
    // "first|5|Work" is a full note, "third||" one without rank or box.
    static QMap<QString, QString> notesOf(ManagedObjectContext* context)
    {
        QMap<QString, QString> notes;
        const auto fetched = context->fetch(FetchRequest(QStringLiteral("Note")));
        EXPECT_TRUE(fetched.ok());
        for (ManagedObject* note : fetched.valueOr({})) {
            ManagedObject* box = note->toOne(u"box");
            notes.insert(note->primitiveValue(u"uuid").toString(),
                         note->primitiveValue(u"title").toString() + u'|'
                             + note->primitiveValue(u"rank").toString() + u'|'
                             + (box ? box->primitiveValue(u"title").toString() : QString()));
        }
        return notes;
    }

    // Pass the number of changes already seen; it returns true once one more has arrived and false
    // after ten seconds. Events are processed here because no event loop runs during a test.
    bool waitForRemoteChange(int seen)
    {
        QDeadlineTimer deadline(10000);
        while (remoteChanges <= seen && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return remoteChanges > seen;
    }

    // Declared before the container so that it is destroyed after it: the store is closed before
    // its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<PersistentContainer> container;
    // Belongs to the container and is valid only as long as that lives.
    ManagedObjectContext* view = nullptr;
    MirrorMerge merge;
    qint64 merged = 0;
    int remoteChanges = 0;
};

TEST_F(MirrorImport, otherDevicesChangesArriveAsOneOutsideSaveAndReapplyingChangesNothing)
{
    MirrorImporter importer(*container, QStringLiteral("mirror"));
    // Two edits of n1 must combine, n2 comes and goes within the batch, and two records cannot be
    // placed at all. The colour of n3 is not in the model; it is left out without counting as a
    // problem, and the title still arrives.
    const QList<MirrorRecord> records = {
        change("Box", "b1", {{"title", "Work"}}, 1),
        change("Note", "n1", {{"title", "first"}, {"rank", 1}, {"box", "b1"}}, 2),
        change("Note", "n2", {{"title", "second"}}, 3),
        change("Note", "n1", {{"rank", 5}}, 4),
        change("Note", "n2", {}, 5, true),
        change("Note", "", {{"title", "damaged"}}, 6),
        change("Unknown", "u1", {{"title", "from a newer model"}}, 7),
        change("Note", "n3", {{"title", "third"}, {"colour", "red"}}, 8),
    };
    const MirrorImportResult result = importer.apply(merge, records);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.problems.size(), 2); // the damaged record and the unknown entity
    ASSERT_TRUE(waitForRemoteChange(0));
    // n1 keeps its title from clock 2 and takes its rank from clock 4, and the box shows as the
    // title of b1.
    const QMap<QString, QString> expected = {{"n1", "first|5|Work"}, {"n3", "third||"}};
    EXPECT_EQ(notesInView(), expected);

    auto history = view->fetchHistory({});
    ASSERT_TRUE(history.ok());
    // Eight records make a single transaction, so other contexts never see half of the batch.
    ASSERT_EQ(history->size(), 1);
    EXPECT_EQ(history->front().author, QStringLiteral("mirror"));

    // The same clocks again win nothing, so no object changes and no second transaction is
    // written.
    const MirrorImportResult again = importer.apply(merge, records.mid(0, 5));
    EXPECT_EQ(again.changed, 0);
    EXPECT_EQ(view->fetchHistory({})->size(), 1);

    // A later edit moves n1 out of its box; an older one loses against the delete of n3.
    importer.apply(merge, {change("Note", "n1", {{"box", ""}, {"title", "moved"}}, 9),
                           change("Note", "n3", {}, 11, true),
                           change("Note", "n3", {{"title", "too late"}}, 10)});
    // The rank 5 from clock 4 remains, since the edit at 9 names only box and title; the empty box
    // value clears the link.
    EXPECT_EQ(notesInView(), (QMap<QString, QString>{{"n1", "moved|5|"}}));
}

TEST_F(MirrorImport, aFolderThatArrivesAfterItsNotesStillHoldsThem)
{
    MirrorImporter importer(*container, QStringLiteral("mirror"));
    importer.apply(merge, {change("Note", "n1", {{"title", "first"}, {"box", "b1"}}, 2),
                           change("Note", "n2", {{"title", "second"}, {"box", "b2"}}, 3),
                           change("Box", "b1", {{"title", "Work"}}, 1)});
    // b1 came after n1 in the same batch and is linked all the same. b2 is still unknown, so n2
    // arrives without a box, and that is not an error.
    EXPECT_EQ(notesInView(), (QMap<QString, QString>{{"n1", "first||Work"}, {"n2", "second||"}}));
    // This batch does not mention n2, so its link has to come from what the earlier import left
    // behind.
    importer.apply(merge, {change("Box", "b2", {{"title", "Home"}}, 1)});
    EXPECT_EQ(notesInView(), (QMap<QString, QString>{{"n1", "first||Work"}, {"n2", "second||Home"}}));
}

TEST_F(MirrorImport, anObjectTheStoreLostIsBroughtBackWhole)
{
    MirrorImporter importer(*container, QStringLiteral("mirror"));
    importer.apply(merge, {change("Note", "n1", {{"title", "kept"}, {"rank", 2}}, 1)});
    // value(0) gives null for an empty list, which the assertion below catches.
    ManagedObject* note = view->fetch(FetchRequest(QStringLiteral("Note"))).value().value(0);
    ASSERT_NE(note, nullptr);
    view->deleteObject(note); // removed here without a record, as a failed local save might leave it
    ASSERT_FALSE(view->save());

    // The record holds only the rank. The title "kept" has to come from the merge, which still
    // knows it from clock 1.
    importer.apply(merge, {change("Note", "n1", {{"rank", 3}}, 2)});
    EXPECT_EQ(notesInView(), (QMap<QString, QString>{{"n1", "kept|3|"}}));
}

// Leaves the object unsaved, so a test can put several changes into one save.
ManagedObject* newObject(ManagedObjectContext* context, const char* entity, const char* uuid,
                         const char* title)
{
    ManagedObject* object = context->insertNewObject(QString::fromLatin1(entity));
    object->setPrimitiveValue(u"uuid", QString::fromLatin1(uuid));
    object->setPrimitiveValue(u"title", QString::fromLatin1(title));
    return object;
}

TEST_F(MirrorImport, aDevicesOwnSavesTravelThroughTheFolderIntoAnotherStore)
{
    MirrorExporter exporter;
    ManagedObject* stale = newObject(view, "Note", "n0", "saved before the mirror started");
    ASSERT_FALSE(view->save());
    // Has to run while n0 still exists: the exporter learns of it here and can later name it in a
    // tombstone.
    ASSERT_FALSE(exporter.index(*view, container->model()));
    // Marks the end of the history so far, so the save of n0 itself is not exported below.
    const qint64 before = view->fetchHistory({})->last().number;

    ManagedObject* box = newObject(view, "Box", "b1", "Work");
    ManagedObject* note = newObject(view, "Note", "n1", "first");
    note->setToOne(u"box", box);
    ManagedObject* gone = newObject(view, "Note", "n2", "short-lived");
    // The first of three saves: it inserts b1, n1 and n2. The second edits n1, deletes n2 and n0
    // and adds n3; the third adds only the note without a uuid.
    ASSERT_FALSE(view->save());
    note->setPrimitiveValue(u"rank", 4);
    note->setPrimitiveValue(u"title", QStringLiteral("edited"));
    view->deleteObject(gone);
    view->deleteObject(stale);
    newObject(view, "Note", "n3", "later")->setToOne(u"box", box); // the box changes only its notes
    ASSERT_FALSE(view->save());
    ManagedObject* unnamed = view->insertNewObject(QStringLiteral("Note")); // no uuid: stays here
    unnamed->setPrimitiveValue(u"title", QStringLiteral("local only"));
    ASSERT_FALSE(view->save());

    MirrorClock clock(QStringLiteral("desk"));
    MirrorFolder desk(dir.filePath(QStringLiteral("shared")), QStringLiteral("desk"));
    const auto history = view->fetchHistory({QDateTime(), {}, before});
    const QList<MirrorRecord> records = exporter.records(*view, *history, clock);
    QStringList sent;
    for (const MirrorRecord& record : records)
        sent << record.uuid + (record.deleted ? "-" : "");
    // The short-lived note never travels; the one from before the index leaves a tombstone.
    sent.sort();
    // n1 appears twice because it was inserted and edited in separate saves. b1 appears once, as
    // gaining n3 changes only its to-many side, and the link travels with the note.
    EXPECT_EQ(sent, (QStringList{"b1", "n0-", "n1", "n1", "n3"}));
    ASSERT_TRUE(desk.appendJournal(records));

    auto laptopStore = openStore(QStringLiteral("laptop.sqlite"));
    // The same folder under another device id, so the journal written by desk is read as that of a
    // foreign device.
    const MirrorFolder laptop(desk.path(), QStringLiteral("laptop"));
    const MirrorReadResult read = readMirror(laptop, {});
    EXPECT_TRUE(read.problems.isEmpty());
    // Starts empty, so the tombstone of n0 meets an object this store never had, and must pass
    // without a problem.
    MirrorMerge laptopMerge;
    const MirrorImportResult imported =
        MirrorImporter(*laptopStore, QStringLiteral("mirror")).apply(laptopMerge, read.records);
    EXPECT_TRUE(imported.problems.isEmpty());
    // This view has fetched nothing before, so it reads the imported state directly, with no
    // history to merge first.
    EXPECT_EQ(notesOf(laptopStore->viewContext()), (QMap<QString, QString>{{"n1", "edited|4|Work"}, {"n3", "later||Work"}}));
}

} // namespace
