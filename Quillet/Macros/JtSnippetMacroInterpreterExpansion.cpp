/*
 * Replaces the macros of a text in place, either by tokens or by their values, and collects what
 * the caller still has to act on. The macros are found once, before the first change, and handled
 * from the last to the first, so a replacement never shifts the ranges still to come and macro
 * syntax inside an inserted value is not expanded in the same pass. Keys and clipboard macros are
 * removed and recorded with their original ranges, which are converted to positions in the
 * finished text after the walk.
 */
#include "JtSnippetMacroInterpreter.h"
#include "MacroTextAttachment.h"
#include "MacroValueText.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "SpecialKeyMacroValue.h"

#include <algorithm>

namespace Quillet {

namespace {

using Platform::AttributedString;
using Platform::TextAttributes;

// One call of processMacros: the walk over the found macros, last first.
class MacroProcessing {
public:
    // Keeps references to the arguments, so the object must not outlive the call that creates it.
    // The original string is copied before any change, and its size is the first limit for
    // overlaps because nothing has been replaced yet.
    MacroProcessing(JtSnippetMacroInterpreter& interpreter, AttributedString& text,
                    const std::optional<TextAttributes>& attributes, const QList<MacroType>& typesToSkip,
                    bool ignoreDatePicker)
        : m_interpreter(interpreter)
        , m_text(text)
        , m_original(text.string())
        , m_callerAttributes(attributes)
        , m_typesToSkip(typesToSkip)
        , m_ignoreDatePicker(ignoreDatePicker)
        , m_replacedFrom(m_original.size())
    {
        m_result.text = &text;
    }

    // An example of the overlap check: after a macro at 10 to 20 is replaced, one at 5 to 12 is
    // skipped because 12 lies beyond 10, while one at 5 to 10 is handled. Macros left in place do
    // not move the limit.
    MacroProcessingResult run(bool useAttachments)
    {
        // Text marked literal (answers, clipboard contents, the typed delimiter) is no part of
        // any macro.
        for (const FoundMacro& macro : m_interpreter.findMacros(m_text)) {
            // Overlapping macros: one that reaches into a macro already replaced is skipped,
            // so that no token or value swallows part of another.
            if (macro.range.end() > m_replacedFrom) {
                Platform::Log::write(Platform::Log::format(
                    u"ERROR: #4io(c)IE - %@, %@, %@",
                    {toString(macro.range), m_text.length(), QVariant::fromValue(Platform::Private{m_original})}));
                continue;
            }
            // Text before the last replacement is still the original text.
            const QString macroString = m_original.mid(macro.range.location, macro.range.length);
            if (useAttachments)
                makeToken(macro, macroString);
            else
                expand(macro, macroString);
        }
        // Has to follow the loop, since it needs the final length of the text.
        finishSpecialKeyRanges();
        return m_result;
    }

private:
    bool skips(MacroType type) const { return m_typesToSkip.contains(type); }

    std::optional<QString> value(const char* key, const QString& macroString) const
    {
        return m_interpreter.attributeValue(QString::fromLatin1(key), macroString);
    }

    // Every replacement in expansion mode goes through here, so that the overlap limit moves along
    // with the text; makeToken updates it by itself.
    void replace(const TextRange& range, const QString& replacement)
    {
        m_text.replace(range, replacement);
        m_replacedFrom = range.location;
    }

    void makeToken(const FoundMacro& macro, const QString& macroString)
    {
        // Checked before the cursor flag is set, so a skipped cursor macro is not reported as
        // found.
        if (skips(macro.type))
            return;
        if (macro.type == MacroType::cursor) {
            // Only the last cursor macro of the text becomes a token.
            if (m_result.cursorFound)
                return;
            m_result.cursorFound = true;
        }
        TextAttributes attributes;
        // The walk runs backwards, so the first token made, which gets the caller's attributes, is
        // the last one in the text. Later tokens take the attributes found at their macro's start,
        // read before the macro is replaced.
        if (m_callerAttributes && !m_callerAttributesUsed) {
            attributes = *m_callerAttributes;
            m_callerAttributesUsed = true;
        } else {
            attributes = m_text.attributesAt(macro.range.location);
        }
        // The token must not inherit an attachment that the starting attributes carry.
        attributes.clearAttachment();
        // Only types that have arguments show the pointing hand.
        if (macroTypesWithArguments().contains(macro.type)) {
            QTextCharFormat character = attributes.charFormat();
            character.setProperty(MacroTextAttachment::CursorProperty, int(Qt::PointingHandCursor));
            attributes = TextAttributes(character, attributes.blockFormat());
        }
        auto token = std::make_shared<MacroTextAttachment>(macroString, attributes, macro.type);
        m_text.replace(macro.range, AttributedString::fromAttachment(Platform::TextAttachment::payload(token), attributes));
        m_replacedFrom = macro.range.location;
    }

    void expand(const FoundMacro& macro, const QString& ms)
    {
        const TextRange r = macro.range;
        // Recorded before the skip check, so text fields and options are reported even when they
        // stay in the text. There is one entry per macro, so a type can occur repeatedly. A
        // skipped date is removed without being reported.
        if (macro.type == MacroType::textField || macro.type == MacroType::options)
            m_result.typesNeedingInput.append(macro.type);
        if (skips(macro.type)) {
            if (macro.type == MacroType::date)
                replace(r, QString());
            return;
        }
        switch (macro.type) {
        case MacroType::textField:
            // The name is preferred and the default is read only when there is no name. With
            // neither, the macro stays in the text.
            if (auto name = value("name", ms))
                replace(r, *name);
            else if (auto fallback = value("default", ms))
                replace(r, *fallback);
            break;
        case MacroType::options:
            if (auto name = value("name", ms))
                replace(r, *name);
            break;
        case MacroType::date: expandDate(r, ms); break;
        case MacroType::snippet:
            // Inserts the abbreviation itself, not the content of the snippet it names;
            // expandSnippetMacros does that.
            if (auto abbreviation = value("abbreviation", ms))
                replace(r, *abbreviation);
            break;
        case MacroType::clipboard:
            replace(r, QString());
            record(MacroValueText::readsAsTrue(value("pasteText", ms).value_or(QString())) ? QStringLiteral("clipboardText")
                                                                                          : QStringLiteral("clipboard"),
                   r);
            break;
        case MacroType::cursor:
            replace(r, QString());
            // Processed last to first: the first cursor macro of the text wins.
            m_result.cursorRange = r;
            break;
        case MacroType::key:
            replace(r, QString());
            recordSpecialKey(r, ms);
            break;
        }
    }

    // A date that wants a picker stays in the text and is reported as needing input, unless the
    // caller ignores pickers. Otherwise the current time is shifted by the macro's date math and
    // formatted.
    void expandDate(const TextRange& r, const QString& ms)
    {
        const auto showPicker = value("showPicker", ms);
        if (showPicker && !m_ignoreDatePicker && MacroValueText::readsAsTrue(*showPicker)) {
            m_result.typesNeedingInput.append(MacroType::date);
            return;
        }
        replace(r, m_interpreter.formattedDate(ms, Platform::Dispatch::now(), true));
    }

    // The macro is already removed when this runs, so a rejected key leaves neither text nor a
    // record. A non-empty "value" decides alone: if it names no known key, "code" and "modFlags"
    // are not tried.
    void recordSpecialKey(const TextRange& r, const QString& ms)
    {
        const QString keyValue = value("value", ms).value_or(QString());
        if (!keyValue.isEmpty()) {
            if (fromRawValue<SpecialKeyMacroValue>(keyValue))
                record(keyValue, r);
            else
                Platform::Log::write(Platform::Log::format(
                    u"WARNING: #Udh/3rrhd %@", {QVariant::fromValue(Platform::Private{keyValue})}));
            return;
        }
        // A missing number counts as 0, but one that is present and unreadable drops the key.
        const auto modFlags = MacroValueText::integer(value("modFlags", ms).value_or(QStringLiteral("0")));
        const auto code = MacroValueText::integer(value("code", ms).value_or(QStringLiteral("0")));
        if (!modFlags || !code)
            return;
        // Snippet text may come from imported files: only a chord of known keys and
        // modifier bits is ever pressed.
        const KeyCombination combination{*code, *modFlags};
        if (!combination.isKnown()) {
            Platform::Log::write(Platform::Log::format(
                u"WARNING: #kyCmb0ut - Skipped a key combination outside the known keys: code %@, modFlags %@",
                {*code, *modFlags}));
            return;
        }
        record(QStringLiteral("combi"), r, combination);
    }

    // Appends to three lists at once, so that one index means the same key in each. Kinds other
    // than "combi" store an empty combination to keep the lists aligned.
    void record(const QString& kind, const TextRange& range, std::optional<KeyCombination> combination = std::nullopt)
    {
        m_result.specialKeyTypes.append(kind);
        m_result.combiKeys.append(combination);
        m_keyRanges.append(range);
    }

    // Each key's final range is the stretch after it up to the next key or the end. Its
    // position counts only the removed key macros before it; callers that need exact positions
    // leave every other macro alone in that pass. Clamped so that it always lies in the text.
    void finishSpecialKeyRanges()
    {
        // The lists run from the last key to the first. Take "ab", a key macro of 10, "cd",
        // another of 10 and "ef": the recorded locations are 14 and 2, and the final text is
        // "abcdef". The first loop starts at the first key and gives it 2, then gives the other 14
        // - 10 = 4. The second loop yields position 4 with length 2 ("ef"), then position 2 with
        // length 2 ("cd").
        const qsizetype total = m_text.length();
        QList<qsizetype> positions(m_keyRanges.size());
        qsizetype removedBefore = 0;
        for (qsizetype i = m_keyRanges.size() - 1; i >= 0; --i) {
            positions[i] = std::clamp<qsizetype>(m_keyRanges[i].location - removedBefore, 0, total);
            removedBefore += m_keyRanges[i].length;
        }
        qsizetype next = total;
        for (qsizetype i = 0; i < m_keyRanges.size(); ++i) {
            // Keeps the length from going negative if a position lies behind the next key's.
            const qsizetype position = std::min(positions[i], next);
            m_result.rangeOfSpecialKeys.append(TextRange{position, next - position});
            next = position;
        }
    }

    JtSnippetMacroInterpreter& m_interpreter;
    AttributedString& m_text;
    const QString m_original;
    const std::optional<TextAttributes>& m_callerAttributes;
    const QList<MacroType>& m_typesToSkip;
    const bool m_ignoreDatePicker;
    bool m_callerAttributesUsed = false;
    // Start of the leftmost replacement so far; text before it still matches m_original.
    qsizetype m_replacedFrom;
    // Ranges in the original text, last key first.
    QList<TextRange> m_keyRanges;
    MacroProcessingResult m_result;
};

} // namespace

// The result points to the caller's text instead of holding a copy, so the text must outlive the
// result.
MacroProcessingResult JtSnippetMacroInterpreter::processMacros(AttributedString& text,
                                                               const std::optional<TextAttributes>& attributes,
                                                               bool useAttachments, const QList<MacroType>& typesToSkip,
                                                               bool ignoreDatePicker)
{
    return MacroProcessing(*this, text, attributes, typesToSkip, ignoreDatePicker).run(useAttachments);
}

} // namespace Quillet
