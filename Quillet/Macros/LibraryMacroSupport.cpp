#include "LibraryMacroSupport.h"

#include "JtSnippetMacroInterpreter.h"
#include "MacroTextAttachment.h"

#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SnippetSelection.h"

#include "Platform/Store/ManagedObjectContext.h"

namespace Quillet {

LibraryMacroSupport::LibraryMacroSupport(PersistenceController& controller, JtSnippetMacroInterpreter& interpreter)
    : m_controller(controller), m_interpreter(interpreter)
{
}

QString LibraryMacroSupport::expandedForTitle(const QString& text)
{
    Platform::AttributedString attributed(text);
    m_interpreter.processMacros(attributed, std::nullopt, false, {}, true);
    return attributed.string();
}

Platform::AttributedString LibraryMacroSupport::withTokens(const Platform::AttributedString& text)
{
    Platform::AttributedString tokens = text;
    m_interpreter.processMacros(tokens, std::nullopt, true, {}, false);
    return tokens;
}

Platform::AttributedString LibraryMacroSupport::withMacroStrings(const Platform::AttributedString& text)
{
    return MacroTextAttachment::macroText(text);
}

Platform::AttributedString LibraryMacroSupport::withSnippetsExpanded(const Platform::AttributedString& text)
{
    // Snippet references are expanded once the macro language offers it; until then the
    // preview shows the snippet's own text.
    return text;
}

std::optional<QString> LibraryMacroSupport::snippetTitle(const QString& abbreviation) const
{
    Platform::ManagedObjectContext* context = m_controller.managedObjectContext();
    if (!context || abbreviation.isEmpty())
        return std::nullopt;
    const auto found = context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"),
        Platform::Predicate::format(QStringLiteral("abbreviation == %@ AND ") + activeSnippetsPredicateFormat(),
                                    {abbreviation}),
        {}, 1));
    const auto snippets = objectsOfClass<JtSnippet>(found.valueOr({}));
    if (snippets.isEmpty())
        return std::nullopt;
    return snippets.first()->title();
}

void LibraryMacroSupport::install()
{
    SnippetMacroSupport::install(this);
    m_interpreter.setSnippetLookup(this);
}

void LibraryMacroSupport::uninstall() { SnippetMacroSupport::install(nullptr); }

void LibraryMacroSupport::installShared()
{
    static LibraryMacroSupport support(PersistenceController::shared(), JtSnippetMacroInterpreter::shared());
    support.install();
}

} // namespace Quillet
