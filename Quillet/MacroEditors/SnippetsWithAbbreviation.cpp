/*
 * Fetches the snippets that a macro can name by abbreviation and builds the title and tool tip
 * under which each is listed.
 */
#include "SnippetsWithAbbreviation.h"

#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SnippetSelection.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <QCoreApplication>
#include <algorithm>

namespace Quillet::SnippetsWithAbbreviation {

QList<JtSnippet*> fetch(PersistenceController& persistence)
{
    Platform::ManagedObjectContext* context = persistence.managedObjectContext();
    if (!context)
        return {};
    const auto found = context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"),
        Platform::Predicate::format(QStringLiteral("(abbreviation != nil) AND ") + activeSnippetsPredicateFormat(), {})));
    // A failed fetch counts as an empty list, so callers can't tell it from a library without such
    // snippets.
    QList<JtSnippet*> snippets = objectsOfClass<JtSnippet>(found.valueOr({}));
    // An empty abbreviation names nothing that a reference could find.
    snippets.removeIf([](JtSnippet* snippet) { return snippet->abbreviation().isEmpty(); });
    // Stable, so snippets that share an abbreviation stay in the order of the fetch. The
    // comparison goes by character code: "Zed" comes before "abc".
    std::stable_sort(snippets.begin(), snippets.end(),
                     [](JtSnippet* a, JtSnippet* b) { return a->abbreviation() < b->abbreviation(); });
    return snippets;
}

QString itemTitle(JtSnippet& snippet)
{
    // Both values go in with one call, so a "%2" inside an abbreviation stays as typed instead of
    // being replaced by the title.
    return QCoreApplication::translate("SnippetMacroEditorView", "%1 [%2]")
        .arg(snippet.abbreviation(), snippet.title());
}

QString itemToolTip(JtSnippet& snippet)
{
    // A reference into the snippet: filling it here spares later calls the macro replacement.
    std::optional<QString>& kept = snippet.plainTextWithoutMacroStringsCache();
    if (!kept) {
        QString text = snippet.plainText();
        kept = JtSnippetMacroInterpreter::shared().replacingMacrosWithTitles(text);
    }
    return *kept;
}

} // namespace Quillet::SnippetsWithAbbreviation
