// processMacros on a 10 KB snippet with 50 macros, in both modes.
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

using namespace Quillet;

// About 10 KB of prose with 50 macros of every kind spread through it, in one paragraph or
// in paragraphs of about 200 characters.
QString snippetText(bool paragraphs = false)
{
    // Ten macros for fifty places, so each one appears five times.
    const QStringList macros{
        QStringLiteral("%textfield:name=Customer:default=Sir:textfield%"),
        QStringLiteral("%options:name=Size:default=0:name0=S:name1=M:options%"),
        QStringLiteral("%date:dateLength=short:timeLength=short:math=1:mathType=days:showPicker=0:date%"),
        QStringLiteral("%snippet:abbreviation=sig:snippet%"),
        QStringLiteral("%clipboard:pasteText=1:clipboard%"),
        QStringLiteral("%specialKey:value=tab:specialKey%"),
        QStringLiteral("%date:dateLength=custom:dateFormat=(!(percent)!)dd.(!(percent)!)MM:timeLength=none:date%"),
        QStringLiteral("%specialKey:code=8:modFlags=1048576:specialKey%"),
        QStringLiteral("%textfield:default=x:textfield%"),
        QStringLiteral("%cursor%"),
    };
    const QString prose = QStringLiteral("Thank you for your message about the order; we will ship it soon. ");
    QString text;
    for (int i = 0; i < 50; ++i) {
        // Pads with whole sentences until the macro would end at or beyond the next multiple of
        // 200. The first macro has 47 characters, so the text must reach 153; three sentences of
        // 66 make 198, and the macro ends at 245. The goal is counted from the start of the text,
        // so such overshoot does not add up.
        while (text.size() < (i + 1) * 200 - macros[i % macros.size()].size())
            text += prose;
        text += macros[i % macros.size()];
        if (paragraphs)
            text += u'\n';
    }
    return text;
}

// The shared body of the four processMacros benchmarks: tokens chooses the mode, paragraphs the
// layout of the text.
void run(benchmark::State& state, bool tokens, bool paragraphs = false)
{
    // A fixed locale and time zone keep the date macros from depending on the settings of the
    // machine.
    JtSnippetMacroInterpreter interpreter(JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, nullptr});
    const QString source = snippetText(paragraphs);
    for (auto _ : state) {
        // Each iteration gets a fresh text, so none works on what an earlier one left behind, and
        // the time for making it is not counted.
        state.PauseTiming();
        Platform::AttributedString text(source);
        state.ResumeTiming();
        auto result = interpreter.processMacros(text, std::nullopt, tokens, {}, false);
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes"] = double(source.toUtf8().size());
    // Counted by the finder itself, so the report shows how many of the fifty placed macros it
    // recognizes.
    state.counters["macros"] = double(interpreter.findMacros(source).size());
}

void processMacrosExpansion(benchmark::State& state) { run(state, false); }
void processMacrosTokens(benchmark::State& state) { run(state, true); }
void processMacrosExpansionParagraphs(benchmark::State& state) { run(state, false, true); }
void processMacrosTokensParagraphs(benchmark::State& state) { run(state, true, true); }

void findMacros10KB(benchmark::State& state)
{
    JtSnippetMacroInterpreter interpreter;
    const QString source = snippetText();
    for (auto _ : state)
        benchmark::DoNotOptimize(interpreter.findMacros(source));
}

// Start tokens without end tokens: the search stays linear in the text.
void findMacrosUnterminated(benchmark::State& state)
{
    JtSnippetMacroInterpreter interpreter;
    QString source;
    // The piece is 25 characters long, so the sizes 100,000 and 200,000 take exactly 4,000 and
    // 8,000 copies.
    while (source.size() < state.range(0))
        source += QStringLiteral("%date:x %options %cursor ");
    for (auto _ : state)
        benchmark::DoNotOptimize(interpreter.findMacros(source));
}

} // namespace

BENCHMARK(processMacrosExpansion)->Unit(benchmark::kMicrosecond);
BENCHMARK(processMacrosTokens)->Unit(benchmark::kMicrosecond);
BENCHMARK(processMacrosExpansionParagraphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(processMacrosTokensParagraphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(findMacros10KB)->Unit(benchmark::kMicrosecond);
// Two sizes, one double the other: with a linear search the time about doubles, while a quadratic
// one would take four times as long.
BENCHMARK(findMacrosUnterminated)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Rich text needs a GUI application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen when this object is made, so the variable has to be set before
    // it. A value already in the environment is kept.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
