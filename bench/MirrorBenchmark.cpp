// The way of 1,000 saved changes from one machine's library into another's: export of the saves,
// the journal file, reading it on the other machine and the import in one background save.
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/MirrorExporter.h"
#include "Platform/Store/MirrorFolder.h"
#include "Platform/Store/MirrorImporter.h"
#include "Platform/Store/MirrorReader.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/LibraryModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int changeCount = 1000;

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

// 1,000 saves on the desk: new snippets in a folder, then edits of their titles.
QList<Platform::HistoryTransaction> makeChanges(Platform::ManagedObjectContext* context)
{
    Platform::ManagedObject* folder = context->insertNewObject(QStringLiteral("Category"));
    folder->setPrimitiveValue(u"uuid", uuid());
    folder->setPrimitiveValue(u"title", QStringLiteral("Work"));
    QList<Platform::ManagedObject*> snippets;
    for (int i = 0; i < changeCount; ++i) {
        Platform::ManagedObject* snippet = i < changeCount / 2 ? nullptr : snippets[i % (changeCount / 2)];
        if (!snippet) {
            snippet = context->insertNewObject(QStringLiteral("Snippet"));
            snippet->setPrimitiveValue(u"uuid", uuid());
            snippet->setPrimitiveValue(u"abbreviation", QStringLiteral(";s%1").arg(i));
            snippet->setPrimitiveValue(u"plainText", QStringLiteral("the text of snippet %1").arg(i));
            snippet->setToOne(u"category", folder);
            snippets.append(snippet);
        }
        snippet->setPrimitiveValue(u"title", QStringLiteral("Snippet %1").arg(i));
        if (auto failure = context->save())
            qFatal("%s", qPrintable(failure->message));
    }
    return context->fetchHistory({}).value();
}

void BM_ThousandChangesReachTheOtherStore(benchmark::State& state)
{
    QTemporaryDir dir;
    auto desk = openStore(dir.filePath(QStringLiteral("desk.sqlite")));
    Platform::ManagedObjectContext* deskView = desk->viewContext();
    const QList<Platform::HistoryTransaction> history = makeChanges(deskView);
    int round = 0;
    for (auto _ : state) {
        const QString shared = dir.filePath(QStringLiteral("shared-%1").arg(++round));
        state.PauseTiming();
        auto laptop = openStore(dir.filePath(QStringLiteral("laptop-%1.sqlite").arg(round)));
        state.ResumeTiming();

        Platform::MirrorExporter exporter;
        exporter.index(*deskView, desk->model());
        Platform::MirrorClock clock(QStringLiteral("desk"));
        Platform::MirrorFolder deskFolder(shared, QStringLiteral("desk"));
        if (!deskFolder.appendJournal(exporter.records(*deskView, history, clock)))
            qFatal("journal not written");
        const Platform::MirrorReadResult read =
            Platform::readMirror(Platform::MirrorFolder(shared, QStringLiteral("laptop")), {});
        Platform::MirrorMerge merge;
        const Platform::MirrorImportResult imported =
            Platform::MirrorImporter(*laptop, QStringLiteral("mirror")).apply(merge, read.records);
        if (!imported.saved || read.records.size() != changeCount + 1)
            qFatal("import failed: %d records, %d problems, saved %d", int(read.records.size()),
                   int(imported.problems.size() + read.problems.size()), int(imported.saved));
        benchmark::DoNotOptimize(imported.changed);
    }
    state.counters["changes"] = changeCount;
}
BENCHMARK(BM_ThousandChangesReachTheOtherStore)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
