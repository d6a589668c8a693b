// The library at scale: creating snippets through the entity classes, the counts of the
// sidebar entries, a search over a large library and the snippet menu's search per keystroke.
#include "Platform/ManualClock.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "Quillet/Library/SnippetMenuGroup.h"
#include "Quillet/Library/SnippetSearchIndex.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace Quillet;

// Either failure ends the process through qFatal, since times measured without a working store
// would mean nothing.
struct Reporter final : PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { qFatal("%s", qPrintable(message)); }
    void saveFailed(const QString& message) override { qFatal("%s", qPrintable(message)); }
};

// The order of the members matters, as they are destroyed from the last to the first: the index
// goes before the controller whose context it was made with, the controller before the reporter it
// points to, and the temporary folder with the store file goes last.
struct Library {
    QTemporaryDir folder;
    Reporter reporter;
    std::unique_ptr<PersistenceController> controller;
    QList<JtCategory*> folders;
    std::unique_ptr<SnippetSearchIndex> index; // the menu's, made on first use

    Library()
    {
        controller = std::make_unique<PersistenceController>(
            PersistenceController::Locations{folder.filePath(QStringLiteral("private.sqlite")), QString()},
            &reporter);
        controller->managedObjectContext();
        // The two folder types are left out here because folders are made by createFolder below;
        // each of the other types is asked for once.
        for (CategoryType type : allCases<CategoryType>())
            if (type != CategoryType::Folder && type != CategoryType::SharedFolder)
                controller->fetchOrCreateCategory(type);
        for (int i = 0; i < 50; ++i)
            folders.append(controller->createFolder({}));
    }

    // One snippet as the editor makes it: type, folder, content and the delayed steps.
    JtSnippet* add(int i)
    {
        auto* snippet = controller->managedObjectContext()->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        // Every fourth snippet is code, the others plain text: 25,000 of 100,000.
        const SnippetType type = i % 4 == 0 ? SnippetType::code : SnippetType::plainText;
        snippet->setFormatted(type);
        // The snippets go round the 50 folders, so number 123 lands in folder 23 and the folders
        // fill evenly.
        snippet->setCategory(folders[i % folders.size()]);
        snippet->setAbbreviation(QStringLiteral("ab%1").arg(i));
        snippet->setAttributedStringTextWithAttachmetns(Platform::AttributedString(
            QStringLiteral("Snippet number %1 with some words to find, line\nand a second line").arg(i)));
        // Numbers 0, 10, 20 and so on count as used once, the rest as never used.
        if (i % 10 == 0)
            snippet->incrementUseCount();
        // One snippet in fifty is marked deleted, 2,000 of 100,000. With 50 folders these are
        // exactly the snippets of the first folder, and each of them also has a use count, as 50
        // is a multiple of 10.
        if (i % 50 == 0)
            snippet->setDeletionDate(Platform::Dispatch::now());
        return snippet;
    }
};

void createSnippets(benchmark::State& state)
{
    for (auto _ : state) {
        // Declared ahead of the library, so that the library is also destroyed under the manual
        // clock. Both are made anew in each iteration, and setting up the store is part of the
        // measured time.
        Platform::ScopedManualClock clock;
        Library library;
        // The delayed content and title steps run after every hundred snippets, so that the
        // deferred save runs about every thousand.
        for (int i = 0; i < state.range(0); ++i) {
            // For 10,000 snippets the clock moves a hundred times, after numbers 99, 199 and so
            // on, which makes 30 seconds of manual time in all.
            library.add(i);
            if (i % 100 == 99)
                clock->advance(0.3);
        }
        // Runs the delayed steps of snippets left over when the count is not a multiple of 100,
        // before the closing save.
        clock->advance(0.3);
        if (!library.controller->save())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(createSnippets)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Released at the end of main: as a static it would outlive the library's own statics.
std::unique_ptr<Library> bigLibraryInstance;

// Builds the shared library on the first call and returns the same one afterwards. The count is
// used by that first call only, so the benchmarks that share the library have to pass the same
// number.
Library& bigLibrary(int count)
{
    // Static, so that manual time stays in force for the shared library after this function
    // returns; otherwise its delayed steps would run by the real clock in the middle of a
    // measurement.
    static Platform::ScopedManualClock clock;
    std::unique_ptr<Library>& library = bigLibraryInstance;
    if (!library) {
        library = std::make_unique<Library>();
        for (int i = 0; i < count; ++i) {
            library->add(i);
            if (i % 100 == 99)
                clock->advance(0.3);
        }
        library->controller->save();
    }
    return *library;
}

void sidebarCounts(benchmark::State& state)
{
    // The library is built before the loop begins, which keeps the building out of the time. The
    // same holds for the other benchmarks that use it.
    Library& library = bigLibrary(int(state.range(0)));
    const auto found =
        library.controller->managedObjectContext()->fetch(Platform::FetchRequest(QStringLiteral("Category")));
    const auto entries = found.value();
    for (auto _ : state) {
        // The refresh is repeated in each iteration and belongs to the measured work, together
        // with asking every category for its count.
        library.controller->refreshCategories();
        qint64 total = 0;
        for (Platform::ManagedObject* object : entries)
            total += qobject_cast<JtCategory*>(object)->numberOfSnippets();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(sidebarCounts)->Arg(100000)->Unit(benchmark::kMillisecond);

void search(benchmark::State& state)
{
    Library& library = bigLibrary(int(state.range(0)));
    JtCategory* all = library.controller->fetchOrCreateCategory(CategoryType::AllSnippets);
    Platform::ManagedObjectContext* context = library.controller->managedObjectContext();
    for (auto _ : state) {
        // The query is in capitals while the texts have small letters, so a match depends on
        // ignoring case. In 100,000 snippets eleven texts hold these words: number 4242 and
        // numbers 42420 to 42429.
        const auto found = context->fetch(Platform::FetchRequest(
            QStringLiteral("Snippet"), all->searchPredicate(QStringLiteral("NUMBER 4242")),
            {{QStringLiteral("title"), true}}));
        benchmark::DoNotOptimize(found.value().size());
    }
}
BENCHMARK(search)->Arg(100000)->Unit(benchmark::kMillisecond);

// The second field of statm is the number of resident pages, taken here as 4096 bytes each: 25,600
// pages give 100 MiB. Returns 0 where the file cannot be read.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// The menu's search as a keystroke runs it: the index answers, the results are grouped and sorted.
const char* const menuQueries[] = {"s", "number 4242", "no such text"};

// The index is kept inside the shared library, so that resetting the library at the end of main
// releases both in the right order.
SnippetSearchIndex& bigIndex(int count)
{
    Library& library = bigLibrary(count);
    if (!library.index)
        library.index = std::make_unique<SnippetSearchIndex>(library.controller->managedObjectContext());
    return *library.index;
}

void menuSearchKeystroke(benchmark::State& state)
{
    SnippetSearchIndex& index = bigIndex(int(state.range(0)));
    // The second argument picks the query: 0 is a letter that stands in every text, 1 is found in
    // eleven texts, and 2 in none, which shows the cost of a miss.
    const QString text = QString::fromLatin1(menuQueries[state.range(1)]);
    const SearchScopes all = SearchScopes::title.unite(SearchScopes::abbreviation).unite(SearchScopes::text);
    for (auto _ : state) {
        // Grouping is timed along with the search, so the broad query also pays for grouping all
        // it found.
        const QList<JtSnippet*> found = index.search(text, all, nullptr);
        const QList<SnippetMenuGroup> groups = SnippetMenuGroup::group(found, QStringLiteral("All Snippets"));
        benchmark::DoNotOptimize(groups.size());
    }
    state.SetLabel(menuQueries[state.range(1)]);
}
BENCHMARK(menuSearchKeystroke)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond);

// The same search as a fetch of the store, which the index replaces.
void menuSearchFetch(benchmark::State& state)
{
    Library& library = bigLibrary(int(state.range(0)));
    Platform::ManagedObjectContext* context = library.controller->managedObjectContext();
    const QString text = QString::fromLatin1(menuQueries[state.range(1)]);
    for (auto _ : state) {
        // Snippets marked deleted are left out, as are those in a category with source type 20.
        // The test for a nil category keeps snippets that have no folder. The same text fills all
        // three placeholders.
        const auto found = context->fetch(Platform::FetchRequest(
            QStringLiteral("Snippet"),
            Platform::Predicate::format(
                u"(deletionDate == nil AND (category == nil OR category.sourceType != 20)) AND "
                u"(title CONTAINS[c] %@ OR abbreviation CONTAINS[c] %@ OR plainText CONTAINS[c] %@)",
                {text, text, text}),
            {{QStringLiteral("category.title"), true}}, 40));
        benchmark::DoNotOptimize(found.value().size());
    }
    state.SetLabel(menuQueries[state.range(1)]);
}
BENCHMARK(menuSearchFetch)
    ->Args({100000, 0})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Reading the whole library into the index, as the menu does once.
void menuSearchIndexBuild(benchmark::State& state)
{
    Platform::ManagedObjectContext* context =
        bigLibrary(int(state.range(0))).controller->managedObjectContext();
    double megabytes = 0;
    for (auto _ : state) {
        // Taken before the index exists, so that the difference below covers both building it and
        // laying out its texts. The counter reports the figure of the last iteration.
        const qint64 before = residentBytes();
        SnippetSearchIndex index(context);
        index.search(QStringLiteral("x"), SearchScopes::text, nullptr); // its texts are laid out on first use
        megabytes = double(residentBytes() - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(index.size());
    }
    state.counters["index_MB"] = megabytes; // the resident memory the index adds
}
BENCHMARK(menuSearchIndexBuild)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One snippet edited: the notification brings its entry up to date.
void menuSearchIndexEdit(benchmark::State& state)
{
    Library& library = bigLibrary(int(state.range(0)));
    // Called for its effect: the index has to exist before the edits, or a run of this benchmark
    // alone would time edits that no index follows.
    bigIndex(int(state.range(0)));
    Platform::ManagedObjectContext* context = library.controller->managedObjectContext();
    const auto found = context->fetch(Platform::FetchRequest(QStringLiteral("Snippet"), {}, {}, 1));
    auto* snippet = qobject_cast<JtSnippet*>(found.value().first());
    int i = 0;
    for (auto _ : state) {
        // The rising number makes each value new, edit1, edit2 and so on, so that each iteration
        // is a real change.
        snippet->setAbbreviation(QStringLiteral("edit%1").arg(++i));
        // Handles the change within the iteration, instead of leaving it to a later turn of the
        // event loop outside the measurement.
        context->processPendingChanges();
    }
}
BENCHMARK(menuSearchIndexEdit)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The configuration and data folders are pointed into a temporary directory before the
    // application object exists, so that a run stays away from the user's own files. The offscreen
    // platform needs no display.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done while the application object and the temporary home still exist.
    bigLibraryInstance.reset();
    return 0;
}
