// Importing 10,000 records of a CSV file and of a property-list collection through the stepped
// import: time, the process's peak memory, and the longest the main thread went without turning
// its event loop (counter "longest_block_ms"; the steps aim at 15 ms).
#include "Platform/PropertyList/PropertyList.h"
#include "Quillet/ImportExport/SnippetImporter.h"
#include "Quillet/ImportExport/Windows/CsvImportOptionsModel.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace Quillet;
using Platform::PropertyList;

// A store that can't be opened or saved ends the program, so no time is reported for an import
// that was not kept.
struct Reporter final : PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { qFatal("%s", qPrintable(message)); }
    void saveFailed(const QString& message) override { qFatal("%s", qPrintable(message)); }
};

// Both generators make this many records and runImport insists on the same number of snippets, so
// a change here reaches both sides.
constexpr int records = 10000;

// Answers the full path. The file is closed as the function returns, so the bytes are written out
// before the caller hands the path on.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(bytes);
    return file.fileName();
}

// Each record takes two lines of the file, because its quoted text holds a line break: 10,000
// records and the header make 20,001 lines. The quoted comma must not split the field either.
// Record 7 has the title "Snippet 7" and the abbreviation "ab7".
QByteArray csvText()
{
    QByteArray text("Title,Abbreviation,Text\n");
    for (int i = 0; i < records; ++i)
        text += QStringLiteral("Snippet %1,ab%1,\"Text of snippet %1, with a comma\nand a second line\"\n")
                    .arg(i)
                    .toUtf8();
    return text;
}

// A binary property list: a dictionary whose "snippetsTE2" entry is the array of records, each a
// dictionary of three strings.
QByteArray collection()
{
    PropertyList list = PropertyList::array();
    for (int i = 0; i < records; ++i) {
        PropertyList record = PropertyList::dictionary();
        record.insert(QStringLiteral("label"), PropertyList::string(QStringLiteral("Snippet %1").arg(i)));
        record.insert(QStringLiteral("abbreviation"), PropertyList::string(QStringLiteral("te%1").arg(i)));
        record.insert(QStringLiteral("plainText"), PropertyList::string(QStringLiteral("Text of snippet %1").arg(i)));
        list.append(record);
    }
    PropertyList top = PropertyList::dictionary();
    top.insert(QStringLiteral("snippetsTE2"), list);
    return top.toBinary();
}

// Runs `start` and the event loop until the import reports; answers the longest gap between
// two turns of the loop.
qint64 runImport(const std::function<void(SnippetImportService::Finished)>& start)
{
    QEventLoop loop;
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer turns;
    // With interval 0 the timer fires whenever the loop has handled its waiting events, so the
    // time between two firings is how long other work held the main thread.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.elapsed());
        sinceTurn.restart();
    });
    // Started before the import, so that work done directly inside `start` counts towards the
    // first gap.
    sinceTurn.start();
    turns.start();
    // The import may report before `start` returns. quit() has no effect on a loop that isn't
    // running yet, and exec() would then wait forever, so the flag decides whether the loop is
    // entered.
    bool done = false;
    // The callback refers to locals of this function, which stay valid because it doesn't return
    // before the report has come. A wrong number of snippets ends the program.
    start([&](const SnippetImportReport& report) {
        if (report.snippets.size() != records)
            qFatal("made %lld snippets", qlonglong(report.snippets.size()));
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return longest;
}

void report(benchmark::State& state, qint64 longest)
{
    // Linux gives ru_maxrss in KiB, so 204,800 becomes 200 MiB. It is the highest value since the
    // process started: a benchmark that runs second can't show less than the first one reached.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["longest_block_ms"] = double(longest);
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024.0;
}

// Gives each iteration an empty library of its own and passes it to `start`, which has to begin
// the import and see that `finished` is called. Making the library is not timed.
template <typename Start>
void importBenchmark(benchmark::State& state, Start&& start)
{
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The order of these locals matters: they are destroyed in reverse, so the importer goes
        // before the controller it uses, and the controller before its reporter and the folder
        // with its store.
        QTemporaryDir folder;
        Reporter reporter;
        PersistenceController controller(
            PersistenceController::Locations{folder.filePath(QStringLiteral("private.sqlite")), QString()}, &reporter);
        JtCategory* all = controller.fetchOrCreateCategory(CategoryType::AllSnippets);
        SnippetImporter importer(controller);
        // From here the clock also covers what `start` does, such as writing the input file, and
        // the destruction of the locals at the end of the iteration.
        state.ResumeTiming();
        longest = std::max(longest, runImport([&](SnippetImportService::Finished finished) {
            start(folder, importer, controller, all, std::move(finished));
        }));
    }
    report(state, longest);
}

void importCsv(benchmark::State& state)
{
    // Built once before the loop, so generating the text is not part of the measured time.
    const QByteArray text = csvText();
    CsvImportOptionsModel model;
    importBenchmark(state, [&](QTemporaryDir& folder, SnippetImporter& importer, PersistenceController& controller,
                               JtCategory* all, SnippetImportService::Finished finished) {
        // What the options window does: the file read and parsed on a worker, the columns
        // chosen when it is in, the rows mapped on confirmation.
        model.setFiles({writeFile(folder, QStringLiteral("rows.csv"), text)});
        // Set before load(), so the callback is in place when the rows arrive. It keeps its own
        // copy of `finished`, because this function has returned by the time a worker is done; the
        // importer and controller it refers to live until runImport returns.
        model.setLoaded([&model, &importer, &controller, all, finished = std::move(finished)] {
            // The column numbers follow the header written by csvText: 0 is Title, 1 is
            // Abbreviation, 2 is Text.
            model.setColumn(CsvImportOptionsModel::Field::title, 0);
            model.setColumn(CsvImportOptionsModel::Field::abbreviation, 1);
            model.setColumn(CsvImportOptionsModel::Field::text, 2);
            // The import below needs the mapped records, so a refused confirmation ends the
            // program instead of leaving the loop waiting.
            if (!model.confirm())
                qFatal("one file, one confirmation");
            importer.importRecords(all, model.records(), false, controller.managedObjectContext(), finished);
        });
        model.load();
    });
}
BENCHMARK(importCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

void importCollection(benchmark::State& state)
{
    const QByteArray bytes = collection();
    importBenchmark(state, [&](QTemporaryDir& folder, SnippetImporter& importer, PersistenceController& controller,
                               JtCategory* all, SnippetImportService::Finished finished) {
        // The importer gets only the path here; no options model or column choice comes in between
        // as with CSV.
        const QString path = writeFile(folder, QStringLiteral("many.textexpander"), bytes);
        importer.startImport(all, {path}, false, controller.managedObjectContext(), std::move(finished));
    });
}
BENCHMARK(importCollection)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Configuration and data folders are moved to a temporary home before the application starts,
    // which keeps the user's own files out of the run. Declared before `app`, the folder is
    // removed after it is gone.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
