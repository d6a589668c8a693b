// The snippet editor on large snippets: what one keystroke costs in a 5 MB plain snippet and in
// a 1 MB formatted one, what storing the edited text costs once typing pauses, and what
// selecting such a snippet costs. The view, its coordinator and the library are the editor's own.
#include "Platform/ManualClock.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Text/SnippetEditorTextCoordinator.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LibraryMacroSupport.h"
#include "Quillet/Preferences/SettingsController.h"
#include "bench/WidgetBenchmarkMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace Quillet;

struct QuietReporter final : PersistenceFailureReporter {
    void storeUnavailable(const QString&) override {}
    void saveFailed(const QString&) override {}
};

// Lines of prose with a macro now and then, up to `bytes`.
QString plainText(qsizetype bytes)
{
    QString text;
    text.reserve(bytes);
    for (int line = 0; text.size() < bytes; ++line) {
        text += QStringLiteral("The quick brown fox jumps over the lazy dog, line %1 of the snippet. ").arg(line);
        if (line % 200 == 0)
            text += QStringLiteral("%clipboard% ");
        text += QLatin1Char('\n');
    }
    return text;
}

// Paragraphs of plain, bold and coloured runs, up to `bytes` of text.
Platform::AttributedString formattedText(qsizetype bytes)
{
    Platform::TextAttributes plain = JtSnippet::defaultTextAttributes();
    Platform::TextAttributes bold = plain;
    bold.setBold(true);
    Platform::TextAttributes red = plain;
    red.setForegroundColor(QColor(251, 2, 7));
    Platform::AttributedString text;
    for (int i = 0; text.length() < bytes; ++i) {
        text.append(QStringLiteral("Formatted text with a few words, paragraph %1: ").arg(i), plain);
        text.append(QStringLiteral("bold"), bold);
        text.append(QStringLiteral(" and red "), red);
        text.append(i % 100 == 0 ? QStringLiteral("%clipboard%\n") : QStringLiteral("words\n"), plain);
    }
    return text;
}

// A library with one large plain and one large formatted snippet, shown in the editor's view.
struct Editor {
    Editor()
        : controller({dir.filePath(QStringLiteral("private.sqlite")), QString()}, &reporter),
          macros(controller, JtSnippetMacroInterpreter::shared())
    {
        macros.install();
        SettingsController::shared().setOpenMacroSettingsAfterInsert(false);
        Platform::ManagedObjectContext* context = controller.managedObjectContext();
        plain = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        plain->setFormatted(SnippetType::plainText);
        plain->setAttributedStringTextWithAttachmetns(Platform::AttributedString(plainText(5 * 1024 * 1024)));
        formatted = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        formatted->setFormatted(SnippetType::formatted);
        formatted->setTextFromAttributedString(formattedText(1024 * 1024));
        clock->advance(1);
        controller.save();
        view.resize(800, 600);
        coordinator = std::make_unique<SnippetEditorTextCoordinator>(view, [this] { return selection; });
        QObject::connect(&view, &QTextEdit::textChanged, coordinator.get(),
                         &SnippetEditorTextCoordinator::textDidChange);
    }
    ~Editor() { LibraryMacroSupport::uninstall(); }

    void select(JtSnippet* snippet)
    {
        selection = {snippet};
        coordinator->show(snippet);
    }
    void type(QChar character)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&view, &release);
    }

    Platform::ScopedManualClock clock;
    QTemporaryDir dir;
    QuietReporter reporter;
    PersistenceController controller;
    LibraryMacroSupport macros;
    JtSnippet* plain = nullptr;
    JtSnippet* formatted = nullptr;
    QList<JtSnippet*> selection;
    JtSnippetEditorTextView view;
    std::unique_ptr<SnippetEditorTextCoordinator> coordinator;
};

// Released at the end of main: as a static it would outlive the library's own statics.
std::unique_ptr<Editor> editorInstance;

Editor& editor()
{
    if (!editorInstance)
        editorInstance = std::make_unique<Editor>();
    return *editorInstance;
}

JtSnippet* snippetOf(Editor& e, const benchmark::State& state)
{
    return state.range(0) == 0 ? e.plain : e.formatted;
}

// A key typed in the middle of the text, as the user's typing reaches the view.
void keystroke(benchmark::State& state)
{
    Editor& e = editor();
    e.select(snippetOf(e, state));
    e.view.setSelectedTextRange({e.view.document()->characterCount() / 2, 0});
    for (auto _ : state)
        e.type(QLatin1Char('x'));
    // What was typed is stored before the next benchmark switches snippets.
    e.clock->advance(2);
}
BENCHMARK(keystroke)->Arg(0)->Arg(1)->ArgNames({"formatted"})->Unit(benchmark::kMillisecond);

// One key and then a pause long enough for the text to be written back to the snippet.
void keystrokeAndStore(benchmark::State& state)
{
    Editor& e = editor();
    e.select(snippetOf(e, state));
    e.view.setSelectedTextRange({e.view.document()->characterCount() / 2, 0});
    for (auto _ : state) {
        e.type(QLatin1Char('y'));
        e.clock->advance(2);
    }
}
BENCHMARK(keystrokeAndStore)->Arg(0)->Arg(1)->ArgNames({"formatted"})->Unit(benchmark::kMillisecond);

// Selecting the large snippet after a small one, as a click in the list does.
void selectSnippet(benchmark::State& state)
{
    Editor& e = editor();
    JtSnippet* small = e.controller.managedObjectContext()->insertNew<JtSnippet>(QStringLiteral("Snippet"));
    small->setFormatted(SnippetType::plainText);
    small->setAttributedStringTextWithAttachmetns(Platform::AttributedString(QStringLiteral("small")));
    JtSnippet* large = snippetOf(e, state);
    for (auto _ : state) {
        e.select(small);
        e.select(large);
    }
}
BENCHMARK(selectSnippet)->Arg(0)->Arg(1)->ArgNames({"formatted"})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] { editorInstance.reset(); });
}
