// The library-wide labeled-macro query over 10,000 snippets, and assembling a filled-in text.
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/SubstitutionHelper.h"
#include "tests/Macros/FakeSnippetLibrary.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Quillet;

void labeledMacros10000Snippets(benchmark::State& state)
{
    QuilletTest::FakeSnippetLibrary library;
    // The names run from Name0 to Name99 and then repeat: snippet 1234 gets Name34, so 10,000
    // snippets hold 100 different text field names. The options and date macros are of other types
    // than the one the query asks for.
    for (int i = 0; i < 10000; ++i)
        library.add(QString::number(i),
                    QStringLiteral("Dear %textfield:name=Name%1:textfield%, your order "
                                   "%options:name=Size:default=0:name0=S:name1=M:options% ships "
                                   "%date:dateLength=short:timeLength=none:date%.")
                        .arg(i % 100));
    // The interpreter is given the address of the library, which is therefore declared first and
    // destroyed last.
    JtSnippetMacroInterpreter interpreter{
        JtSnippetMacroInterpreter::Environment{{}, {}, nullptr, &library, &library}};
    for (auto _ : state)
        benchmark::DoNotOptimize(interpreter.labeledMacros(MacroType::textField));
}

void buildReplacementString100Answers(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("Line %1: %textfield:name=F%2:default=x:textfield% and %clipboard%\n")
                    .arg(i)
                    .arg(i % 10);
    JtSnippetMacroInterpreter interpreter{
        JtSnippetMacroInterpreter::Environment{{}, {}, nullptr, nullptr, nullptr}};
    // Built ahead of the loop, so that only the assembling is timed. The lambda answers for the
    // clipboard with a fixed text.
    SubstitutionHelper helper(Platform::AttributedString(text), false, nullptr,
                              SubstitutionEnvironment{&interpreter, [] { return QStringLiteral("clip"); }});
    for (auto _ : state)
        benchmark::DoNotOptimize(helper.buildReplacementString(false, true));
}

} // namespace

BENCHMARK(labeledMacros10000Snippets)->Unit(benchmark::kMillisecond);
BENCHMARK(buildReplacementString100Answers)->Unit(benchmark::kMicrosecond);
