// The snippet list of the editor on large libraries: how long until the list of All Snippets
// is ready on a freshly opened library, how long one keystroke of search takes to update the
// rows, and what painting a screenful costs once the list is scrolled far down (with the count
// of rows the delegate painted).
#include "Platform/Defaults.h"
#include "Platform/ManualClock.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Editor/List/SnippetListItemDelegate.h"
#include "Quillet/Editor/List/SnippetsListItemModel.h"
#include "Quillet/Editor/List/SnippetsListView.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Navigation/GlobalSubstitutionPreviewModel.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "bench/WidgetBenchmarkMain.h"
#include "tests/support/ScaleLibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

struct QuietReporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString&) override {}
    void saveFailed(const QString&) override {}
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& store(int snippets)
{
    static std::map<int, QString> stores;
    QString& path = stores[snippets];
    if (path.isEmpty()) {
        path = folder().filePath(QStringLiteral("library-%1.sqlite").arg(snippets));
        QuilletTest::ScaleLibrary library;
        library.snippets = snippets;
        // The delayed steps of making the library are dropped with this clock; under the
        // event loop's timers each snippet's would stay pending and slow every later event.
        Platform::ScopedManualClock clock;
        QString error;
        if (!library.make(path, &error))
            qFatal("%s", qPrintable(error));
    }
    return path;
}

// One opened library with the shell's models around it, as the editor window has them.
struct OpenLibrary {
    explicit OpenLibrary(int snippets)
        : controller({store(snippets), QString()}, &reporter),
          defaults(folder().filePath(QStringLiteral("Quillet-%1.conf").arg(snippets))),
          settings(defaults, nullptr),
          navigation({settings, controller, sheets2, preview, snippetList,
                      [](Quillet::JtSnippet*) { return Platform::AttributedString(); }})
    {
        defaults.remove(Quillet::SnippetsListItemModel::searchTextKey);
        all = controller.managedObjectContext()->insertNew<Quillet::JtCategory>(QStringLiteral("Category"));
        all->setType(Quillet::CategoryType::AllSnippets);
    }
    // `onWorker`: the list reads its rows on a worker, as in the editor window.
    Quillet::SnippetsListItemModel::Services services(bool onWorker = false)
    {
        return {controller.managedObjectContext(),
                settings,
                defaults,
                [this]() -> Quillet::SnippetSearchIndex& {
                    if (!index)
                        index = std::make_unique<Quillet::SnippetSearchIndex>(controller.managedObjectContext(),
                                                                              controller.persistentContainer());
                    return *index;
                },
                navigation,
                snippetList,
                onWorker ? controller.persistentContainer() : nullptr};
    }

    QuietReporter reporter;
    Quillet::PersistenceController controller;
    Platform::Defaults defaults;
    Quillet::SettingsController settings;
    Quillet::SheetsModel2 sheets2;
    Quillet::GlobalSubstitutionPreviewModel preview;
    Quillet::SnippetListModel snippetList;
    Quillet::NavigationModel navigation;
    std::unique_ptr<Quillet::SnippetSearchIndex> index;
    Quillet::JtCategory* all = nullptr;
};

// From a library just opened (nothing read yet) to the rows of All Snippets.
void listReadyOnAFreshLibrary(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<OpenLibrary>(int(state.range(0)));
        state.ResumeTiming();
        Quillet::SnippetsListItemModel model(library->services(), library->all);
        benchmark::DoNotOptimize(model.rowCount());
        state.PauseTiming();
        state.counters["rows"] = model.rowCount();
        library.reset();
        state.ResumeTiming();
    }
}

// One more character typed into the search field ("ab1" to "ab12", and so on for other
// digits); the shorter text was searched just before, as while typing.
void searchKeystroke(benchmark::State& state)
{
    OpenLibrary library(int(state.range(0)));
    Quillet::SnippetsListItemModel model(library.services(), library.all);
    int digit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Away from the texts below, so that nothing of them is remembered.
        model.setSearchText(QStringLiteral("zz%1").arg(digit));
        model.setSearchText(QStringLiteral("ab%1").arg(digit));
        state.ResumeTiming();
        model.setSearchText(QStringLiteral("ab%1%2").arg(digit).arg((digit + 3) % 10));
        benchmark::DoNotOptimize(model.rowCount());
        digit = (digit + 1) % 10;
    }
    state.counters["rows"] = double(model.rowCount());
}

// The first character typed, or a pasted text: a pass over every text. The shared index is
// made before (its making is counted once, as "index_made_ms"). Between the runs the search
// is cleared again, which puts every row back (the longest time as "cleared_ms").
void searchFirstKeystroke(benchmark::State& state)
{
    OpenLibrary library(int(state.range(0)));
    Quillet::SnippetsListItemModel model(library.services(), library.all);
    QElapsedTimer made;
    made.start();
    model.setSearchText(QStringLiteral("zz"));
    state.counters["index_made_ms"] = double(made.elapsed());
    int digit = 0;
    double cleared = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer clearing;
        clearing.start();
        model.setSearchText(QString());
        cleared = std::max(cleared, double(clearing.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
        model.setSearchText(QStringLiteral("ab%1").arg(digit + 1));
        benchmark::DoNotOptimize(model.rowCount());
        digit = (digit + 1) % 10;
    }
    state.counters["rows"] = double(model.rowCount());
    state.counters["cleared_ms"] = cleared;
}

// The list of All Snippets opened on a freshly opened library, as the editor shows it, with its
// rows and the shared search index it makes a moment later read on workers as the program reads
// them; with the argument 1 a search text is stored, so the list opens on a search. A timer that
// fires whenever the main thread is free measures how long each step held it. "longest_step_ms"
// is the longest of all steps from the list being made until its rows are in and the index is
// ready, the first step (the one that makes and shows the list) included; "open_ms" is that
// first step, "rows_ms" the time until the rows are in, "ready_ms" until both are; each the
// worst of the runs. A list over a small library is shown first, so that what the first window
// of a process costs (the style, the fonts) is not counted as the list's.
void editorListOpensWithItsSearchIndex(benchmark::State& state)
{
    {
        OpenLibrary small(10);
        Quillet::SnippetsListView view({small.services(), small.controller, [] {}}, small.all);
        view.show();
        QCoreApplication::processEvents();
    }
    double worstStep = 0, worstOpen = 0, worstRows = 0, worstReady = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<OpenLibrary>(int(state.range(0)));
        if (state.range(1))
            library->defaults.setString(Quillet::SnippetsListItemModel::searchTextKey, QStringLiteral("e"));
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        double longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, double(now - last) / 1e6);
            last = now;
        });
        QElapsedTimer opening;
        opening.start();
        Quillet::SnippetsListView view({library->services(true), library->controller, [] {}}, library->all);
        view.resize(400, 700);
        view.show();
        const double open = double(opening.nsecsElapsed()) / 1e6;
        longest = open;
        heartbeat.start();
        last = clock.nsecsElapsed();
        double rows = view.model().isLoaded() ? open : 0;
        while ((!view.model().isLoaded() || !library->index || !library->index->isReady()) &&
               opening.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (rows == 0 && view.model().isLoaded())
                rows = double(opening.nsecsElapsed()) / 1e6;
        }
        const double ready = double(opening.nsecsElapsed()) / 1e6;
        heartbeat.stop();
        worstStep = std::max(worstStep, longest);
        worstOpen = std::max(worstOpen, open);
        worstRows = std::max(worstRows, rows);
        worstReady = std::max(worstReady, ready);
        state.counters["longest_step_ms"] = worstStep;
        state.counters["open_ms"] = worstOpen;
        state.counters["rows_ms"] = worstRows;
        state.counters["ready_ms"] = worstReady;
        state.counters["row_count"] = view.model().rowCount();
        library.reset();
        state.ResumeTiming();
    }
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The memory the list of All Snippets and the shared index hold, as resident megabytes more
// than the library just opened: the list shown ("shown_MB"), searched for a text that most
// snippets hold and then for a rarer one ("searched_MB"), and once the list and the index are
// gone, as when the editor is closed ("after_MB").
void memoryOfASearchedList(benchmark::State& state)
{
    for (auto _ : state) {
        auto library = std::make_unique<OpenLibrary>(int(state.range(0)));
        const double opened = residentMegabytes();
        double shown = 0, searched = 0;
        {
            Quillet::SnippetsListItemModel model(library->services(), library->all);
            shown = residentMegabytes() - opened;
            model.setSearchText(QStringLiteral("e"));
            model.setSearchText(QStringLiteral("invoice"));
            searched = residentMegabytes() - opened;
            model.setSearchText(QString());
        }
        library->index.reset();
        QCoreApplication::processEvents();
        state.counters["shown_MB"] = shown;
        state.counters["searched_MB"] = searched;
        state.counters["after_MB"] = residentMegabytes() - opened;
        library.reset();
    }
}

// Counts the rows the list paints.
class CountingDelegate : public Quillet::SnippetListItemDelegate {
public:
    using SnippetListItemDelegate::SnippetListItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++painted;
        SnippetListItemDelegate::paint(painter, option, index);
    }
    mutable int painted = 0;
};

// A screenful painted after scrolling to the middle of the list.
void paintAScreenful(benchmark::State& state)
{
    OpenLibrary library(int(state.range(0)));
    Quillet::SnippetsListView view({library.services(), library.controller, [] {}}, library.all);
    auto* delegate = new CountingDelegate(library.settings, &view);
    view.listView().setItemDelegate(delegate);
    view.resize(400, 700);
    QElapsedTimer laidOut;
    laidOut.start();
    view.show();
    // The rows are laid out in batches between events; until the scroll range stops growing.
    QScrollBar* bar = view.listView().verticalScrollBar();
    QElapsedTimer waited;
    waited.start();
    for (int stable = 0, last = -1; stable < 20 && waited.elapsed() < 20000; ++stable) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
        if (bar->maximum() != last || last <= 0) {
            last = bar->maximum();
            stable = 0;
        }
    }
    state.counters["full_layout_ms"] = double(laidOut.elapsed());
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        bar->setValue(bar->maximum() / 2 + (step++ % 2) * 600);
        delegate->painted = 0;
        QPainter painter(&image);
        view.render(&painter);
    }
    state.counters["rows_painted"] = delegate->painted;
    state.counters["rows"] = view.model().rowCount();
}

BENCHMARK(listReadyOnAFreshLibrary)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(searchFirstKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(editorListOpensWithItsSearchIndex)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paintAScreenful)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(memoryOfASearchedList)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
