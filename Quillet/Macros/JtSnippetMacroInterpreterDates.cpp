/*
 * Turns the arguments of a date macro into text. The date and time parts are rendered separately
 * only when at least one of them has a custom format; otherwise one call of the formatter gives
 * both. A custom format is first cut into literal characters and "%" runs, and the token field of
 * the format editor uses the same cutting, so both read a format alike. Formatted values come from
 * one formatter object that keeps its styles, pattern and locale between calls, so the code sets
 * what a part depends on just before it asks for the string.
 */
#include "JtSnippetMacroInterpreter.h"

#include "MacroValueText.h"

#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Dates/Locales.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace Quillet {

namespace {

// The comparison is exact and case-sensitive. "none" is a known style and differs from nullopt, so
// formattedDate can log an unknown length although both end up as the style none.
std::optional<Platform::DateStyle> styleOf(const QString& length)
{
    if (length == u"none")
        return Platform::DateStyle::none;
    if (length == u"short")
        return Platform::DateStyle::shortStyle;
    if (length == u"medium")
        return Platform::DateStyle::mediumStyle;
    if (length == u"long")
        return Platform::DateStyle::longStyle;
    if (length == u"full")
        return Platform::DateStyle::fullStyle;
    return std::nullopt;
}

// Only these plural names are units. Anything else, "day" or "weeks" for instance, gives nullopt,
// and applyingDateMath then returns the date unshifted.
std::optional<Platform::CalendarUnit> unitOf(const QString& mathType)
{
    if (mathType == u"seconds")
        return Platform::CalendarUnit::second;
    if (mathType == u"minutes")
        return Platform::CalendarUnit::minute;
    if (mathType == u"hours")
        return Platform::CalendarUnit::hour;
    if (mathType == u"days")
        return Platform::CalendarUnit::day;
    if (mathType == u"months")
        return Platform::CalendarUnit::month;
    if (mathType == u"years")
        return Platform::CalendarUnit::year;
    return std::nullopt;
}

// One step of the walk over a custom format: a literal character or the run after a "%".
struct FormatPiece {
    bool isRun = false;
    QString text;
};

// Walks by user-perceived characters; a run is the character after "%" with every directly
// following equal one. A "%" at the very end yields nothing.
QList<FormatPiece> formatPieces(const QString& format)
{
    // Cutting at grapheme boundaries keeps a surrogate pair or a letter with its combining marks
    // in one piece.
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, format);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        characters.append(format.mid(start, finder.position() - start));
        start = finder.position();
    }
    // For example, "%dd.%MM" gives the run "dd", the literal "." and the run "MM", while "%d%d"
    // gives two runs "d" because the second "%" ends the first run.
    QList<FormatPiece> pieces;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (characters[i] != u"%") {
            pieces.append(FormatPiece{false, characters[i]});
            continue;
        }
        if (i + 1 >= characters.size())
            break;
        const QString& first = characters[i + 1];
        QString run = first;
        qsizetype j = i + 2;
        while (j < characters.size() && characters[j] == first)
            run += characters[j++];
        pieces.append(FormatPiece{true, run});
        // j already stands behind the run and the loop adds one, so step back by one to avoid
        // losing the next character.
        i = j - 1;
    }
    return pieces;
}

// Runs of 1 and 2 stand for ":" and "=", which the macro syntax reserves. Only the first character
// counts, so "%1" and "%1111" both give a single ":". An empty result means that the run is a real
// date pattern.
QString markerText(const QString& run)
{
    if (run.startsWith(u'1'))
        return QStringLiteral(":");
    if (run.startsWith(u'2'))
        return QStringLiteral("=");
    return {};
}

} // namespace

QString JtSnippetMacroInterpreter::styledDate(const QDateTime& date)
{
    Platform::DateFormatter& formatter = dateAndTimeFormatter();
    // Set on each call, because a custom "H" run may have left the POSIX locale on the shared
    // formatter.
    formatter.setLocaleIdentifier(localeIdentifier());
    return formatter.string(date);
}

// Both lengths must be present, even if one is "none"; otherwise the translated error text is
// returned in place of a date. The date part comes before the time part, and a custom part is
// joined to its neighbour without a separator, so any space has to be in the custom format itself.
QString JtSnippetMacroInterpreter::formattedDate(const QString& macroString, const QDateTime& date, bool applyMath)
{
    const std::optional<QString> dateLength = attributeValue(QStringLiteral("dateLength"), macroString);
    const std::optional<QString> timeLength = attributeValue(QStringLiteral("timeLength"), macroString);
    if (!dateLength || !timeLength)
        return QCoreApplication::translate("JtSnippetMacroInterpreter", "Unsupported macro format");

    const QDateTime d = applyMath ? applyingDateMath(macroString, date) : date;
    const bool customDate = *dateLength == u"custom";
    const bool customTime = *timeLength == u"custom";
    QString result;

    // A length that is none of the known ones counts as none, so that the text never depends
    // on whatever the shared formatter was given before.
    if (customDate) {
        // Keeps the date out of the styled time that may follow the custom date.
        dateAndTimeFormatter().setDateStyle(Platform::DateStyle::none);
        if (const auto format = attributeValue(QStringLiteral("dateFormat"), macroString))
            result += formattedDateWithCustomFormat(*format, d);
    } else {
        const std::optional<Platform::DateStyle> style = styleOf(*dateLength);
        if (!style)
            Platform::Log::write(Platform::Log::format(
                u"WARNING: #f4rvcev %@", {QVariant::fromValue(Platform::Private{*dateLength})}));
        dateAndTimeFormatter().setDateStyle(style.value_or(Platform::DateStyle::none));
    }

    // A styled date next to a custom time needs a call of its own here, before the custom time is
    // appended. With "medium" and "custom" this adds the date alone, and the last step below is
    // then skipped.
    if (!customDate && *dateLength != u"none" && customTime) {
        dateAndTimeFormatter().setTimeStyle(Platform::DateStyle::none);
        result += styledDate(d);
    }

    if (customTime) {
        dateAndTimeFormatter().setTimeStyle(Platform::DateStyle::none);
        if (const auto format = attributeValue(QStringLiteral("timeFormat"), macroString))
            result += formattedDateWithCustomFormat(*format, d);
    } else {
        const std::optional<Platform::DateStyle> style = styleOf(*timeLength);
        if (!style)
            Platform::Log::write(Platform::Log::format(
                u"WARNING: #6hzrt6nn - %@", {QVariant::fromValue(Platform::Private{*timeLength})}));
        dateAndTimeFormatter().setTimeStyle(style.value_or(Platform::DateStyle::none));
    }

    // With two styled lengths this single call yields date and time together; after a custom date
    // it adds only the time. A custom date with time "none" is already complete.
    if (!customTime && !(customDate && *timeLength == u"none"))
        result += styledDate(d);
    return result;
}

// A missing argument, an amount that is no integer or an unknown unit returns the date unchanged;
// only the unknown unit is logged. For example, math "2" with mathType "days" moves 30 April to 2
// May.
QDateTime JtSnippetMacroInterpreter::applyingDateMath(const QString& macroString, const QDateTime& date) const
{
    const std::optional<QString> math = attributeValue(QStringLiteral("math"), macroString);
    const std::optional<QString> mathType = attributeValue(QStringLiteral("mathType"), macroString);
    if (!math || !mathType)
        return date;
    const std::optional<qint64> amount = MacroValueText::integer(*math);
    if (!amount)
        return date;
    const std::optional<Platform::CalendarUnit> unit = unitOf(*mathType);
    if (!unit) {
        Platform::Log::write(Platform::Log::format(u"WARNING: #43fzuewin - %@",
                                                   {QVariant::fromValue(Platform::Private{*mathType})}));
        return date;
    }
    // A shift beyond what the calendar can hold leaves the date as it was.
    return calendar().adding(*unit, *amount, date).value_or(date);
}

// Literal pieces bypass the formatter, so a letter such as "d" outside a run stays a letter. Each
// run is formatted on its own as a complete pattern. The last pattern and locale stay set on the
// shared formatter afterwards.
QString JtSnippetMacroInterpreter::formattedDateWithCustomFormat(const QString& format, const QDateTime& date)
{
    QString result;
    Platform::DateFormatter& formatter = dateAndTimeFormatter();
    for (const FormatPiece& piece : formatPieces(format)) {
        if (!piece.isRun) {
            result += piece.text;
            continue;
        }
        const QString marker = markerText(piece.text);
        if (!marker.isEmpty()) {
            result += marker;
            continue;
        }
        // A 24-hour run stays a 24-hour clock whatever the user's locale prefers.
        formatter.setDateFormat(piece.text);
        formatter.setLocaleIdentifier(piece.text.startsWith(u'H') ? Platform::Locales::posixLocaleIdentifier()
                                                                   : localeIdentifier());
        result += formatter.string(date);
    }
    return result;
}

// Marker runs become plain strings of fixed length, so "%1" comes back as "%1111"; other runs keep
// their length and regain the "%" that formatPieces dropped. Literal characters are not merged:
// "ab" gives two objects.
QList<TokenFieldObject> JtSnippetMacroInterpreter::tokenFieldObjects(const QString& format) const
{
    QList<TokenFieldObject> objects;
    for (const FormatPiece& piece : formatPieces(format)) {
        if (!piece.isRun)
            objects.append(piece.text);
        else if (piece.text.startsWith(u'1'))
            objects.append(QStringLiteral("%1111"));
        else if (piece.text.startsWith(u'2'))
            objects.append(QStringLiteral("%2222"));
        else
            objects.append(JtDateToken(u'%' + piece.text));
    }
    return objects;
}

} // namespace Quillet
