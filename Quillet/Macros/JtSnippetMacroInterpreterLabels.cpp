/*
 * Finds, summarizes and rewrites macros that share a label across the library's active snippets.
 * Queries read the plain text of each snippet anew and store the macro strings found back in it,
 * so no result is cached here and each query costs a full scan. Rewriting takes another path: it
 * works on the tokens in the snippets' editor texts and stores a text again only if one of its
 * tokens matched. Without a library the queries give empty results and nothing is replaced.
 */
#include "JtSnippetMacroInterpreter.h"
#include "MacroSnippet.h"
#include "MacroTextAttachment.h"
#include "Platform/Log.h"

#include <algorithm>

namespace Quillet {

namespace {

// The argument that holds a macro's label, and also the stem of the numbered option keys "name0",
// "name1" and so on.
const QString kName = QStringLiteral("name");

} // namespace

QList<JtSnippetMacroInterpreter::SnippetMacroStrings> JtSnippetMacroInterpreter::activeSnippetMacroStrings()
{
    QList<SnippetMacroStrings> result;
    if (!m_environment.library)
        return result;
    for (MacroSnippet* snippet : m_environment.library->activeSnippets()) {
        QStringList strings = macroStrings(snippet->plainText());
        // Must come before the append, which moves the list away.
        snippet->setMacroStrings(strings);
        result.append(SnippetMacroStrings{snippet, std::move(strings)});
    }
    return result;
}

// Macros with the same label are merged into one entry that keeps the macro string met first.
// Since macroStrings starts at the end of a text, that is the last such macro in the first snippet
// that has one. The count is of macros, not snippets: two in one snippet count as 2.
QList<LabeledMacro> JtSnippetMacroInterpreter::labeledMacros(MacroType type)
{
    QList<LabeledMacro> result;
    for (const auto& [snippet, strings] : activeSnippetMacroStrings()) {
        for (const QString& macroString : strings) {
            if (macroType(macroString) != type)
                continue;
            const QString label = attributeValue(kName, macroString).value_or(QString());
            if (label.isEmpty())
                continue;
            const auto it = std::find_if(result.begin(), result.end(),
                                         [&](const LabeledMacro& macro) { return macro.label == label; });
            if (it != result.end()) {
                ++it->numberOfMacrosWithSameLabel;
                it->snippets.insert(snippet);
            } else {
                result.append(LabeledMacro{label, macroString, 1, {snippet}});
            }
        }
    }
    std::stable_sort(result.begin(), result.end());
    return result;
}

// A macro without a "name" never matches, not even for an empty label, because an empty optional
// is unequal to any string.
QStringList JtSnippetMacroInterpreter::labeledMacroStrings(const QString& label, MacroType type)
{
    QStringList result;
    for (const auto& entry : activeSnippetMacroStrings()) {
        for (const QString& macroString : entry.macroStrings) {
            if (macroType(macroString) == type && attributeValue(kName, macroString) == label)
                result.append(macroString);
        }
    }
    return result;
}

// For a label that is not empty this is the same string that labeledMacros keeps for it, as both
// take the first match in the same order.
std::optional<QString> JtSnippetMacroInterpreter::macroStringForLabel(const QString& label, MacroType type)
{
    const QStringList strings = labeledMacroStrings(label, type);
    return strings.isEmpty() ? std::nullopt : std::optional<QString>(strings.first());
}

QStringList JtSnippetMacroInterpreter::allMacroStrings(MacroType type, bool unique, bool onlyLabeled)
{
    // Returns before the scan, so this call does not refresh the snippets' lists.
    if (type == MacroType::clipboard)
        return {};
    QStringList result;
    for (const auto& entry : activeSnippetMacroStrings()) {
        for (const QString& macroString : entry.macroStrings) {
            if (macroType(macroString) != type)
                continue;
            if (onlyLabeled && attributeValue(kName, macroString).value_or(QString()).isEmpty())
                continue;
            result.append(macroString);
        }
    }
    // Compares whole macro strings and keeps the first of equal ones, so two macros with the same
    // label but different arguments both remain.
    if (unique)
        result.removeDuplicates();
    return result;
}

// Goes through every macro with the label, and later ones overwrite earlier ones. For a plain key
// the last macro decides: if it lacks the key, a value taken from an earlier macro is removed
// again. Option names are only added or overwritten.
QHash<QString, QString> JtSnippetMacroInterpreter::labeledMacroAttributes(const QStringList& keys,
                                                                          const QString& label,
                                                                          MacroType type)
{
    QHash<QString, QString> result;
    for (const QString& macroString : labeledMacroStrings(label, type)) {
        for (const QString& key : keys) {
            if (key == QStringLiteral("nameX")) {
                // Stops at the first missing number, so with name0, name1 and name3 only the first
                // two are read. An empty option is left out without ending the count.
                for (int i = 0;; ++i) {
                    const QString optionKey = kName + QString::number(i);
                    const std::optional<QString> option = attributeValue(optionKey, macroString);
                    if (!option)
                        break;
                    if (!option->isEmpty())
                        result.insert(optionKey, *option);
                }
                continue;
            }
            if (const std::optional<QString> value = attributeValue(key, macroString))
                result.insert(key, *value);
            else
                result.remove(key);
        }
    }
    return result;
}

MacroSnippet* JtSnippetMacroInterpreter::librarySnippet(QObject* record)
{
    return m_environment.library && record ? m_environment.library->snippetOf(record) : nullptr;
}

// One criterion applies to the whole call: the old macro string first, then the attachment's
// location, then the label. An attachment without a location falls through to the label. A
// location is compared in every snippet passed, so the list should hold just the snippet that
// contains the token.
int JtSnippetMacroInterpreter::replaceLabeledMacros(const QString& newMacroString, MacroType type,
                                                     const std::optional<QString>& label,
                                                     const std::optional<QString>& oldMacroString,
                                                     const std::shared_ptr<MacroTextAttachment>& attachment,
                                                     const QList<MacroSnippet*>& snippets)
{
    const std::optional<qsizetype> locationOffset = attachment ? attachment->location() : std::nullopt;
    int replaced = 0;
    for (MacroSnippet* snippet : snippets) {
        Platform::AttributedString content = snippet->attributedStringTextWithAttachmetns();
        bool changed = false;
        const auto attachments = content.attachments();
        for (auto it = attachments.crbegin(); it != attachments.crend(); ++it) {
            // Attachments that are not macro tokens give null here and are passed over.
            const auto token = it->attachment.payloadAs<MacroTextAttachment>();
            if (!token || token->type() != type)
                continue;
            bool matches = false;
            if (oldMacroString)
                matches = token->macroString() == *oldMacroString;
            else if (locationOffset)
                matches = it->position == *locationOffset;
            else if (label)
                matches = token->label() == *label;
            else
                Platform::Log::write(QStringLiteral("ERROR: #rjscdlll"));
            if (!matches)
                continue;
            // Only the token changes, not the text around it, so the remaining positions stay
            // valid. A token that already had the new string is counted as well.
            token->setMacroString(newMacroString);
            changed = true;
            ++replaced;
        }
        if (changed)
            snippet->setAttributedStringTextWithAttachmetns(content);
    }
    return replaced;
}

// Passes no attachment, because a location has meaning only within a single snippet.
int JtSnippetMacroInterpreter::replaceLabeledMacrosInAllSnippets(
    const QString& newMacroString, MacroType type, const std::optional<QString>& label,
    const std::optional<QString>& oldMacroString)
{
    if (!m_environment.library)
        return 0;
    return replaceLabeledMacros(newMacroString, type, label, oldMacroString, nullptr,
                         m_environment.library->activeSnippets());
}

} // namespace Quillet
