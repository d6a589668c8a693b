/*
 * Finds macros in snippet text and reads or rewrites their arguments. A search runs type by type
 * over the stretches of text that may hold macros and merges the hits, last one first; the other
 * methods work on a single macro string of the form "%name:key=value:name%" and return changed
 * copies. The environment supplies locale, time zone, settings and snippet sources, and the
 * formatter and calendar are built from it on first use.
 */
#include "JtSnippetMacroInterpreter.h"

#include "LiteralText.h"
#include "MacroValueText.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Dates/Locales.h"
#include "Platform/Log.h"
#include "Quillet/Preferences/SettingsController.h"

#include <algorithm>

namespace Quillet {

namespace {

// A search window: the start token must lie wholly inside it.
struct Window {
    qsizetype location;
    qsizetype length;
};

// Appends the macros of one type to `found`. Each step moves forward, and once an end token
// is missing it is missing for every later start, so the walk stays linear in the text.
template <typename LogUnterminated>
void findMacrosOfType(QStringView text, qsizetype offset, MacroType type, bool textHasPlainClipboard,
                      QList<FoundMacro>& found, const LogUnterminated& logUnterminated)
{
    const qsizetype n = text.size();
    // A macro needs an opening and a closing "%", so empty text and a single character hold none.
    if (n - 1 <= 0)
        return;
    const QString name = rawValue(type);
    const QString startToken = u'%' + name;
    // A type with arguments closes with its name and "%", so a "%" inside a value does not end it.
    // Once a plain "%clipboard%" occurs in the searched text, the next "%" closes these types too.
    const bool closesWithName = macroTypesWithArguments().contains(type) && !textHasPlainClipboard;
    const QString endToken = closesWithName ? name + u'%' : QStringLiteral("%");
    bool endTokenExhausted = false;

    // The window ends before the last character throughout, as a start token there would leave no
    // room for an end.
    Window window{0, n - 1};
    while (window.length > 0) {
        const qsizetype l = text.indexOf(startToken, window.location);
        if (l < 0 || l + startToken.size() > window.location + window.length)
            return;
        const qsizetype after = l + 1 + name.size();
        const qsizetype e = endTokenExhausted ? -1 : text.indexOf(endToken, after);
        if (e >= 0) {
            // With a type named x, "ab%x:k=v:x%c" has its start at 2 and its end token "x%" at 9,
            // so the length is 9 + 2 - 2 = 9. The offset turns the position in the stretch into
            // one in the whole text.
            const qsizetype length = e + endToken.size() - l;
            found.append(FoundMacro{TextRange{offset + l, length}, type});
            // The next search begins on the closing "%" itself, here at 10, with a window of 1.
            window = Window{l + length - 1, n - (l + length)};
        } else {
            endTokenExhausted = true;
            logUnterminated();
            window = Window{l + startToken.size() - 1, n - (l + startToken.size())};
        }
    }
}

} // namespace

JtSnippetMacroInterpreter::JtSnippetMacroInterpreter()
    : JtSnippetMacroInterpreter(Environment{})
{
}

JtSnippetMacroInterpreter::JtSnippetMacroInterpreter(Environment environment)
    : m_environment(std::move(environment))
{
}

JtSnippetMacroInterpreter::~JtSnippetMacroInterpreter() = default;

JtSnippetMacroInterpreter& JtSnippetMacroInterpreter::shared()
{
    static JtSnippetMacroInterpreter instance;
    return instance;
}

// The setters change the environment in place; on shared() the change reaches every user of that
// instance.
void JtSnippetMacroInterpreter::setSnippetLookup(const SnippetLookup* snippets) { m_environment.snippets = snippets; }
void JtSnippetMacroInterpreter::setSnippetLibrary(MacroSnippetLibrary* library) { m_environment.library = library; }

QString JtSnippetMacroInterpreter::localeIdentifier() const
{
    return m_environment.localeIdentifier.isEmpty() ? Platform::Locales::preferredLocaleIdentifier()
                                                    : m_environment.localeIdentifier;
}

Platform::DateFormatter& JtSnippetMacroInterpreter::dateAndTimeFormatter()
{
    // Locale and time zone are taken at this first call and kept. Callers share the one formatter,
    // so a date format set by one is still set for the next.
    if (!m_dateAndTimeFormatter)
        m_dateAndTimeFormatter =
            std::make_unique<Platform::DateFormatter>(localeIdentifier(), m_environment.timeZoneIdentifier);
    return *m_dateAndTimeFormatter;
}

const Platform::Calendar& JtSnippetMacroInterpreter::calendar() const
{
    // Created inside a const method, so first calls from several threads need a lock.
    if (!m_calendar)
        m_calendar = std::make_unique<Platform::Calendar>(localeIdentifier(), m_environment.timeZoneIdentifier);
    return *m_calendar;
}

QList<FoundMacro> JtSnippetMacroInterpreter::findMacros(const QString& text) const
{
    return findMacrosInStretches(text, {TextRange{0, text.size()}});
}

QList<FoundMacro> JtSnippetMacroInterpreter::findMacros(const Platform::AttributedString& text) const
{
    // Stretches marked as literal are left out, and the rest are searched separately, so a macro
    // cannot begin before a literal stretch and end after it.
    return findMacrosInStretches(text.string(), LiteralText::unmarkedRanges(text));
}

QList<FoundMacro> JtSnippetMacroInterpreter::findMacrosInStretches(const QString& text,
                                                                   const QList<TextRange>& stretches) const
{
    QList<FoundMacro> found;
    // Decided once over all stretches: a "%clipboard%" in one changes how macros close in the
    // others too. Each stretch must lie within the text, as sliced() requires.
    const bool textHasPlainClipboard =
        std::any_of(stretches.cbegin(), stretches.cend(), [&](const TextRange& stretch) {
            return QStringView(text).sliced(stretch.location, stretch.length).contains(u"%clipboard%");
        });
    // Debug mode is read once, and only when a macro is unterminated.
    std::optional<bool> debugMode;
    const auto logUnterminated = [&] {
        if (m_environment.reach == Reach::displayOnly)
            return;
        if (!debugMode)
            debugMode = (m_environment.settings ? *m_environment.settings : SettingsController::shared()).debugModeEnabled();
        // The length only: snippet texts stay out of the log.
        if (*debugMode)
            Platform::Log::write(QStringLiteral("WARNING: #3ddsdsc string may contain unsupported macros: length ")
                                 + QString::number(text.size()));
    };
    for (const TextRange& stretch : stretches) {
        const QStringView view = QStringView(text).sliced(stretch.location, stretch.length);
        for (MacroType type : macroTypesInSearchOrder())
            findMacrosOfType(view, stretch.location, type, textHasPlainClipboard, found, logUnterminated);
    }
    // Descending order lets a caller replace macros in list order: with hits at 20 and 3,
    // rewriting the one at 20 leaves position 3 valid.
    std::sort(found.begin(), found.end(),
              [](const FoundMacro& a, const FoundMacro& b) { return a.range.location > b.range.location; });
    return found;
}

namespace {

QList<FoundMacro> withoutSnippetsFirstToLast(QList<FoundMacro> found)
{
    // The list is a copy owned by this function, so it can be filtered and turned to reading order
    // in place.
    found.removeIf([](const FoundMacro& macro) { return macro.type == MacroType::snippet; });
    std::reverse(found.begin(), found.end());
    return found;
}

} // namespace

QList<FoundMacro> JtSnippetMacroInterpreter::findMacrosExceptSnippets(const QString& text) const
{
    return withoutSnippetsFirstToLast(findMacros(text));
}

QList<FoundMacro>
JtSnippetMacroInterpreter::findMacrosExceptSnippets(const Platform::AttributedString& text) const
{
    return withoutSnippetsFirstToLast(findMacros(text));
}

QStringList JtSnippetMacroInterpreter::macroStrings(const QString& text) const
{
    QStringList strings;
    for (const FoundMacro& macro : findMacros(text)) {
        // mid() would silently cut a range that runs past the end, so such a macro is logged and
        // left out instead. The strings come last to first, as findMacros() gives them.
        if (macro.range.end() > text.size()) {
            Platform::Log::write(Platform::Log::format(u"ERROR: #etert45454 - %@, %@, %@",
                                                       {toString(macro.range), text.size(),
                                                        QVariant::fromValue(Platform::Private{text})}));
            continue;
        }
        strings.append(text.mid(macro.range.location, macro.range.length));
    }
    return strings;
}

std::optional<MacroType> JtSnippetMacroInterpreter::macroType(const QString& macroString) const
{
    // The type name is what stands between the first character and the first colon: "%x:k=v:x%"
    // has its colon at 2, which gives "x". Without a colon only cursor and clipboard are
    // recognized, cursor first if both occur.
    const qsizetype colon = macroString.indexOf(u':');
    if (colon < 0) {
        if (macroString.contains(QStringLiteral("%cursor%")))
            return MacroType::cursor;
        if (macroString.contains(QStringLiteral("%clipboard%")))
            return MacroType::clipboard;
        return std::nullopt;
    }
    if (colon < 1)
        return std::nullopt;
    return fromRawValue<MacroType>(macroString.mid(1, colon - 1));
}

namespace {

// Where the value of `key` lies: from after the first key + "=" up to the next ":".
struct ValueSpan {
    qsizetype keyStart = -1;
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1;
    bool found() const { return valueEnd >= 0; }
};

ValueSpan valueSpan(const QString& key, const QString& macroString)
{
    ValueSpan span;
    // For key k in "%x:k=v:x%" the key is at 3, the value starts at 3 + 1 + 1 = 5 and ends before
    // the colon at 6. A value with no colon after it leaves valueEnd at -1 and counts as not
    // found.
    span.keyStart = macroString.indexOf(key + u'=');
    if (span.keyStart < 0)
        return span;
    span.valueStart = span.keyStart + key.size() + 1;
    span.valueEnd = macroString.indexOf(u':', span.valueStart);
    return span;
}

} // namespace

std::optional<QString> JtSnippetMacroInterpreter::attributeValue(const QString& key, const QString& macroString) const
{
    const ValueSpan span = valueSpan(key, macroString);
    // Nothing means that the key or the colon after its value is missing; "k=:" is found, with an
    // empty value.
    if (!span.found())
        return std::nullopt;
    return MacroValueText::unescaped(macroString.mid(span.valueStart, span.valueEnd - span.valueStart));
}

QString JtSnippetMacroInterpreter::settingAttributeValue(const QString& value, const QString& key,
                                                         const QString& macroString, bool escape) const
{
    // With escape off the value is written as it is, so the caller must pass one already fit for a
    // macro string, since a bare colon would end it early.
    const QString written = escape ? MacroValueText::escaped(value) : value;
    QString result = macroString;
    const ValueSpan span = valueSpan(key, macroString);
    if (span.found())
        return result.replace(span.valueStart, span.valueEnd - span.valueStart, written);

    // A new argument goes first, right after the opening "%" + type name + ":". A string
    // without a type or without that opening is returned unchanged.
    const std::optional<MacroType> type = macroType(macroString);
    if (!type)
        return result;
    const QString opening = u'%' + rawValue(*type) + u':';
    const qsizetype at = macroString.indexOf(opening);
    if (at < 0)
        return result;
    // Setting k to v in "%x:x%" inserts "k=v:" at 0 + 3, giving "%x:k=v:x%"; the added colon
    // separates it from what follows.
    return result.insert(at + opening.size(), key + u'=' + written + u':');
}

std::optional<QString> JtSnippetMacroInterpreter::removingAttribute(const QString& key,
                                                                    const QString& macroString) const
{
    const QString argument = u':' + key + u'=';
    const qsizetype argumentStart = macroString.indexOf(argument);
    if (argumentStart < 0)
        return std::nullopt;
    const qsizetype argumentEnd = argumentStart + argument.size();
    const ValueSpan span = valueSpan(key, macroString);
    // The search with a leading colon and the one without must meet at the same value. For key a
    // in "%x:ba=1:a=2:x%" they give 10 and 6, as the second also matches the end of "ba", so
    // nothing is removed.
    if (!span.found() || span.valueStart != argumentEnd) {
        Platform::Log::write(Platform::Log::format(u"WARNING: #rgjgbdd - %@ =?= %@ ",
                                                   {argumentEnd, span.valueStart}));
        return std::nullopt;
    }
    QString result = macroString;
    // The cut takes the colon before the key and leaves the one after the value: "%x:k=v:x%" loses
    // positions 2 to 5 and becomes "%x:x%".
    return result.remove(argumentStart, span.valueEnd - argumentStart);
}

} // namespace Quillet
