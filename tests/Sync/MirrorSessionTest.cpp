/*
 * Drives two libraries that mirror each other through files in one shared folder, and checks what
 * each store holds afterwards. A save in one library waits for the export delay and then becomes a
 * journal in that device's own folder; the other session finds it at its next rescan and writes it
 * into its store. The tests move a fake clock past both times and then settle, which runs the due
 * steps and waits for background work. Results are mostly read from the stores through fresh
 * contexts, so stale objects in a view context cannot hide a failure. Sessions and observers
 * depend on the libraries and must be released before them.
 */
#include "tests/Library/LibraryFixture.h"

#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/PersistentContainer.h"
#include "Platform/Defaults.h"
#include "Quillet/Library/PersistentHistoryObserver.h"
#include "Quillet/Sync/MirrorSession.h"
#include "Quillet/Sync/MirrorSessionState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Quillet;

namespace {

// Two libraries, each with its own store and state, mirrored through one folder.
class MirrorSessionTest : public QuilletTest::LibraryFixture {
protected:
    // One side of the mirror. The library pointer stays empty for the first device, which uses the
    // fixture's controller, so the tests reach a library through library() and not through this
    // member.
    struct Device {
        QString name;
        std::unique_ptr<PersistenceController> library;
        std::unique_ptr<MirrorSession> session;
        QString stateFolder;
        // As the program has it: what arrives is merged into the windows, duplicates go.
        std::unique_ptr<Platform::Defaults> defaults;
        std::unique_ptr<PersistentHistoryObserver> observer;
    };

    void SetUp() override
    {
        LibraryFixture::SetUp();
        ASSERT_TRUE(root.isValid());
        shared = root.filePath(QStringLiteral("shared"));
        QDir().mkpath(shared);
        // The first device is the fixture's own library, the second one lives beside it.
        a.name = QStringLiteral("a");
        a.stateFolder = Platform::Paths::dataFolder() + QStringLiteral("/Sync");
        b.name = QStringLiteral("b");
        b.stateFolder = root.filePath(QStringLiteral("b/Sync"));
        // The folder must exist before the controller opens its store in it.
        QDir().mkpath(root.filePath(QStringLiteral("b")));
        b.library = std::make_unique<PersistenceController>(
            PersistenceController::Locations{root.filePath(QStringLiteral("b/private.sqlite")), QString()}, &reporter);
        ASSERT_TRUE(b.library->managedObjectContext());
        // Both contexts get the same name and author, as two installations of one program would
        // have.
        for (PersistenceController* library : {controller.get(), b.library.get()}) {
            library->managedObjectContext()->setName(QStringLiteral("view_context"));
            library->managedObjectContext()->setTransactionAuthor(QStringLiteral("main_app"));
        }
    }
    // Sessions and observers were built on the libraries' containers, so they go first, then the
    // second library, and last the fixture with the first one.
    void TearDown() override
    {
        a.session.reset();
        b.session.reset();
        a.observer.reset();
        b.observer.reset();
        b.library.reset();
        LibraryFixture::TearDown();
    }

    // Tells the devices apart by address, so it has to be given a or b itself and not a copy.
    PersistenceController& library(Device& device) { return &device == &a ? *controller : *device.library; }
    // Uses the device's same state folder at every start, so starting after a reset acts as a
    // restart of the program. The new session is built before an old one in the pointer would be
    // destroyed; the tests therefore reset first.
    void start(Device& device, const QString& folder, MirrorSession::Options options = {})
    {
        options.stateFolder = device.stateFolder;
        device.session = std::make_unique<MirrorSession>(*library(device).persistentContainer(), options);
        device.session->setFolder(folder);
        settle();
    }
    // Needed just where merging or the removal of duplicates matters; without this call a device
    // has a session but no observer. The defaults go into a file per device, so the two do not
    // share what they remember.
    void observe(Device& device)
    {
        device.defaults = std::make_unique<Platform::Defaults>(root.filePath(device.name + QStringLiteral(".conf")));
        device.observer = std::make_unique<PersistentHistoryObserver>(AppTarget::app, *device.defaults, library(device));
    }
    // Runs every step that is due and waits for the runs it starts, until nothing works.
    void settle()
    {
        // One pass is not enough, since a finished run can make a new step due and an observer can
        // save again. The limit turns an endless exchange into a failure instead of a hang.
        for (int i = 0; i < 100; ++i) {
            for (Device* device : {&a, &b}) {
                if (device->session)
                    device->session->waitUntilIdle();
                if (device->observer) {
                    // What the session wrote to the store has to be noticed before the observer
                    // can process it, hence the order of these calls.
                    library(*device).persistentContainer()->checkForRemoteChanges();
                    device->observer->processStoreRemoteChanges();
                    device->observer->waitUntilIdle();
                }
            }
            // Runs what is due at the present time without moving the clock. A step may start a
            // run, so the working state is read after it.
            clock->runDueSteps();
            const bool working = (a.session && a.session->status().working) || (b.session && b.session->status().working);
            if (!working)
                return;
        }
        FAIL() << "the sessions never came to rest";
    }
    // Saves go out after the export delay, the other side reads at its next rescan.
    void exchange()
    {
        // 1.1 seconds passes the export delay and 5.1 the rescan, so a call moves the clock by
        // 12.4 seconds in all. The second round carries what the first one caused, such as a save
        // made while merging.
        for (int round = 0; round < 2; ++round) {
            clock->advance(1.1);
            settle();
            clock->advance(5.1);
            settle();
        }
    }
    // Makes and saves a snippet in the view context. The title is marked as custom because the
    // tests find snippets by it and it must not be replaced by a generated one.
    JtSnippet* add(Device& device, const QString& title)
    {
        auto* s = library(device).managedObjectContext()->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        s->setTitle(title);
        s->setTitleIsCustom(true);
        // ASSERT cannot stand in a function that returns a value, so a failed save is noted and
        // the snippet is returned all the same.
        EXPECT_TRUE(library(device).save());
        return s;
    }
    // Looks in the view context and returns the first match, or null when there is none or the
    // fetch fails. Changes to the result still need a save of that device's library.
    JtSnippet* find(Device& device, const QString& title)
    {
        const auto found = library(device).managedObjectContext()->fetch(Platform::FetchRequest(
            QStringLiteral("Snippet"), Platform::Predicate::format(u"title == %@", {title})));
        return found && !found->isEmpty() ? qobject_cast<JtSnippet*>(found->first()) : nullptr;
    }
    // What the store holds now, read past the view context's objects.
    QStringList titles(Device& device)
    {
        auto background = library(device).persistentContainer()->newBackgroundContext();
        QStringList out;
        background->performAndWait([&] {
            const auto rows = background->fetchValues(Platform::FetchRequest(QStringLiteral("Snippet")),
                                                      {QStringLiteral("title")});
            for (const Platform::FetchedValues& row : rows.valueOr({}))
                out.append(row.values.value(0).toString());
        });
        out.sort();
        return out;
    }
    // Read from the state file on disk, so it is empty until a session has written its state, and
    // it shows what a restart would find.
    QString deviceId(Device& device)
    {
        QFile file(device.stateFolder + u'/' + MirrorSessionState::stateFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(u"deviceId").toString();
    }
    // A device's folder below the shared one is named after its id. Hidden files are listed too,
    // so a leftover temporary file would show up in a comparison.
    QStringList filesOf(Device& device)
    {
        return QDir(shared + u'/' + deviceId(device)).entryList(QDir::Files | QDir::Hidden);
    }

    // Declared before the devices and so destroyed after them: their stores and sessions are gone
    // when the folder is removed.
    QTemporaryDir root;
    QString shared;
    Device a, b;
};

TEST_F(MirrorSessionTest, savesTravelBothWaysAndTheWholeLibraryGoesOutWhenTheFolderIsChosen)
{
    // Both snippets are saved before any session exists, so they can arrive only if choosing a
    // folder sends what is already there.
    add(a, QStringLiteral("Alpha"));
    add(b, QStringLiteral("Beta"));
    start(a, shared);
    start(b, shared);
    exchange();
    EXPECT_EQ(titles(a), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(titles(b), (QStringList{"Alpha", "Beta"}));

    // Saves made within a second go out together, as one journal file, after that second.
    const QStringList before = filesOf(a);
    find(a, QStringLiteral("Alpha"))->setTitle(QStringLiteral("Alpha 2"));
    ASSERT_TRUE(controller->save());
    clock->advance(0.5);
    settle();
    add(a, QStringLiteral("Also A"));
    // Now 0.9 seconds after the first save and 0.4 after the second: still nothing. At 1.1 seconds
    // both go out, although the second save is just 0.6 seconds old, so the delay runs from the
    // first save and is not started again.
    clock->advance(0.4);
    settle();
    EXPECT_EQ(filesOf(a), before);
    clock->advance(0.2);
    settle();
    EXPECT_EQ(filesOf(a).size(), before.size() + 1);
    controller->managedObjectContext()->deleteObject(find(a, QStringLiteral("Also A")));
    ASSERT_TRUE(controller->save());
    JtSnippet* beta = find(b, QStringLiteral("Beta"));
    ASSERT_TRUE(beta);
    b.library->managedObjectContext()->deleteObject(beta);
    ASSERT_TRUE(b.library->save());
    add(b, QStringLiteral("Gamma"));
    exchange();
    EXPECT_EQ(titles(a), (QStringList{"Alpha 2", "Gamma"}));
    EXPECT_EQ(titles(b), (QStringList{"Alpha 2", "Gamma"}));
    // The list names the other devices, not the one asked.
    EXPECT_EQ(a.session->status().devices, QStringList{deviceId(b)});
    EXPECT_TRUE(a.session->status().lastSync.isValid());
    EXPECT_EQ(a.session->status().errors, QStringList());
    EXPECT_EQ(b.session->status().errors, QStringList());
}

TEST_F(MirrorSessionTest, aFolderAndSnippetOfAnOlderLibraryWithoutUuidsTravelToo)
{
    auto older = controller->persistentContainer()->newBackgroundContext();
    older->performAndWait([&] {
        // Primitive values are set on plain objects, and no uuid is among them, which makes the
        // records look like those of an older library.
        Platform::ManagedObject* folder = older->insertNewObject(QStringLiteral("Category"));
        folder->setPrimitiveValue(u"title", QStringLiteral("Old folder"));
        folder->setPrimitiveValue(u"type", qint64(rawValue(CategoryType::Folder)));
        Platform::ManagedObject* snippet = older->insertNewObject(QStringLiteral("Snippet"));
        snippet->setPrimitiveValue(u"title", QStringLiteral("Old snippet"));
        snippet->setToOne(u"category", folder);
        // This save returns an error, if any, unlike the controller's save, which returns true for
        // success.
        ASSERT_FALSE(older->save());
    });
    start(a, shared);
    start(b, shared);
    exchange();
    ASSERT_EQ(titles(b), QStringList{"Old snippet"});
    JtSnippet* arrived = find(b, QStringLiteral("Old snippet"));
    ASSERT_TRUE(arrived && arrived->category());
    EXPECT_EQ(arrived->category()->title(), QStringLiteral("Old folder"));
}

// Hundreds of records at once (a joining device, a big edit) are matched to stored objects by a
// look-up of every uuid, not one fetch each.
TEST_F(MirrorSessionTest, largeBatchesFindTheirObjectsAndFolders)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    QList<JtSnippet*> many;
    for (int i = 0; i < 300; ++i) {
        auto* s = controller->managedObjectContext()->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        // Padded to three digits, S000 to S299, so that a title such as S123 is unique and sorting
        // keeps the order of the numbers.
        s->setTitle(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')));
        s->setTitleIsCustom(true);
        s->setCategory(work);
        many.append(s);
    }
    ASSERT_TRUE(controller->save());
    start(a, shared);
    start(b, shared);
    exchange();
    ASSERT_EQ(titles(b).size(), 300);
    JtSnippet* arrived = find(b, QStringLiteral("S123"));
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(arrived->category());
    EXPECT_EQ(arrived->category()->title(), QStringLiteral("Work"));

    for (JtSnippet* s : many)
        s->setTitle(s->title() + QStringLiteral(" edited"));
    ASSERT_TRUE(controller->save());
    exchange();
    const QStringList edited = titles(b);
    ASSERT_EQ(edited.size(), 300);
    EXPECT_EQ(edited.filter(QStringLiteral(" edited")).size(), 300);

    // Leaves out the last index, so one snippet, S299, has to survive a batch of 299 deletions.
    for (int i = 0; i < 299; ++i)
        controller->managedObjectContext()->deleteObject(many[i]);
    ASSERT_TRUE(controller->save());
    exchange();
    EXPECT_EQ(titles(b), QStringList{"S299 edited"});
}

TEST_F(MirrorSessionTest, fixedEntriesMadeOnBothDevicesEndUpOnceAndTheSame)
{
    // The observers are what removes duplicates, so without them each library would keep two Trash
    // entries.
    observe(a);
    observe(b);
    JtSnippet* thrown = add(a, QStringLiteral("Thrown away"));
    thrown->setCategory(controller->fetchOrCreateCategory(CategoryType::Trash));
    ASSERT_TRUE(controller->save());
    clock->advance(1.0); // the newer Trash is the one both keep
    b.library->fetchOrCreateCategory(CategoryType::Trash);
    ASSERT_TRUE(b.library->save());
    start(a, shared);
    start(b, shared);
    exchange();
    // The first exchange brings the two entries together; the second lets the removal of the
    // duplicate travel as well.
    exchange();
    // Collects the uuids of the Trash entries from the store, so both the number and the identity
    // can be compared.
    auto trashes = [this](Device& device) {
        auto background = library(device).persistentContainer()->newBackgroundContext();
        QStringList uuids;
        background->performAndWait([&] {
            const auto rows = background->fetchValues(
                Platform::FetchRequest(QStringLiteral("Category"),
                                       Platform::Predicate::format(u"type == %d", {rawValue(CategoryType::Trash)})),
                {QStringLiteral("uuid")});
            for (const Platform::FetchedValues& row : rows.valueOr({}))
                uuids.append(row.values.value(0).toString());
        });
        return uuids;
    };
    EXPECT_EQ(trashes(a).size(), 1);
    EXPECT_EQ(trashes(a), trashes(b));
    EXPECT_EQ(titles(b), QStringList{"Thrown away"});
    JtSnippet* arrived = find(b, QStringLiteral("Thrown away"));
    ASSERT_TRUE(arrived && arrived->category());
    // The snippet was put into the older Trash, so its link has to move to the one that was kept.
    EXPECT_EQ(arrived->category()->uuid().value_or(QString()), trashes(b).value(0));
}

TEST_F(MirrorSessionTest, aRestartKeepsTheDeviceAndNeitherSendsNorReadsAgain)
{
    add(a, QStringLiteral("Alpha"));
    start(a, shared);
    start(b, shared);
    exchange();
    ASSERT_EQ(titles(b), QStringList{"Alpha"});
    const QString id = deviceId(a);
    // Any repeated sending would add or replace a file, so equal lists before and after the
    // restart show that nothing went out again.
    const QStringList files = filesOf(a);
    const QStringList filesOfB = filesOf(b);

    a.session.reset();
    b.session.reset();
    start(a, shared);
    start(b, shared);
    exchange();
    EXPECT_EQ(deviceId(a), id);
    EXPECT_EQ(filesOf(a), files);
    EXPECT_EQ(filesOf(b), filesOfB);
    // Saves made while the sessions were away still go out once they are back, a deletion too
    // (the history names the deleted object by its row alone).
    a.session.reset();
    add(a, QStringLiteral("Made while away"));
    controller->managedObjectContext()->deleteObject(find(a, QStringLiteral("Alpha")));
    ASSERT_TRUE(controller->save());
    start(a, shared);
    exchange();
    EXPECT_EQ(titles(b), QStringList{"Made while away"});
    // Both state files must be readable and writable by their owner alone; the mask leaves the
    // permission bits and drops the file type.
    for (const QString& name : {MirrorSessionState::stateFileName(), MirrorSessionState::clocksFileName()}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(a.stateFolder + u'/' + name).constData(), &info), 0) << name.toStdString();
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
    }
}

TEST_F(MirrorSessionTest, manyJournalsAreFoldedIntoASnapshotThatAJoiningDeviceStartsFrom)
{
    MirrorSession::Options options;
    options.compactionFiles = 3;
    start(a, shared, options);
    // An exchange after each save keeps the saves apart, so they become separate journals and pass
    // the limit of three.
    for (int i = 1; i <= 5; ++i) {
        add(a, QStringLiteral("Snippet %1").arg(i));
        exchange();
    }
    // Snippet 1 was sent long before it is deleted. The device that joins later must not get it
    // back from the folded files.
    JtSnippet* first = find(a, QStringLiteral("Snippet 1"));
    ASSERT_TRUE(first);
    controller->managedObjectContext()->deleteObject(first);
    ASSERT_TRUE(controller->save());
    exchange();
    const QStringList files = filesOf(a);
    EXPECT_EQ(files.filter(QStringLiteral("snapshot-")).size(), 1) << files.join(u' ').toStdString();
    EXPECT_LT(files.filter(QStringLiteral("journal-")).size(), 3) << files.join(u' ').toStdString();
    start(b, shared);
    exchange();
    EXPECT_EQ(titles(b), (QStringList{"Snippet 2", "Snippet 3", "Snippet 4", "Snippet 5"}));
}

TEST_F(MirrorSessionTest, theSyncEnginesOwnFilesAreSkippedSilently)
{
    // Both sessions are started before the files are planted, because the second device's folder
    // name is known only from its state.
    start(a, shared);
    add(b, QStringLiteral("Beta"));
    start(b, shared);
    const QString device = shared + u'/' + deviceId(b);
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    };
    QDir().mkpath(shared + QStringLiteral("/.stfolder"));
    write(shared + QStringLiteral("/.stignore"), "// nothing\n");
    write(device + QStringLiteral("/.syncthing.journal-000000000009.jsonl.tmp"), "{\"half");
    // The name looks like a journal's, but the content is not one: reading it would put an error
    // into the status that is checked below.
    write(device + QStringLiteral("/journal-000000000002.sync-conflict-20260101-101010-ABCDEFG.jsonl"), "garbage\n");
    QDir().mkpath(shared + u'/' + deviceId(b) + QStringLiteral(".sync-conflict-20260101-101010-ABCDEFG"));
    exchange();
    EXPECT_EQ(titles(a), QStringList{"Beta"});
    EXPECT_EQ(a.session->status().errors, QStringList());
    // The conflict copy of the device folder must not be counted as a further device.
    EXPECT_EQ(a.session->status().devices, QStringList{deviceId(b)});
}

TEST_F(MirrorSessionTest, aDamagedStateIsReportedAndMadeAgainWithoutLosingAnything)
{
    add(a, QStringLiteral("Alpha"));
    start(a, shared);
    start(b, shared);
    exchange();
    const QString id = deviceId(a);
    a.session.reset();
    struct Case {
        const char* file;
        QByteArray bytes;
        bool keepsDevice;
    };
    // The order matters: damage to clocks.bin keeps the device id, damage to state.json makes a
    // new one. With state.json first, the later case would compare a changed id with the old one.
    for (const Case& damage : {Case{"clocks.bin", "not the clocks", true}, Case{"state.json", "{\"deviceId\": 5", false}}) {
        QFile file(a.stateFolder + u'/' + QString::fromLatin1(damage.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damage.bytes);
        file.close();
        start(a, shared);
        exchange();
        ASSERT_FALSE(a.session->status().errors.isEmpty()) << damage.file;
        EXPECT_TRUE(a.session->status().errors.first().contains(QStringLiteral("damaged"))) << damage.file;
        EXPECT_EQ(deviceId(a) == id, damage.keepsDevice) << damage.file;
        add(a, QStringLiteral("After ") + QString::fromLatin1(damage.file));
        exchange();
        // The session has to be gone before the next file is damaged, since the state is read when
        // a session starts.
        a.session.reset();
    }
    EXPECT_EQ(titles(a), (QStringList{"After clocks.bin", "After state.json", "Alpha"}));
    EXPECT_EQ(titles(b), (QStringList{"After clocks.bin", "After state.json", "Alpha"}));
}

TEST_F(MirrorSessionTest, turningTheFolderOffStopsBothDirections)
{
    start(a, shared);
    start(b, shared);
    exchange();
    a.session->setFolder(QString());
    settle();
    // Listed after the folder is turned off and the session is at rest, so a file that appears
    // later would have been written while it was off.
    const QStringList files = filesOf(a);
    add(a, QStringLiteral("Kept here"));
    add(b, QStringLiteral("Kept there"));
    exchange();
    EXPECT_EQ(filesOf(a), files);
    EXPECT_EQ(titles(a), QStringList{"Kept here"});
    EXPECT_EQ(titles(b), QStringList{"Kept there"});

    // Choosing the same folder again brings over what both sides saved in between, in both
    // directions.
    a.session->setFolder(shared);
    exchange();
    EXPECT_EQ(titles(a), (QStringList{"Kept here", "Kept there"}));
    EXPECT_EQ(titles(b), (QStringList{"Kept here", "Kept there"}));
}

TEST_F(MirrorSessionTest, theDataFolderAndFoldersAroundItAreRefused)
{
    const QString data = Platform::Paths::dataFolder();
    QDir().mkpath(data + QStringLiteral("/inside"));
    EXPECT_TRUE(MirrorSession::refusal(data, data));
    EXPECT_TRUE(MirrorSession::refusal(data + QStringLiteral("/inside"), data));
    // absolutePath of a folder's path is the folder around it, so this tries the parent of the
    // data folder.
    EXPECT_TRUE(MirrorSession::refusal(QFileInfo(data).absolutePath(), data));
    EXPECT_TRUE(MirrorSession::refusal(root.filePath(QStringLiteral("missing")), data));
    EXPECT_FALSE(MirrorSession::refusal(shared, data));

    // A refused folder is not kept: the session's folder stays empty and one error says why. A
    // folder that is merely missing is treated otherwise and stays chosen, as a later test shows.
    start(a, data);
    EXPECT_EQ(a.session->folder(), QString());
    EXPECT_EQ(a.session->status().errors.size(), 1);
    // Nothing ran: no device folder and no state were made.
    EXPECT_FALSE(QFile::exists(a.stateFolder + u'/' + MirrorSessionState::stateFileName()));
}

} // namespace

// A snippet deleted on one device while the other, not knowing yet, edits it: the edit is the
// later, so the snippet stays, and the device that deleted it gets it back whole, not only the
// edited values.
TEST_F(MirrorSessionTest, aSnippetEditedAfterItsDeletionElsewhereComesBackWholeThere)
{
    JtSnippet* note = add(a, QStringLiteral("Note"));
    note->setAbbreviation(QStringLiteral("xno"));
    ASSERT_TRUE(controller->save());
    start(a, shared);
    start(b, shared);
    exchange();
    ASSERT_EQ(titles(b), QStringList{"Note"});

    // b is away while a deletes the snippet; b edits it before it hears of that.
    b.session.reset();
    controller->managedObjectContext()->deleteObject(find(a, QStringLiteral("Note")));
    ASSERT_TRUE(controller->save());
    // Sends the deletion out and moves the clock by 12.4 seconds, which makes the edit below the
    // later of the two.
    exchange();
    find(b, QStringLiteral("Note"))->setAbbreviation(QStringLiteral("xnote"));
    ASSERT_TRUE(b.library->save());
    start(b, shared);
    exchange();
    exchange();
    for (Device* device : {&a, &b}) {
        auto background = library(*device).persistentContainer()->newBackgroundContext();
        QStringList rows;
        background->performAndWait([&] {
            const auto found = background->fetchValues(Platform::FetchRequest(QStringLiteral("Snippet")),
                                                       {QStringLiteral("title"), QStringLiteral("abbreviation")});
            // The edit touched the abbreviation alone, so a title in the row of the deleting
            // device shows that the whole record came back.
            for (const Platform::FetchedValues& row : found.valueOr({}))
                rows.append(row.values.value(0).toString() + u'|' + row.values.value(1).toString());
        });
        EXPECT_EQ(rows, QStringList{"Note|xnote"}) << device->name.toStdString();
    }
}

// An edit saved here but not sent out yet is the latest: an older edit from elsewhere that is
// read in that moment must not overwrite it, here or on the other device.
TEST_F(MirrorSessionTest, anEditWaitingToGoOutIsNotOverwrittenByAnOlderOneReadMeanwhile)
{
    add(a, QStringLiteral("Note"));
    MirrorSession::Options slowExport;
    slowExport.exportDelay = 8.0; // the rescan comes before the save goes out
    start(a, shared, slowExport);
    start(b, shared);
    exchange();
    ASSERT_EQ(titles(b), QStringList{"Note"});

    find(b, QStringLiteral("Note"))->setTitle(QStringLiteral("From b"));
    ASSERT_TRUE(b.library->save());
    // The edit from b goes out here. The one from a is saved after it and is due only 8 seconds
    // later, so the rescan 5.1 seconds on finds b's edit while a's is still waiting.
    clock->advance(1.1);
    settle();
    find(a, QStringLiteral("Note"))->setTitle(QStringLiteral("From a"));
    ASSERT_TRUE(controller->save());
    clock->advance(5.1);
    settle();
    EXPECT_EQ(titles(a), QStringList{"From a"});
    // Each call moves the clock by 12.4 seconds, more than the slow delay of 8, so the waiting
    // edit goes out and b has time to read it.
    exchange();
    exchange();
    EXPECT_EQ(titles(a), QStringList{"From a"});
    EXPECT_EQ(titles(b), QStringList{"From a"});
}

// The same for a deletion: an older edit read before it goes out must not bring the snippet back
// here with the edited values alone.
TEST_F(MirrorSessionTest, aDeletionWaitingToGoOutIsNotUndoneByAnOlderEditReadMeanwhile)
{
    add(a, QStringLiteral("Note"));
    MirrorSession::Options slowExport;
    slowExport.exportDelay = 8.0;
    start(a, shared, slowExport);
    start(b, shared);
    exchange();
    ASSERT_EQ(titles(b), QStringList{"Note"});

    find(b, QStringLiteral("Note"))->setAbbreviation(QStringLiteral("xno"));
    ASSERT_TRUE(b.library->save());
    clock->advance(1.1);
    settle();
    // Deleted after b's edit went out, and still unsent when the rescan reads that edit 5.1
    // seconds later.
    controller->managedObjectContext()->deleteObject(find(a, QStringLiteral("Note")));
    ASSERT_TRUE(controller->save());
    clock->advance(5.1);
    settle();
    exchange();
    exchange();
    EXPECT_EQ(titles(a), QStringList());
    EXPECT_EQ(titles(b), QStringList());
}

// The text travels with the snippet: in the whole library that goes out first, in a later save,
// and as a value large enough to go into a file of its own.
TEST_F(MirrorSessionTest, theTextTravelsWithTheSnippet)
{
    JtSnippet* first = add(a, QStringLiteral("First"));
    first->setPlainText(QStringLiteral("first text"));
    first->setText(QByteArray("first archive"));
    ASSERT_TRUE(controller->save());
    start(a, shared);
    start(b, shared);
    exchange();
    // Added once both sessions run, so it takes the path of a later save and not that of the first
    // full sending.
    JtSnippet* later = add(a, QStringLiteral("Later"));
    later->setPlainText(QString(40000, u'x'));
    later->setText(QByteArray(40000, 'y'));
    ASSERT_TRUE(controller->save());
    exchange();
    auto background = b.library->persistentContainer()->newBackgroundContext();
    QStringList rows;
    background->performAndWait([&] {
        const auto found = background->fetchValues(
            Platform::FetchRequest(QStringLiteral("Snippet")),
            {QStringLiteral("title"), QStringLiteral("plainText"), QStringLiteral("text")});
        // A row is title, length of the plain text, the first 13 bytes of the archive and its
        // size. For First that is 10 characters and the whole of its 13 bytes; for Later the sizes
        // show that nothing of the 40000 was cut off.
        for (const Platform::FetchedValues& row : found.valueOr({}))
            rows.append(row.values.value(0).toString() + u'|' + QString::number(row.values.value(1).toString().size()) +
                        u'|' + QString::fromLatin1(row.values.value(2).toByteArray().left(13)) + u'|' +
                        QString::number(row.values.value(2).toByteArray().size()));
    });
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"First|10|first archive|13", "Later|40000|yyyyyyyyyyyyy|40000"}));
}

// The device's own files gone from the sync folder (removed by hand, or the removal synced from
// elsewhere): the others have read up to numbers it would write again, so it starts over as a
// new device and sends the whole library again.
TEST_F(MirrorSessionTest, aDeviceWhoseFilesWereRemovedFromTheFolderStartsOverAndIsReadAgain)
{
    add(a, QStringLiteral("Before"));
    start(a, shared);
    start(b, shared);
    exchange();
    // A second save after the first exchange, so that b has read past the first files when they
    // disappear.
    add(a, QStringLiteral("Second"));
    exchange();
    ASSERT_EQ(titles(b), (QStringList{"Before", "Second"}));
    const QString oldId = deviceId(a);
    ASSERT_TRUE(QDir(shared + u'/' + oldId).removeRecursively());

    add(a, QStringLiteral("After"));
    exchange();
    exchange();
    // The library is sent again in full, and the two snippets b already has must be matched and
    // not doubled.
    EXPECT_EQ(titles(b), (QStringList{"After", "Before", "Second"}));
    EXPECT_NE(deviceId(a), oldId);
}

// A sync folder that is not there when the program starts (a drive mounted later) stays chosen:
// the problem is shown, and the mirror starts once the folder is there.
TEST_F(MirrorSessionTest, aSyncFolderMissingAtTheStartIsUsedOnceItIsThere)
{
    add(a, QStringLiteral("Note"));
    const QString later = root.filePath(QStringLiteral("mounted later"));
    start(a, later);
    EXPECT_EQ(a.session->folder(), later);
    ASSERT_EQ(a.session->status().errors.size(), 1);
    EXPECT_TRUE(a.session->status().errors.first().contains(QStringLiteral("cannot be read")));

    // The session of a is not told about the folder again; it has to notice at a rescan that the
    // folder is there now.
    ASSERT_TRUE(QDir().mkpath(later));
    start(b, later);
    exchange();
    EXPECT_EQ(titles(b), QStringList{"Note"});
}
