// The keyboard monitor's work for one typed key with a large library, in last-symbol mode with
// expansion within words on: every key looks up the whole buffer and its 29 endings.
#include "Platform/Defaults.h"
#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Notifications/FakeNotifier.h"
#include "Platform/Pasteboard/FakePasteboard.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Expansion/AbbreviationIndex.h"
#include "Quillet/Expansion/AbbreviationsMonitor.h"
#include "Quillet/Expansion/AccessibilityManager.h"
#include "Quillet/Expansion/FillInPresenter.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/Expansion/StoreExpansionLibrary.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

using namespace Quillet;

// A store of `count` snippets in a temporary folder. `folder` is declared before `container`, so
// the container is destroyed first and the folder's files are removed only after that.
struct Library {
    QTemporaryDir folder;
    std::unique_ptr<Platform::PersistentContainer> container;

    explicit Library(int count)
    {
        container =
            std::make_unique<Platform::PersistentContainer>(QStringLiteral("Quillet"), libraryModel());
        Platform::StoreDescription description;
        description.path = QDir(folder.path()).filePath(QStringLiteral("library.sqlite"));
        description.remoteChangeNotifications = false;
        if (auto failure = container->loadPersistentStore(description))
            qFatal("%s", qPrintable(failure->message));
        Platform::ManagedObjectContext* context = container->viewContext();
        for (int i = 0; i < count; ++i) {
            auto* snippet = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
            // The abbreviations run ab0, ab1, ab2 and so on, so none holds the letter q that
            // monitorWorkPerKey types; its lookups find nothing.
            snippet->setPrimitiveValue(u"abbreviation", QStringLiteral("ab%1").arg(i));
            snippet->setPrimitiveValue(u"plainText", QStringLiteral("Snippet %1").arg(i));
        }
        // One save after the loop takes in the whole library. A failure ends the program, as
        // figures from a partly filled store would mean nothing.
        if (auto failure = context->save())
            qFatal("%s", qPrintable(failure->message));
    }
};

// Made once: Google Benchmark runs the function several times to settle on a count.
Library& sharedLibrary(int count)
{
    static std::map<int, std::unique_ptr<Library>> libraries;
    // For a new count operator[] puts a null pointer into the map. `library` refers to that slot,
    // so the assignment below fills the map itself, and a later call with the same count gets the
    // finished library.
    auto& library = libraries[count];
    if (!library)
        library = std::make_unique<Library>(count);
    return *library;
}

// Wires a real monitor to fake keyboard, pasteboard and notifier, fills its buffer, and only then
// times single keys.
void monitorWorkPerKey(benchmark::State& state)
{
    Library& library = sharedLibrary(int(state.range(0)));
    // The settings live in a folder of this run, so the user's own preferences are neither read
    // nor changed.
    QTemporaryDir settingsFolder;
    Platform::Defaults standard(QDir(settingsFolder.path()).filePath(QStringLiteral("Quillet.conf")));
    Platform::Defaults group(QDir(settingsFolder.path()).filePath(QStringLiteral("group.conf")));
    SettingsController settings(standard, &group);
    settings.setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
    settings.setExpandAbbreviationWithinWord(true);

    Platform::FakeKeyboardService keyboard;
    keyboard.setFrontmostApplicationId(QStringLiteral("org.example.Editor"));
    Platform::FakePasteboard pasteboard;
    Platform::FakeNotifier notifier;
    CancellingFillInPresenter fillIn;
    JtSnippetMacroInterpreter interpreter;
    PasteController paste(keyboard, pasteboard, notifier, settings, interpreter, fillIn);
    StoreExpansionLibrary expansionLibrary(library.container->viewContext());
    AccessibilityManager accessibility(keyboard, settings, nullptr, {});
    AbbreviationsMonitor monitor(keyboard, expansionLibrary, paste, settings, accessibility);
    // Expansion is switched on before updateMonitoring, so that the monitor is brought up to date
    // with the final settings.
    settings.storeAbbreviationsEnabled(true);
    monitor.updateMonitoring();

    // A buffer longer than the endings, of letters that end no abbreviation.
    for (int i = 0; i < 40; ++i)
        keyboard.typeKey(12, QStringLiteral("q"));
    // Typing yet another q leaves the buffer with the same kind of content, so each iteration does
    // the same work.
    for (auto _ : state)
        benchmark::DoNotOptimize(keyboard.typeKey(12, QStringLiteral("q")));
    // An expansion would have added paste work to the timed keys, so the result is then marked as
    // an error.
    if (paste.isBusy())
        state.SkipWithError("an expansion started");
    // The whole buffer and its 29 endings: 1 + 29 = 30. The figure is a constant, not counted
    // during the run.
    state.counters["lookups_per_key"] = 30;
}
BENCHMARK(monitorWorkPerKey)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What the index of the active abbreviations costs: building it, and the heap it holds.
void abbreviationIndex(benchmark::State& state)
{
    // Keys and texts are made before the loop, which leaves their cost out of the time.
    QList<QUuid> keys;
    QStringList abbreviations;
    for (int i = 0; i < state.range(0); ++i) {
        keys.append(QUuid::createUuid());
        abbreviations.append(QStringLiteral("ab%1").arg(i));
    }
    std::size_t held = 0;
    for (auto _ : state) {
        // Bytes in allocated heap blocks before the index exists; the difference taken below is
        // what filling it added.
        const std::size_t before = mallinfo2().uordblks;
        AbbreviationIndex index;
        for (qsizetype i = 0; i < keys.size(); ++i)
            index.set(keys[i], abbreviations[i]);
        // Read while the index is still alive. It is destroyed at the end of the iteration, so the
        // measured time includes releasing it. The counter shows the last iteration's value.
        held = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(index.size());
    }
    state.counters["heap_MB"] = double(held) / (1024.0 * 1024.0);
}
BENCHMARK(abbreviationIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is made, so this has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
