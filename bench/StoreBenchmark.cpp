// The library store with a large library: opening, the first fetch of every abbreviation, counts,
// the abbreviation look-up of every typed key, the snippet search, a sorted list, one saved
// change, and the memory it all takes. Run one benchmark per process (--benchmark_filter) for a
// peak of its own.
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryModel.h"
#include "Quillet/Library/SnippetSelection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace Quillet;
using Platform::FetchRequest;
using Platform::Predicate;

// Also the divisor that spreads the snippets in makeLibrary: snippet i goes to folder i % 200, so
// 100000 snippets give 500 per folder.
constexpr int folderCount = 200;

// The caller owns the container, and the view context is borrowed from it, so the container has to
// outlive each use of the context. A store that fails to load ends the process here, and callers
// need no check of their own.
std::unique_ptr<Platform::PersistentContainer> openStore(const QString& path)
{
    auto container =
        std::make_unique<Platform::PersistentContainer>(QStringLiteral("Quillet"), libraryModel());
    Platform::StoreDescription description;
    description.path = path;
    description.remoteChangeNotifications = false;
    if (auto failure = container->loadPersistentStore(description))
        qFatal("%s", qPrintable(failure->message));
    return container;
}

// The text depends on i alone, so a library of a given size has the same texts in each run. The
// word index advances by 3 through 19 words, which share no factor, so the 24 steps reach every
// word at least once. For i = 1 the indexes start 7, 10, 13: "lazy Crème Straße". The number at
// the end is what tells texts with the same word order apart.
QString text(int i)
{
    static const QStringList words = QStringLiteral("the quick brown fox jumps over a lazy dog while Crème "
                                                    "brûlée and Straße wait near the river bank")
                                         .split(u' ');
    QString out;
    for (int w = 0; w < 24; ++w)
        out += words[(i * 7 + w * 3) % words.size()] + u' ';
    return out + QString::number(i);
}

// Writes a store with `count` snippets in 200 folders.
void makeLibrary(const QString& path, int count)
{
    auto container = openStore(path);
    Platform::ManagedObjectContext* context = container->viewContext();
    QList<JtCategory*> folders;
    for (int f = 0; f < folderCount; ++f) {
        auto* category = context->insertNew<JtCategory>(QStringLiteral("Category"));
        category->setPrimitiveValue(u"title", QStringLiteral("Folder %1").arg(f));
        // Folders 0, 50, 100 and 150 get 20 and the other 196 get 10. As the snippets are dealt
        // out evenly, 2000 of 100000 land in those four.
        category->setPrimitiveValue(u"sourceType", qint64(f % 50 == 0 ? 20 : 10));
        category->setPrimitiveValue(u"type", qint64(0));
        folders.append(category);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        auto* snippet = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        snippet->setPrimitiveValue(u"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces));
        snippet->setPrimitiveValue(u"title", QStringLiteral("Snippet number %1").arg(i));
        // Unique for each snippet, and the pattern that lookupByAbbreviation rebuilds for its
        // keys; change both together.
        snippet->setPrimitiveValue(u"abbreviation", QStringLiteral("ab%1").arg(i));
        snippet->setPrimitiveValue(u"plainText", text(i));
        snippet->setPrimitiveValue(u"formatted", qint64(i % 3 == 0 ? 1 : 0));
        snippet->setPrimitiveValue(u"useCount", qint64(i % 17));
        snippet->setPrimitiveValue(u"creationDate", now);
        snippet->setPrimitiveValue(u"modifiedDate", now);
        snippet->setToOne(u"category", folders[i % folderCount]);
    }
    // One save for all folders and snippets together, after the last insert.
    if (auto failure = context->save())
        qFatal("%s", qPrintable(failure->message));
}

// The store of a size, made once, by a process of its own so that its memory is not counted here.
QString libraryOf(int count)
{
    // Both statics last for the whole process: benchmarks of the same size share one file, and the
    // folder is removed at exit. A change saved by one benchmark is therefore still there for the
    // next one of that size.
    static QTemporaryDir folder;
    static QHash<int, QString> made;
    if (made.contains(count))
        return made.value(count);
    const QString path = QDir(folder.path()).filePath(QStringLiteral("library-%1.sqlite").arg(count));
    QProcess maker;
    // Runs this same program again; main sees the first argument and calls makeLibrary instead of
    // the benchmarks. The application object must exist by now, as it supplies the path of the
    // executable.
    maker.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--make-library"), path, QString::number(count)});
    // No time limit, since a large library can take long to write. A process that could not be
    // started also ends up here.
    if (!maker.waitForFinished(-1) || maker.exitCode() != 0)
        qFatal("could not make the library");
    made.insert(count, path);
    return path;
}

// The field is passed with its colon, so that it matches one whole name. From "VmRSS:  204800 kB"
// the name is cut off, the rest trimmed and split at the space, and 204800 / 1024 gives 200. The
// result is 0 if the file cannot be opened or has no such field.
double statusMegabytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// The high-water mark of the process never falls, so it includes whatever ran earlier in the same
// process.
double peakMegabytes()
{
    return statusMegabytes("VmHWM:");
}

double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

void openAndLoadViewContext(benchmark::State& state)
{
    const QString path = libraryOf(int(state.range(0)));
    for (auto _ : state) {
        auto container = openStore(path);
        const auto count = container->viewContext()->count(FetchRequest(QStringLiteral("Snippet")));
        benchmark::DoNotOptimize(count.value());
        state.PauseTiming(); // closing is not part of opening
        // Closed by hand while the timer is paused. Left to the end of the scope, the container
        // would be destroyed after ResumeTiming and its closing would be timed.
        container.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(openAndLoadViewContext)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opens the library for every iteration (timed or not) and runs `work` on the view context; reports
// what stays resident afterwards and the peak.
template <typename Work> void openAndMeasure(benchmark::State& state, bool timeOpening, Work work)
{
    const QString path = libraryOf(int(state.range(0)));
    double resident = 0;
    for (auto _ : state) {
        // Each pause has its resume before `work` starts, so the timer is running at the pause
        // below whichever way `timeOpening` is set.
        if (!timeOpening)
            state.PauseTiming();
        auto container = openStore(path);
        if (!timeOpening)
            state.ResumeTiming();
        work(container->viewContext());
        state.PauseTiming(); // closing is not measured
        // Read while the container is still open, so the figure includes what the context holds.
        // What `work` kept in its own locals is already released. The counter reports the last
        // iteration.
        resident = residentMegabytes();
        container.reset();
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = resident;
    state.counters["peak_MB"] = peakMegabytes();
}

const Predicate& activeWithAbbreviation()
{
    // Parsed on the first call and then reused, so only the first iteration pays for the parsing.
    static const Predicate predicate =
        Predicate::format(QStringLiteral("(abbreviation != nil) AND ") + activeSnippetsPredicateFormat());
    return predicate;
}

// As the expansion engine starts: every active snippet with an abbreviation, each abbreviation read.
void openAndFetchEveryAbbreviation(benchmark::State& state)
{
    openAndMeasure(state, true, [](Platform::ManagedObjectContext* context) {
        const auto found = context->fetch(FetchRequest(QStringLiteral("Snippet"), activeWithAbbreviation()));
        qsizetype characters = 0;
        // Summing the lengths makes the loop read the abbreviation of each fetched object, not
        // just fetch the objects. A missing value counts as empty.
        for (Platform::ManagedObject* snippet : found.value())
            characters += snippet->stringValue(u"abbreviation").value_or(QString()).size();
        benchmark::DoNotOptimize(characters);
    });
}
BENCHMARK(openAndFetchEveryAbbreviation)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same look-up table from the values alone, without objects.
void openAndFetchEveryAbbreviationValue(benchmark::State& state)
{
    openAndMeasure(state, true, [](Platform::ManagedObjectContext* context) {
        const auto found =
            context->fetchValues(FetchRequest(QStringLiteral("Snippet"), activeWithAbbreviation()),
                                 {QStringLiteral("abbreviation")});
        QHash<QString, Platform::ObjectID> table;
        // Only one property was requested, so front() is the abbreviation. A repeated abbreviation
        // would replace the earlier entry, but makeLibrary writes each one once.
        for (const Platform::FetchedValues& row : found.value())
            table.insert(row.values.front().toString(), row.objectID);
        benchmark::DoNotOptimize(table.size());
    });
}
BENCHMARK(openAndFetchEveryAbbreviationValue)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The list of all snippets by title, from a context that has read none of them yet.
void everySnippetByTitle(benchmark::State& state)
{
    openAndMeasure(state, false, [](Platform::ManagedObjectContext* context) {
        const auto sorted = context->fetch(
            FetchRequest(QStringLiteral("Snippet"), Predicate(), {{QStringLiteral("title"), true}}));
        benchmark::DoNotOptimize(sorted.value().size());
    });
}
BENCHMARK(everySnippetByTitle)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// `container` is declared before `context` because the constructor takes the context from it. The
// count runs one query before the timed loop starts, so the first query on a new store is not part
// of the measurements.
struct Loaded {
    std::unique_ptr<Platform::PersistentContainer> container;
    Platform::ManagedObjectContext* context = nullptr;
    explicit Loaded(int count) : container(openStore(libraryOf(count))), context(container->viewContext())
    {
        context->count(FetchRequest(QStringLiteral("Snippet")));
    }
};

void lookupByAbbreviation(benchmark::State& state)
{
    // The keys jump through the library instead of following its order: with 1000 snippets the
    // first three are ab0, ab919 (7919 % 1000) and ab838 (15838 % 1000).
    Loaded library(int(state.range(0)));
    const QString format = QStringLiteral("(abbreviation == %@) AND ") + activeSnippetsPredicateFormat();
    int i = 0;
    for (auto _ : state) {
        // As the keyboard monitor does per key: parse, bind and fetch with limit 1.
        const QString typed = QStringLiteral("ab%1").arg((i++ * 7919) % state.range(0));
        const auto found = library.context->fetch(
            FetchRequest(QStringLiteral("Snippet"), Predicate::format(format, {typed}), {}, 1));
        benchmark::DoNotOptimize(found.value().size());
    }
}
BENCHMARK(lookupByAbbreviation)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void countActiveSnippets(benchmark::State& state)
{
    Loaded library(int(state.range(0)));
    // Parsed once outside the loop, unlike in lookupByAbbreviation, so the time is that of the
    // count alone.
    const Predicate active = Predicate::format(activeSnippetsPredicateFormat());
    for (auto _ : state) {
        const auto counted = library.context->count(FetchRequest(QStringLiteral("Snippet"), active));
        benchmark::DoNotOptimize(counted.value());
    }
}
BENCHMARK(countActiveSnippets)->Arg(100000)->Unit(benchmark::kMillisecond);

void containsSearch(benchmark::State& state)
{
    Loaded library(int(state.range(0)));
    // Every text contains "brûlée", so the word alone would match all of them; followed by 99 it
    // matches few. The number comes right after the last word, whose index is (i * 7 + 69) % 19.
    // For i = 996 that is 7041 % 19 = 11, "brûlée", so this text ends in "brûlée 996" and matches.
    // The titles hold no such word, so the hits come from `plainText`.
    const Predicate search = Predicate::andPredicate(
        {Predicate::format(activeSnippetsPredicateFormat()),
         Predicate::format(u"title CONTAINS[c] %@ OR plainText CONTAINS[c] %@",
                           {QStringLiteral("brûlée 99"), QStringLiteral("brûlée 99")})});
    for (auto _ : state) {
        const auto found = library.context->fetch(FetchRequest(QStringLiteral("Snippet"), search));
        benchmark::DoNotOptimize(found.value().size());
    }
}
BENCHMARK(containsSearch)->Arg(100000)->Unit(benchmark::kMillisecond);

void saveOneChange(benchmark::State& state)
{
    Loaded library(int(state.range(0)));
    // Any one snippet will do, so there is no filter or order. It belongs to the context of
    // `library`, which has to stay alive through the loop.
    const auto snippets = library.context->fetch(FetchRequest(QStringLiteral("Snippet"), {}, {}, 1));
    Platform::ManagedObject* snippet = snippets.value().front();
    qint64 count = 0;
    for (auto _ : state) {
        // The counter grows by one per iteration, so each save after the first has a value
        // different from the last one written.
        snippet->setPrimitiveValue(u"useCount", ++count);
        if (auto failure = library.context->save())
            state.SkipWithError(qPrintable(failure->message));
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(saveOneChange)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Tested before the benchmark library sees the arguments: a process started by libraryOf must
    // write its store and leave without running a benchmark.
    if (argc == 4 && QByteArray(argv[1]) == "--make-library") {
        makeLibrary(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
