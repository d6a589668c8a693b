// The preferences the keyboard monitor reads on every typed key.
#include "Quillet/Preferences/SettingsController.h"

#include "Platform/Defaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Declaration order matters: the two Defaults are built from the path of `dir`, and `settings`
// from both of them. Destruction runs in reverse, so the folder goes last.
struct Fixture {
    QTemporaryDir dir;
    Platform::Defaults standard{QDir(dir.path()).filePath(QStringLiteral("Quillet.conf"))};
    Platform::Defaults group{QDir(dir.path()).filePath(QStringLiteral("group.conf"))};
    Quillet::SettingsController settings{standard, &group};
};

void delimiterLookup(benchmark::State& state)
{
    Fixture fixture;
    // Set once before the loop, so writing the preference is not timed. The mask has four bits
    // set, 8199 in all.
    fixture.settings.setAbbreviationDelimiterKey(Quillet::DelimiterKeys(1 | 2 | 4 | 8192));
    const QChar typed = u',';
    // The key strings are asked for again in each iteration, so the time covers getting them as
    // well as the search for the comma.
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.settings.activeAbbreviationKeyStrings().contains(typed));
}
BENCHMARK(delimiterLookup);

void perKeystrokePreferences(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.settings.abbreviationsEnabled());
        benchmark::DoNotOptimize(fixture.settings.abbreviationsTriggerType());
        benchmark::DoNotOptimize(fixture.settings.expandAbbreviationWithinWord());
    }
}
BENCHMARK(perKeystrokePreferences);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
