#pragma once

#include "MacroSnippet.h"
#include "SnippetLookup.h"

#include "Quillet/Library/SnippetMacroSupport.h"

#include <QHash>

#include <memory>

namespace Quillet {

class JtSnippet;
class JtSnippetMacroInterpreter;
class PersistenceController;

// The macro language for the library's snippet content (titles, editor tokens, references),
// and the library's snippets for the macro language's snippet macros and labeled macros.
class LibraryMacroSupport final : public SnippetMacroSupport, public SnippetLookup, public MacroSnippetLibrary {
public:
    LibraryMacroSupport(PersistenceController& controller, JtSnippetMacroInterpreter& interpreter);

    QString expandedForTitle(const QString& text) override;
    Platform::AttributedString withTokens(const Platform::AttributedString& text) override;
    Platform::AttributedString withMacroStrings(const Platform::AttributedString& text) override;
    Platform::AttributedString withSnippetsExpanded(const Platform::AttributedString& text) override;

    // Both among the snippets neither in the trash nor in the public section, so that the
    // preview and the paste name the same snippet.
    std::optional<QString> snippetTitle(const QString& abbreviation) const override;
    std::optional<ReferencedSnippet> snippetContent(const QString& abbreviation) const override;
    // The active snippets, each behind one adapter for as long as it lives.
    QList<MacroSnippet*> activeSnippets() override;
    MacroSnippet* snippetOf(QObject* record) override;

    // Makes the shared controller and interpreter use each other; called once at start-up.
    static void installShared();
    // The same for a controller and interpreter of a test; undone by uninstall().
    void install();
    static void uninstall();

private:
    class Snippet;
    MacroSnippet* adapter(JtSnippet* snippet);
    JtSnippet* activeSnippet(const QString& abbreviation) const;

    PersistenceController& m_controller;
    JtSnippetMacroInterpreter& m_interpreter;
    QHash<JtSnippet*, std::shared_ptr<Snippet>> m_adapters;
};

} // namespace Quillet
