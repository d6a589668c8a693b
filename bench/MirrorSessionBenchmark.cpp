// A large library turning sync on: the first export of every snippet (on the mirror's worker),
// how long the main thread is held meanwhile, and a second machine joining from that snapshot.
#include "Platform/ManualClock.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/LibraryModel.h"
#include "Quillet/Sync/MirrorSession.h"
#include "tests/support/ScaleLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int snippetCount = 100000;

// Created on the first call and removed with its contents when the process ends, so the large
// store lasts for the whole run.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& largeStore()
{
    static QString path;
    // The library is made on the first call only; later calls return the path of the finished
    // file.
    if (path.isEmpty()) {
        path = folder().filePath(QStringLiteral("library.sqlite"));
        QuilletTest::ScaleLibrary library;
        library.snippets = snippetCount;
        // Ends with this block, so that the real clock is back before the sessions are measured.
        Platform::ScopedManualClock clock; // the steps of making the library are dropped
        QString error;
        if (!library.make(path, &error))
            qFatal("%s", qPrintable(error));
    }
    return path;
}

std::unique_ptr<Platform::PersistentContainer> openStore(const QString& path)
{
    auto container = std::make_unique<Platform::PersistentContainer>(QStringLiteral("Quillet"),
                                                                     Quillet::libraryModel());
    Platform::StoreDescription description;
    description.path = path;
    if (auto failure = container->loadPersistentStore(description))
        qFatal("%s", qPrintable(failure->message));
    return container;
}

// The resident pages times 4096 bytes. Returns 0 if the file cannot be read or has no second
// field, since value(1) then yields an empty array.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// Adds up the file sizes in the whole tree, hidden files included, and not the disk blocks they
// take.
qint64 bytesUnder(const QString& path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

// Runs the event loop until `done`, measuring the longest time the main thread did not come
// back to it.
double runUntil(const std::function<bool()>& done, qint64* longestStallMs)
{
    QElapsedTimer total;
    total.start();
    // Restarted by each tick, so it holds the time since the loop last ran the timer. With an idle
    // loop that is about 5 ms; a handler that keeps the thread for 80 ms shows up as a gap of at
    // least 80 ms.
    QElapsedTimer sinceTick;
    sinceTick.start();
    *longestStallMs = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        *longestStallMs = std::max(*longestStallMs, sinceTick.restart());
    });
    tick.start();
    // The condition runs on the main thread too, so a slow one counts toward the stall. The timer
    // also wakes a loop that has nothing else to do, so the condition is checked again soon. After
    // 20 minutes the wait ends and the elapsed time is returned in either case.
    while (!done() && total.elapsed() < 20 * 60 * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return double(total.elapsed());
}

qint64 snippetsIn(Platform::PersistentContainer& container)
{
    // A new context for each count, so that it does not hold on to what an earlier one saw.
    auto context = container.newBackgroundContext();
    qint64 count = 0;
    context->performAndWait([&] {
        count = context->count(Platform::FetchRequest(QStringLiteral("Snippet"))).valueOr(0);
    });
    return count;
}

void BM_LargeLibraryFirstExportAndAJoiningMachine(benchmark::State& state)
{
    // Fetched ahead of the loop, because making 100,000 snippets must not count as part of the
    // sync.
    const QString source = largeStore();
    for (auto _ : state) {
        QTemporaryDir run;
        const QString shared = run.filePath(QStringLiteral("shared"));
        QDir().mkpath(shared);
        for (const char* machine : {"desk", "laptop"})
            QDir().mkpath(run.filePath(QString::fromLatin1(machine)));
        const QString desk = run.filePath(QStringLiteral("desk/private.sqlite"));
        // The session works on a copy, so the prepared library stays as it was made.
        QFile::copy(source, desk);
        // Taken before the desk's store is opened, so the reported growth includes opening it as
        // well as the export.
        const qint64 before = residentBytes();
        auto deskStore = openStore(desk);
        Quillet::MirrorSession deskMirror(*deskStore, {run.filePath(QStringLiteral("desk/Sync"))});
        qint64 exportStall = 0;
        deskMirror.setFolder(shared);
        const double exportMs = runUntil(
            [&] {
                // An idle session alone is no proof of a finished export, as it may not have
                // begun; a valid time of the last sync has to come with it. An error ends the wait
                // early and is reported further down.
                return !deskMirror.status().errors.isEmpty() ||
                       (!deskMirror.status().working && deskMirror.status().lastSync.isValid());
            },
            &exportStall);
        const qint64 afterExport = residentBytes();

        // The laptop starts with an empty store, so each snippet counted there has come through
        // the shared folder.
        auto laptopStore = openStore(run.filePath(QStringLiteral("laptop/private.sqlite")));
        Quillet::MirrorSession laptopMirror(*laptopStore, {run.filePath(QStringLiteral("laptop/Sync"))});
        qint64 joinStall = 0;
        laptopMirror.setFolder(shared);
        // Joining is over when the laptop's store holds all 100,000 snippets. The desk's session
        // stays alive meanwhile.
        const double joinMs = runUntil([&] { return snippetsIn(*laptopStore) >= snippetCount; }, &joinStall);

        // The iteration's own time covers the copying and both phases together, so the separate
        // figures are given as counters.
        state.counters["first_export_ms"] = exportMs;
        state.counters["first_export_main_stall_ms"] = double(exportStall);
        state.counters["export_rss_growth_MiB"] = double(afterExport - before) / (1024.0 * 1024.0);
        state.counters["folder_MiB"] = double(bytesUnder(shared)) / (1024.0 * 1024.0);
        state.counters["desk_state_MiB"] = double(bytesUnder(run.filePath(QStringLiteral("desk/Sync")))) / (1024.0 * 1024.0);
        state.counters["join_ms"] = joinMs;
        state.counters["join_main_stall_ms"] = double(joinStall);
        // Checked at the end for both machines, so that figures from a sync with errors are not
        // reported as a result.
        if (!deskMirror.status().errors.isEmpty() || !laptopMirror.status().errors.isEmpty())
            qFatal("sync reported problems: %s", qPrintable((deskMirror.status().errors + laptopMirror.status().errors).join(u'\n')));
    }
    state.counters["snippets"] = snippetCount;
}
// One iteration, as a single pass already handles the whole library twice, once out and once in.
BENCHMARK(BM_LargeLibraryFirstExportAndAJoiningMachine)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
