/*
 * Turns a macro string into the short text that stands for it on screen, without running the
 * macro. previewValue settles the type and branches on it, handing snippet references and special
 * keys to helpers that fall back to a translated label when details are missing or unreadable. The
 * reach in m_environment decides how far those helpers look. replacingMacrosWithTitles does a
 * simpler job on a whole text, putting a bracketed title where a macro stood.
 */
#include "JtSnippetMacroInterpreter.h"

#include "KeyCombination.h"
#include "MacroValueText.h"
#include "SnippetLookup.h"
#include "SpecialKeyMacroValue.h"

#include "Platform/Dispatch.h"

#include <QCoreApplication>

namespace Quillet {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP calls: that macro merely marks a literal
// for extraction, and the lookup happens here.
QString translated(const char* text) { return QCoreApplication::translate("JtSnippetMacroInterpreter", text); }

} // namespace

QString JtSnippetMacroInterpreter::previewValue(const QString& macroString, std::optional<MacroType> type)
{
    if (!type)
        type = macroType(macroString);
    // A string of no type shows as it stands.
    if (!type)
        return macroString;
    const QString name = attributeValue(QStringLiteral("name"), macroString).value_or(QString());
    switch (*type) {
    case MacroType::textField:
    case MacroType::options:
        return name.isEmpty() ? title(*type) : name;
    case MacroType::date:
        return name.isEmpty() ? formattedDate(macroString, Platform::Dispatch::now(), true) : name;
    case MacroType::snippet: return snippetPreview(macroString);
    case MacroType::clipboard:
    case MacroType::cursor: return title(*type);
    case MacroType::key: return specialKeyPreview(macroString);
    }
    return macroString;
}

QString JtSnippetMacroInterpreter::snippetPreview(const QString& macroString) const
{
    const QString abbreviation = attributeValue(QStringLiteral("abbreviation"), macroString).value_or(QString());
    if (abbreviation.isEmpty())
        return translated(QT_TRANSLATE_NOOP("JtSnippetMacroInterpreter", "Snippet not set"));
    // With this reach the library is not asked, so the abbreviation stands in for the title.
    if (m_environment.reach == Reach::displayOnly)
        return translated(QT_TRANSLATE_NOOP("JtSnippetMacroInterpreter", "Snippet")) + QStringLiteral(" - ") +
               abbreviation;
    const std::optional<QString> found =
        m_environment.snippets ? m_environment.snippets->snippetTitle(abbreviation) : std::nullopt;
    // An empty title still counts as found, since the optional is tested and not its text.
    return found ? *found : translated(QT_TRANSLATE_NOOP("JtSnippetMacroInterpreter", "Snippet not found"));
}

QString JtSnippetMacroInterpreter::specialKeyPreview(const QString& macroString) const
{
    const QString value = attributeValue(QStringLiteral("value"), macroString).value_or(QString());
    if (!value.isEmpty()) {
        // A value that names no key shows as "Key" rather than failing.
        const auto key = fromRawValue<SpecialKeyMacroValue>(value);
        return key ? title(*key) : translated(QT_TRANSLATE_NOOP("JtSnippetMacroInterpreter", "Key"));
    }
    if (m_environment.reach == Reach::displayOnly)
        return translated(QT_TRANSLATE_NOOP("JtSnippetMacroInterpreter", "Key"));
    // A missing attribute counts as 0, while one that does not read as a number leaves no value
    // and ends in "Key" below.
    const auto modFlags =
        MacroValueText::integer(attributeValue(QStringLiteral("modFlags"), macroString).value_or(QStringLiteral("0")));
    const auto code =
        MacroValueText::integer(attributeValue(QStringLiteral("code"), macroString).value_or(QStringLiteral("0")));
    if (!modFlags || !code)
        return translated(QT_TRANSLATE_NOOP("JtSnippetMacroInterpreter", "Key"));
    const QString text = KeyCombination{*code, *modFlags}.text();
    return text.isEmpty() ? translated(QT_TRANSLATE_NOOP("JtSnippetMacroInterpreter", "Key")) : text;
}

QString JtSnippetMacroInterpreter::replacingMacrosWithTitles(QString& text) const
{
    // A macro that overlaps one already replaced is left as it stands, so that no title
    // lands in the middle of another.
    qsizetype replacedFrom = text.size();
    // This relies on findMacros giving later macros first. With ranges 8 to 11 and 2 to 5, the
    // first replacement sets replacedFrom to 8 and the second still fits; in rising order the
    // second would be skipped.
    for (const FoundMacro& macro : findMacros(text)) {
        if (macro.range.end() > replacedFrom)
            continue;
        text.replace(macro.range.location, macro.range.length, u'[' + title(macro.type) + u']');
        replacedFrom = macro.range.location;
    }
    return text;
}

} // namespace Quillet
