/*
 * Turns a snippet's text into its final form by finding the macros in it, offering them as answers
 * to fill in, and writing the answers back. The constructor can expand the text first, then scans
 * it into Macro objects that remember their ranges. buildReplacementString works on a copy of the
 * text, so it can run repeatedly while the user edits. The ranges are positions in m_text, so a
 * new text has to be followed by a new scan. Clipboard text is captured once and reused until the
 * text is replaced.
 */
#include "SubstitutionHelper.h"

#include "JtSnippetMacroInterpreter.h"
#include "LiteralText.h"
#include "MacroSnippet.h"
#include "Platform/Log.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <map>

namespace Quillet {

namespace {

using Platform::AttributedString;

QList<MacroType> allTypesBut(MacroType kept)
{
    // A copy, because the shared list must keep all its kinds.
    QList<MacroType> types = macroTypesInSearchOrder();
    types.removeAll(kept);
    return types;
}

// Empty, or only spaces and tabs; a line break is content.
bool isBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

QString bracketed(const QString& title)
{
    return QStringLiteral(" [") + title + QStringLiteral("] ");
}

} // namespace

SubstitutionHelper::SubstitutionHelper(const AttributedString& text, bool expandMacros, MacroSnippet* snippet,
                                       Environment environment, QObject* parent)
    : QObject(parent),
      m_interpreter(environment.interpreter ? *environment.interpreter : JtSnippetMacroInterpreter::shared()),
      m_clipboardText(std::move(environment.clipboardText)), m_snippet(snippet), m_text(text)
{
    // Expansion has to finish before the scan below, whose ranges are positions in the text as it
    // stands then.
    if (expandMacros) {
        m_interpreter.expandSnippetMacros(m_text, {}, 2, false);
        m_interpreter.processMacros(m_text, std::nullopt, false, allTypesBut(MacroType::date), false);
    }
    scanSnippetMacros();
}

SubstitutionHelper::SubstitutionHelper(MacroSnippet& snippet, Environment environment, QObject* parent)
    : SubstitutionHelper(snippet.attributedStringText(), true, &snippet, std::move(environment), parent)
{
}

const QString& SubstitutionHelper::clipboardPlaceholder()
{
    // Translated once and then fixed, which lets clipboardReplacement recognise the placeholder by
    // comparing strings.
    static const QString placeholder =
        bracketed(QCoreApplication::translate("SubstitutionHelper", "Clipboard"));
    return placeholder;
}

void SubstitutionHelper::setSnippetMacroReplacementString(const AttributedString& text)
{
    m_text = text;
    // Directly connected slots run before the rescan and still see the macros of the previous
    // text; allReplacementMacrosChanged tells when the new ones are in place.
    emit snippetMacroReplacementStringChanged();
    // The capture belongs to the old text, so the next assembly reads the clipboard afresh. The
    // two flags are cleared for the same reason, since assembling only ever sets them to true.
    m_currentClipboardContent.reset();
    setContainsClipboardMacro(false);
    setContainsMacrosThatDontNeedToBeFilledIn(false);
    scanSnippetMacros();
}

void SubstitutionHelper::setContainsMacrosThatDontNeedToBeFilledIn(bool value)
{
    // Signals even when the value is unchanged, unlike the setters built on assignPublished, so
    // each assembly that meets such a macro notifies again.
    m_containsMacrosThatDontNeedToBeFilledIn = value;
    emit containsMacrosThatDontNeedNotToBeFilledInChanged();
}

void SubstitutionHelper::setContainsClipboardMacro(bool value)
{
    m_containsClipboardMacro = value;
    emit containsClipboardMacroChanged();
}

void SubstitutionHelper::scanSnippetMacros()
{
    const QString string = m_text.string();
    QList<Macro*> macros;
    bool needsInput = false;
    // Macros overlap when the syntax is ambiguous ("%cursor%cursor%"); the first one wins, so
    // that no two answers write into the same characters.
    qsizetype scannedTo = 0;
    for (const FoundMacro& found : m_interpreter.findMacrosExceptSnippets(m_text)) {
        const TextRange range = found.range;
        if (range.location < 0 || range.end() > string.size()) {
            Platform::Log::write(
                Platform::Log::format(u"ERROR: #rwjfkl - %@ - %@",
                                      {toString(range), QVariant::fromValue(Platform::Private{string})}));
            continue;
        }
        // In "%cursor%cursor%" the first match covers 0 to 8, and a second one starting at 7
        // shares the middle "%" and is skipped. This relies on the matches arriving in order of
        // position.
        if (range.location < scannedTo)
            continue;
        const QString macroString = string.mid(range.location, range.length);
        if (macroString.isEmpty())
            continue;
        scannedTo = range.end();
        QString label;
        if (macroTypesThatNeedToBeFilledIn().contains(found.type)) {
            label = m_interpreter.attributeValue(QStringLiteral("name"), macroString).value_or(QString());
            // Only the label is compared. A later macro joins the first answer with that label and
            // is filled with its value, and its own default is not used.
            const auto shared = std::find_if(macros.begin(), macros.end(),
                                             [&](const Macro* macro) { return macro->label() == label; });
            // An empty label never joins, or unnamed fields would merge with each other and with
            // the kinds that carry no label.
            if (!label.isEmpty() && shared != macros.end()) {
                (*shared)->appendRange(range);
                // needsInput is already true here: only kinds that need an answer get a label, so
                // the first holder of this one set it.
                continue;
            }
        }
        macros.append(new Macro(found.type, macroString, label, {range}, &m_interpreter, this));
        if (macroTypesThatNeedToBeFilledIn().contains(found.type))
            needsInput = true;
    }
    // Deferred deletion keeps the old answers valid for views that still hold them while the
    // signals below are handled.
    for (Macro* old : std::as_const(m_macros))
        old->deleteLater();
    m_containsMacrosThatNeedToBeFilledIn = needsInput;
    emit containsMacrosThatNeedToBeFilledInChanged();
    m_macros = macros;
    emit allReplacementMacrosChanged();
}

AttributedString SubstitutionHelper::buildReplacementString(std::optional<bool> showAllMacros,
                                                            bool showClipboardContent)
{
    AttributedString result = m_text;
    // Sorts the places of all macros into text order, since one answer may own several ranges
    // scattered between those of others.
    std::map<qsizetype, std::pair<TextRange, const Macro*>> places; // by location
    for (const Macro* macro : std::as_const(m_macros))
        for (const TextRange& range : macro->rangesInSnippetString())
            places[range.location] = {range, macro};
    // A place outside the text, or overlapping one before it, is left alone.
    QList<std::pair<TextRange, const Macro*>> fillable;
    qsizetype placedTo = 0;
    for (const auto& [location, place] : places) {
        const TextRange& range = place.first;
        // Starting placedTo at 0 also rejects negative locations.
        if (location < placedTo || range.length <= 0 || range.end() > result.length())
            continue;
        fillable.append(place);
        placedTo = range.end();
    }
    // From the end of the text, so that the places still to come keep their positions.
    for (auto it = fillable.crbegin(); it != fillable.crend(); ++it) {
        const auto& [range, macro] = *it;
        const std::optional<QString> text = replacement(*macro, showAllMacros, showClipboardContent);
        // No value keeps the macro's own text in the result, whereas an empty string removes it.
        if (!text)
            continue;
        result.replace(range, *text);
        // The mark covers the inserted text, whose length may differ from that of the macro it
        // replaced.
        LiteralText::mark(result, TextRange{range.location, text->size()});
    }
    return result;
}

std::optional<QString> SubstitutionHelper::replacement(const Macro& macro, std::optional<bool> showAllMacros,
                                                       bool showClipboardContent)
{
    switch (macro.type()) {
    case MacroType::textField:
        return macro.userText();
    case MacroType::options:
        // Single choice inserts userOption, the full title, and not the shortened form.
        return macro.isMultipleChoice() ? multipleChoiceText(macro) : macro.userOption();
    case MacroType::date:
        // The macro string supplies the format and the answer supplies the moment.
        return m_interpreter.formattedDate(macro.macroString(), macro.userDate(), false);
    case MacroType::clipboard:
        return clipboardReplacement(showAllMacros, showClipboardContent);
    case MacroType::snippet:
    case MacroType::cursor:
    case MacroType::key:
        // Recorded before the choice below, so the flag is set even when the macro is left in
        // place or removed.
        setContainsMacrosThatDontNeedToBeFilledIn(true);
        // Three outcomes: unset leaves the macro in the text, false removes it, and true shows its
        // name in brackets.
        if (!showAllMacros)
            return std::nullopt;
        if (!*showAllMacros)
            return QString();
        return bracketed(macro.type() == MacroType::key ? macro.name() : title(macro.type()));
    }
    return std::nullopt;
}

std::optional<QString> SubstitutionHelper::clipboardReplacement(std::optional<bool> showAllMacros,
                                                                bool showClipboardContent)
{
    setContainsClipboardMacro(true);
    QString candidate = clipboardPlaceholder();
    // A captured text wins over a fresh read, and the placeholder remains if neither gives
    // anything or content is not wanted.
    if (showClipboardContent) {
        if (m_currentClipboardContent)
            candidate = *m_currentClipboardContent;
        else if (const std::optional<QString> text = readClipboard())
            candidate = *text;
    }
    if (isBlank(candidate)) {
        // As with the other kinds, unset leaves the macro in place; but here both true and false
        // give the bracketed title.
        if (!showAllMacros)
            return std::nullopt;
        return bracketed(title(MacroType::clipboard));
    }
    // Captured once per text, so that later assemblies insert what the first one did.
    if (!m_currentClipboardContent && candidate != clipboardPlaceholder())
        m_currentClipboardContent = candidate;
    // A blank clipboard and the placeholder are never captured, so a later assembly tries the
    // clipboard again.
    return candidate;
}

QString SubstitutionHelper::multipleChoiceText(const Macro& macro) const
{
    // Titles follow the order of the options, not the order of ticking. With nothing ticked the
    // result is an empty string, which removes the macro.
    QStringList checked;
    for (const auto* option : macro.optionComontents())
        if (option->isChecked())
            checked.append(option->title());
    switch (macro.multipleChoiceType()) {
    case MultipleChoiseType::separator:
        return checked.join(macro.separator());
    case MultipleChoiseType::bulletedList:
    case MultipleChoiseType::dashedList:
        break;
    }
    // Ticking A and C in a dashed list gives "- A", a line break and "- C", with no break at the
    // end.
    const QString marker = macro.multipleChoiceType() == MultipleChoiseType::bulletedList
                               ? QStringLiteral("\u2022 ")
                               : QStringLiteral("- ");
    for (QString& line : checked)
        line.prepend(marker);
    return checked.join(u'\n');
}

std::optional<QString> SubstitutionHelper::readClipboard() const
{
    // A supplied reader replaces the system clipboard entirely, even when it returns nothing.
    if (m_clipboardText)
        return m_clipboardText();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Content without a text form, such as a bare image, counts as no text, and the caller falls
    // back to the placeholder.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

} // namespace Quillet
