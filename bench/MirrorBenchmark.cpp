// The way of 1,000 saved changes from one machine's library into another's: export of the saves,
// the journal file, reading it on the other machine and the import in one background save; on
// their own, and the whole way with a real Syncthing pair on the loopback interface carrying the
// file between the machines, by the store classes alone and by the program's mirror sessions.
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/MirrorExporter.h"
#include "Platform/Store/MirrorFolder.h"
#include "Platform/Store/MirrorImporter.h"
#include "Platform/Store/MirrorReader.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/LibraryModel.h"
#include "Quillet/Sync/MirrorSession.h"
#include "tests/e2e/SyncthingPair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Has to be even: the first half of a round's changes are inserts, the second half edits of the
// same snippets.
constexpr int changeCount = 1000;

// Opens the store at the path, or ends the process with the message of the failure, so callers can
// use the result unchecked.
std::unique_ptr<Platform::PersistentContainer> openStore(const QString& path)
{
    auto container = std::make_unique<Platform::PersistentContainer>(QStringLiteral("Quillet"),
                                                                     Quillet::libraryModel());
    Platform::StoreDescription description;
    description.path = path;
    description.remoteChangeNotifications = false;
    if (auto failure = container->loadPersistentStore(description))
        qFatal("%s", qPrintable(failure->message));
    return container;
}

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// 1,000 saves, each on its own: new snippets in a folder, then edits of their titles.
void saveChanges(Platform::ManagedObjectContext* context, Platform::ManagedObject* folder, int round)
{
    QList<Platform::ManagedObject*> snippets;
    for (int i = 0; i < changeCount; ++i) {
        // Changes 0 to 499 have no snippet yet and insert one. Changes 500 to 999 go back through
        // the list, 500 to snippet 0 and 999 to snippet 499, so each snippet is edited exactly
        // once.
        Platform::ManagedObject* snippet = i < changeCount / 2 ? nullptr : snippets[i % (changeCount / 2)];
        if (!snippet) {
            snippet = context->insertNewObject(QStringLiteral("Snippet"));
            snippet->setPrimitiveValue(u"uuid", uuid());
            // The round is part of the abbreviation, which keeps it different between rounds:
            // change 17 of round 2 gives ;r2s17.
            snippet->setPrimitiveValue(u"abbreviation", QStringLiteral(";r%1s%2").arg(round).arg(i));
            snippet->setPrimitiveValue(u"plainText", QStringLiteral("the text of snippet %1").arg(i));
            snippet->setToOne(u"category", folder);
            snippets.append(snippet);
        }
        // Set for inserts and edits alike. The snippet made by change 17 of round 2 is first
        // called "Snippet 17 of round 2" and becomes "Snippet 517 of round 2" when change 517
        // reaches it.
        snippet->setPrimitiveValue(u"title", QStringLiteral("Snippet %1 of round %2").arg(i).arg(round));
        // A save for each change, so that the history holds many small transactions and not one
        // large one.
        if (auto failure = context->save())
            qFatal("%s", qPrintable(failure->message));
    }
}

// 1,000 saves on the desk in a new folder.
QList<Platform::HistoryTransaction> makeChanges(Platform::ManagedObjectContext* context)
{
    // The folder is not saved on its own but goes out with the first snippet's save. This is why
    // the import check expects one record more than there are changes.
    Platform::ManagedObject* folder = context->insertNewObject(QStringLiteral("Category"));
    folder->setPrimitiveValue(u"uuid", uuid());
    folder->setPrimitiveValue(u"title", QStringLiteral("Work"));
    saveChanges(context, folder, 0);
    return context->fetchHistory({}).value();
}

void BM_ThousandChangesReachTheOtherStore(benchmark::State& state)
{
    QTemporaryDir dir;
    auto desk = openStore(dir.filePath(QStringLiteral("desk.sqlite")));
    Platform::ManagedObjectContext* deskView = desk->viewContext();
    // The history is made once, ahead of the loop; each iteration exports the same transactions
    // again.
    const QList<Platform::HistoryTransaction> history = makeChanges(deskView);
    int round = 0;
    for (auto _ : state) {
        // A new shared folder and a new laptop store for each round, so that every import starts
        // from nothing and has the same work to do.
        const QString shared = dir.filePath(QStringLiteral("shared-%1").arg(++round));
        state.PauseTiming();
        auto laptop = openStore(dir.filePath(QStringLiteral("laptop-%1.sqlite").arg(round)));
        state.ResumeTiming();

        // Indexing the desk's library is within the measured time, as the exporter is made anew in
        // each round.
        Platform::MirrorExporter exporter;
        exporter.index(*deskView, desk->model());
        Platform::MirrorClock clock(QStringLiteral("desk"));
        Platform::MirrorFolder deskFolder(shared, QStringLiteral("desk"));
        if (!deskFolder.appendJournal(exporter.records(*deskView, history, clock)))
            qFatal("journal not written");
        // Read under the laptop's device name and with an empty cursor, that is, from the
        // beginning of what the desk has written.
        const Platform::MirrorReadResult read =
            Platform::readMirror(Platform::MirrorFolder(shared, QStringLiteral("laptop")), {});
        Platform::MirrorMerge merge;
        const Platform::MirrorImportResult imported =
            Platform::MirrorImporter(*laptop, QStringLiteral("mirror")).apply(merge, read.records);
        // A lost record would make the way look faster than it is, so anything but a saved import
        // of 1,001 records, the changes and the folder, ends the run.
        if (!imported.saved || read.records.size() != changeCount + 1)
            qFatal("import failed: %d records, %d problems, saved %d", int(read.records.size()),
                   int(imported.problems.size() + read.problems.size()), int(imported.saved));
        benchmark::DoNotOptimize(imported.changed);
    }
    state.counters["changes"] = changeCount;
}
BENCHMARK(BM_ThousandChangesReachTheOtherStore)->Unit(benchmark::kMillisecond)->Iterations(5);

// One machine's side: its library and its device folder in the replicated folder.
struct Machine {
    // The members are set up in the order of their declaration. The exporter is indexed in the
    // body, as it needs the opened container.
    Machine(const QString& store, const QString& shared, const QString& device)
        : container(openStore(store)), folder(shared, device), clock(device)
    {
        exporter.index(*container->viewContext(), container->model());
    }
    std::unique_ptr<Platform::PersistentContainer> container;
    Platform::MirrorFolder folder;
    Platform::MirrorClock clock;
    Platform::MirrorExporter exporter;
    // How far this machine has read the folder. It is kept between imports, so that records
    // already taken in are not read again.
    Platform::MirrorCursor cursor;
    Platform::MirrorMerge merge;
    // The number of the last transaction exported; 0 means that the next export starts with the
    // first.
    qint64 exportedUpTo = 0;
};

// The saves since the last export go out as one journal file (quick saves are gathered).
qsizetype exportSaves(Machine& machine)
{
    Platform::ManagedObjectContext& context = *machine.container->viewContext();
    Platform::HistoryRequest request;
    request.afterNumber = machine.exportedUpTo;
    const QList<Platform::HistoryTransaction> history = context.fetchHistory(request).value();
    // Without new saves no file is written, and importUntil returns at once when it is told to
    // expect 0 records.
    if (history.isEmpty())
        return 0;
    // Moved ahead before the file is written. This loses nothing here, because a failed write ends
    // the process.
    machine.exportedUpTo = history.last().number;
    const QList<Platform::MirrorRecord> records = machine.exporter.records(context, history, machine.clock);
    if (!machine.folder.appendJournal(records))
        qFatal("journal not written");
    // The caller passes this number to importUntil, which has no other way to know when everything
    // has arrived.
    return records.size();
}

// Reads what arrived, as the watcher of the folder would, until `expected` records are in.
void importUntil(Machine& machine, qsizetype expected)
{
    Platform::MirrorImporter importer(*machine.container, QStringLiteral("mirror"));
    qsizetype arrived = 0;
    // The records may come in several portions: with 1,000 expected, 600 and then 400 take two
    // imports. The loop goes by the number of records, not of files.
    while (arrived < expected) {
        const Platform::MirrorReadResult read = Platform::readMirror(machine.folder, machine.cursor);
        if (!read.problems.isEmpty())
            qFatal("problem reading %s: %s", qPrintable(read.problems.first().file),
                   qPrintable(read.problems.first().message));
        if (read.records.isEmpty()) {
            // Nothing has arrived yet. The short sleep saves processor time and adds at most about
            // 10 ms to the measured way.
            QThread::msleep(10);
            continue;
        }
        const Platform::MirrorImportResult imported = importer.apply(machine.merge, read.records);
        if (!imported.saved)
            qFatal("import failed");
        // Taken over only after the import was saved, so that the cursor never runs ahead of the
        // store.
        machine.cursor = read.cursor;
        arrived += read.records.size();
    }
}

void BM_ThousandChangesReachTheOtherMachineThroughSyncthing(benchmark::State& state)
{
    QuilletTest::SyncthingPair pair;
    QString error;
    if (!pair.start(&error))
        qFatal("%s", qPrintable(error));
    QTemporaryDir dir;
    // Each machine writes to its own end of the pair, so the journal reaches the other one only
    // through Syncthing.
    Machine desk(dir.filePath(QStringLiteral("desk.sqlite")), pair.folder(0), QStringLiteral("desk"));
    Machine laptop(dir.filePath(QStringLiteral("laptop.sqlite")), pair.folder(1), QStringLiteral("laptop"));
    Platform::ManagedObjectContext* deskView = desk.container->viewContext();
    Platform::ManagedObject* folder = deskView->insertNewObject(QStringLiteral("Category"));
    folder->setPrimitiveValue(u"uuid", uuid());
    folder->setPrimitiveValue(u"title", QStringLiteral("Work"));
    // Saved before the rounds begin, so the folder's record travels with the export of the first
    // round.
    if (auto failure = deskView->save())
        qFatal("%s", qPrintable(failure->message));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        saveChanges(deskView, folder, ++round);
        state.ResumeTiming();
        // The argument is evaluated first: the desk exports, then the laptop waits for as many
        // records as were written. Making the changes is kept out of the time above.
        importUntil(laptop, exportSaves(desk));
    }
    const auto snippets = laptop.container->viewContext()->count(Platform::FetchRequest(QStringLiteral("Snippet")));
    // Each round adds 500 snippets and the edits add none, so after five rounds the laptop must
    // hold 2,500.
    if (snippets.valueOr(0) != qsizetype(round) * changeCount / 2)
        qFatal("the other store holds %d snippets", int(snippets.valueOr(0)));
    state.counters["changes"] = changeCount;
}
// Real time is what counts here: much of the way is waiting for Syncthing, which the processor
// time of this thread would not show.
BENCHMARK(BM_ThousandChangesReachTheOtherMachineThroughSyncthing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);


// The program's own mirror on both machines: its sessions export the saves (gathered for a
// moment), watch the folder and import what arrives; between them the Syncthing pair.
void BM_ThousandChangesReachTheOtherMachineThroughTheProgramsMirror(benchmark::State& state)
{
    QuilletTest::SyncthingPair pair;
    QString error;
    if (!pair.start(&error))
        qFatal("%s", qPrintable(error));
    QTemporaryDir dir;
    auto desk = openStore(dir.filePath(QStringLiteral("desk.sqlite")));
    auto laptop = openStore(dir.filePath(QStringLiteral("laptop.sqlite")));
    // Each session gets a state folder of its own, outside the folder that is replicated.
    Quillet::MirrorSession deskMirror(*desk, {dir.filePath(QStringLiteral("desk-state"))});
    Quillet::MirrorSession laptopMirror(*laptop, {dir.filePath(QStringLiteral("laptop-state"))});
    deskMirror.setFolder(pair.folder(0));
    laptopMirror.setFolder(pair.folder(1));
    Platform::ManagedObjectContext* deskView = desk->viewContext();
    Platform::ManagedObject* folder = deskView->insertNewObject(QStringLiteral("Category"));
    folder->setPrimitiveValue(u"uuid", uuid());
    folder->setPrimitiveValue(u"title", QStringLiteral("Work"));
    if (auto failure = deskView->save())
        qFatal("%s", qPrintable(failure->message));
    // A separate context for looking into the laptop's store, so that the polling below does not
    // go through its view context.
    std::unique_ptr<Platform::ManagedObjectContext> reader = laptop->newBackgroundContext();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        saveChanges(deskView, folder, ++round);
        state.ResumeTiming();
        // The round's last change is the title of its last edited snippet.
        const Platform::FetchRequest last(
            QStringLiteral("Snippet"),
            Platform::Predicate::format(u"title == %@", {QStringLiteral("Snippet %1 of round %2")
                                                              .arg(changeCount - 1)
                                                              .arg(round)}));
        QElapsedTimer waited;
        waited.start();
        qsizetype found = 0;
        while (found == 0) {
            // Both sessions live on this thread and need its event loop to get on with their work,
            // so the wait has to process events and cannot simply sleep.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // A count that fails is taken as 0, that is, as not yet arrived, and is tried again.
            reader->performAndWait([&] { found = reader->count(last).valueOr(0); });
            // After two minutes the run ends with the output of the pair, which helps to tell a
            // stuck connection from a slow import.
            if (waited.elapsed() > 120000)
                qFatal("the changes did not arrive: %s", qPrintable(pair.output()));
        }
    }
    state.counters["changes"] = changeCount;
}
BENCHMARK(BM_ThousandChangesReachTheOtherMachineThroughTheProgramsMirror)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // The sessions depend on an event loop, and there is nothing to display, so the core
    // application is enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
