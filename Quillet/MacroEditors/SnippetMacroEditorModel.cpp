/*
 * Links the macro's "abbreviation" attribute with a snippet object: loading looks the attribute up
 * among the offered snippets, and choosing a snippet writes its abbreviation back.
 */
#include "SnippetMacroEditorModel.h"

#include "SnippetsWithAbbreviation.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Navigation/NavigationModel.h"

namespace Quillet {

namespace {
const QString kAbbreviation = QStringLiteral("abbreviation");
}

SnippetMacroEditorModel::SnippetMacroEditorModel(MacroEditorServices services, QObject* parent)
    : MacroEditorModel(MacroType::snippet, services, parent)
{
}

void SnippetMacroEditorModel::setSelectedSnippetWithAbbreviation(JtSnippet* snippet)
{
    if (snippet == m_selected)
        return;
    m_selected = snippet;
    // None is written as an empty abbreviation, which the next load reads as no choice.
    writeAttribute(kAbbreviation, snippet ? snippet->abbreviation() : QString());
}

void SnippetMacroEditorModel::readMacroStringFields(const QString& macroString)
{
    (void)macroString;
    m_snippets = SnippetsWithAbbreviation::fetch(services().persistence);
    // A snippet that inserted itself would never end.
    const QSet<JtSnippet*> edited = services().navigation.selectedSnippets();
    m_snippets.removeIf([&edited](JtSnippet* snippet) { return edited.contains(snippet); });
    // Cleared before the lookup, so that a macro with an empty or unmatched abbreviation doesn't
    // keep the choice of the previous load.
    m_selected = nullptr;
    const QString abbreviation = attribute(kAbbreviation).value_or(QString());
    if (abbreviation.isEmpty())
        return;
    // Abbreviations may repeat; the first match in the fetched order wins.
    for (JtSnippet* snippet : m_snippets)
        if (snippet->abbreviation() == abbreviation) {
            m_selected = snippet;
            break;
        }
}

} // namespace Quillet
