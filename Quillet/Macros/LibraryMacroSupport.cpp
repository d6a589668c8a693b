/*
 * Joins the snippet library and the macro interpreter in both directions. Titles, tokens and
 * expanded references are worked out by the interpreter on a copy of the text, while questions
 * about snippets are answered by fetches in the controller's context. install() hands this object
 * to the interpreter as its lookup, so an expansion started here comes back to snippetContent().
 * Records reach the macro side through adapters kept in m_adapters.
 */
#include "LibraryMacroSupport.h"

#include "JtSnippetMacroInterpreter.h"
#include "MacroTextAttachment.h"

#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SnippetSelection.h"

#include "Platform/Store/ManagedObjectContext.h"

namespace Quillet {

// One library snippet as the labeled-macro operations see it.
class LibraryMacroSupport::Snippet final : public MacroSnippet {
public:
    explicit Snippet(JtSnippet* snippet) : m_snippet(snippet) {}

    bool isAlive() const { return m_snippet->isAlive(); }
    QObject* record() const override { return m_snippet; }
    QString plainText() const override { return m_snippet->plainText(); }
    void setMacroStrings(const QStringList& macroStrings) override { m_snippet->macroStringsCache() = macroStrings; }
    Platform::AttributedString attributedStringText() const override { return m_snippet->attributedStringText(); }
    Platform::AttributedString attributedStringTextWithAttachmetns() override
    {
        return m_snippet->attributedStringTextWithAttachmetns();
    }
    void setAttributedStringTextWithAttachmetns(const Platform::AttributedString& text) override
    {
        m_snippet->setAttributedStringTextWithAttachmetns(text);
    }

private:
    // Not owned. isAlive() is called through it, so the object must outlast the deletion of its
    // record until the adapter is dropped.
    JtSnippet* m_snippet;
};

LibraryMacroSupport::LibraryMacroSupport(PersistenceController& controller, JtSnippetMacroInterpreter& interpreter)
    : m_controller(controller), m_interpreter(interpreter)
{
}

QString LibraryMacroSupport::expandedForTitle(const QString& text)
{
    Platform::AttributedString attributed(text);
    // processMacros changes the text it is given, hence the local; its characters alone are
    // returned and formatting is lost.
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
    Platform::AttributedString expanded = text;
    // Depth 2 allows up to three passes. The call returns a reference to the local, which the
    // by-value return type copies before the local goes.
    return m_interpreter.expandSnippetMacros(expanded, {}, 2, true);
}

std::optional<ReferencedSnippet> LibraryMacroSupport::snippetContent(const QString& abbreviation) const
{
    JtSnippet* snippet = activeSnippet(abbreviation);
    if (!snippet)
        return std::nullopt;
    return ReferencedSnippet{snippet->attributedStringText(), snippet->formatted()};
}

QList<MacroSnippet*> LibraryMacroSupport::activeSnippets()
{
    // Adapters of deleted snippets go; the others keep their identity across queries.
    m_adapters.removeIf([](const auto& entry) { return !entry.value()->isAlive(); });
    Platform::ManagedObjectContext* context = m_controller.managedObjectContext();
    if (!context)
        return {};
    const auto found = context->fetch(
        Platform::FetchRequest(QStringLiteral("Snippet"), Platform::Predicate::format(activeSnippetsPredicateFormat())));
    QList<MacroSnippet*> snippets;
    // A failed fetch reads as an empty library.
    for (JtSnippet* snippet : objectsOfClass<JtSnippet>(found.valueOr({})))
        snippets.append(adapter(snippet));
    return snippets;
}

MacroSnippet* LibraryMacroSupport::snippetOf(QObject* record)
{
    auto* snippet = qobject_cast<JtSnippet*>(record);
    // The active-snippets predicate is not applied, so a living record in the trash gets an
    // adapter too; null and objects of other classes give null.
    return snippet && snippet->isAlive() ? adapter(snippet) : nullptr;
}

MacroSnippet* LibraryMacroSupport::adapter(JtSnippet* snippet)
{
    auto& entry = m_adapters[snippet];
    // The lookup above makes an empty entry for a record met the first time. The adapter lives on
    // the heap, so the pointer handed out survives a rehash of the table.
    if (!entry)
        entry = std::make_shared<Snippet>(snippet);
    return entry.get();
}

JtSnippet* LibraryMacroSupport::activeSnippet(const QString& abbreviation) const
{
    Platform::ManagedObjectContext* context = m_controller.managedObjectContext();
    // An empty abbreviation would otherwise be searched for like a name and could match a snippet
    // that has none.
    if (!context || abbreviation.isEmpty())
        return nullptr;
    // The abbreviation goes in as an argument, not joined into the format, so quotes or percent
    // signs in it cannot change the predicate.
    const auto found = context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"),
        Platform::Predicate::format(QStringLiteral("abbreviation == %@ AND ") + activeSnippetsPredicateFormat(),
                                    {abbreviation}),
        {}, 1));
    const auto snippets = objectsOfClass<JtSnippet>(found.valueOr({}));
    return snippets.isEmpty() ? nullptr : snippets.first();
}

std::optional<QString> LibraryMacroSupport::snippetTitle(const QString& abbreviation) const
{
    if (JtSnippet* snippet = activeSnippet(abbreviation))
        return snippet->title();
    return std::nullopt;
}

void LibraryMacroSupport::install()
{
    SnippetMacroSupport::install(this);
    m_interpreter.setSnippetLookup(this);
    m_interpreter.setSnippetLibrary(this);
}

void LibraryMacroSupport::uninstall() { SnippetMacroSupport::install(nullptr); }

void LibraryMacroSupport::installShared()
{
    // Built on the first call and kept until the program ends, as the plain pointers given out by
    // install() need. A further call installs the same object again.
    static LibraryMacroSupport support(PersistenceController::shared(), JtSnippetMacroInterpreter::shared());
    support.install();
}

} // namespace Quillet
