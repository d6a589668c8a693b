#pragma once

#include "SnippetLookup.h"

#include "Quillet/Library/SnippetMacroSupport.h"

namespace Quillet {

class JtSnippetMacroInterpreter;
class PersistenceController;

// The macro language for the library's snippet content (titles, editor tokens), and the
// library's active snippets for the macro language's snippet macros.
class LibraryMacroSupport final : public SnippetMacroSupport, public SnippetLookup {
public:
    LibraryMacroSupport(PersistenceController& controller, JtSnippetMacroInterpreter& interpreter);

    QString expandedForTitle(const QString& text) override;
    Platform::AttributedString withTokens(const Platform::AttributedString& text) override;
    Platform::AttributedString withMacroStrings(const Platform::AttributedString& text) override;
    Platform::AttributedString withSnippetsExpanded(const Platform::AttributedString& text) override;

    // Among the snippets neither in the trash nor in the public section.
    std::optional<QString> snippetTitle(const QString& abbreviation) const override;

    // Makes the shared controller and interpreter use each other; called once at start-up.
    static void installShared();
    // The same for a controller and interpreter of a test; undone by uninstall().
    void install();
    static void uninstall();

private:
    PersistenceController& m_controller;
    JtSnippetMacroInterpreter& m_interpreter;
};

} // namespace Quillet
