/*
 * Builds the tables that describe date and time patterns, and the lookups derived from them.
 * Static rows go through makeTable, which translates the label and formats one fixed moment; the
 * resulting table then yields menu groups, a map from example text back to pattern, and a plain
 * set of patterns. The functions without parameters keep one result each in a local static, so
 * locale and translations are those in force at the first call.
 */
#include "DateFormatTokens.h"

#include "Platform/Dates/DateFormatter.h"
#include "Platform/Dates/Locales.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>

namespace Quillet {

namespace {

struct TokenRow {
    const char* pattern;
    const char* label;
    int sortIndex;
};

// Row order matters beyond looks: it is the pattern order inside a group, and it settles which
// pattern owns a shared example text. The example moment is day 221 of its year, which reads the
// same with one, two or three digits as minimum width, so DDD, standing before DD and D, is the
// one found for it.
const TokenRow dateRows[] = {
    {"dd", QT_TRANSLATE_NOOP("DateFormatTokens", "Day"), 0},
    {"d", QT_TRANSLATE_NOOP("DateFormatTokens", "Day"), 0},
    {"MMMM", QT_TRANSLATE_NOOP("DateFormatTokens", "Month"), 1},
    {"MMM", QT_TRANSLATE_NOOP("DateFormatTokens", "Month"), 1},
    {"MM", QT_TRANSLATE_NOOP("DateFormatTokens", "Month"), 1},
    {"M", QT_TRANSLATE_NOOP("DateFormatTokens", "Month"), 1},
    {"YY", QT_TRANSLATE_NOOP("DateFormatTokens", "Year"), 2},
    {"Y", QT_TRANSLATE_NOOP("DateFormatTokens", "Year"), 2},
    {"Q", QT_TRANSLATE_NOOP("DateFormatTokens", "Quarter"), 3},
    {"QQ", QT_TRANSLATE_NOOP("DateFormatTokens", "Quarter"), 3},
    {"QQQ", QT_TRANSLATE_NOOP("DateFormatTokens", "Quarter"), 3},
    {"EEEEE", QT_TRANSLATE_NOOP("DateFormatTokens", "Weekday"), 4},
    {"EEE", QT_TRANSLATE_NOOP("DateFormatTokens", "Weekday"), 4},
    {"EEEE", QT_TRANSLATE_NOOP("DateFormatTokens", "Weekday"), 4},
    {"DDD", QT_TRANSLATE_NOOP("DateFormatTokens", "Day of Year"), 5},
    {"DD", QT_TRANSLATE_NOOP("DateFormatTokens", "Day of Year"), 5},
    {"D", QT_TRANSLATE_NOOP("DateFormatTokens", "Day of Year"), 5},
    {"W", QT_TRANSLATE_NOOP("DateFormatTokens", "Week of Month"), 6},
    {"WW", QT_TRANSLATE_NOOP("DateFormatTokens", "Week of Month"), 6},
    {"w", QT_TRANSLATE_NOOP("DateFormatTokens", "Week of Year"), 7},
    {"ww", QT_TRANSLATE_NOOP("DateFormatTokens", "Week of Year"), 7},
};

// The sort index, not the row order, places the groups: "a" is the first row here, but with index
// 3 its group comes fourth, after seconds, minutes and hours.
const TokenRow timeRows[] = {
    {"a", QT_TRANSLATE_NOOP("DateFormatTokens", "AM/PM"), 3},
    {"hh", QT_TRANSLATE_NOOP("DateFormatTokens", "Hour"), 2},
    {"h", QT_TRANSLATE_NOOP("DateFormatTokens", "Hour"), 2},
    {"HH", QT_TRANSLATE_NOOP("DateFormatTokens", "Hour"), 2},
    {"m", QT_TRANSLATE_NOOP("DateFormatTokens", "Minute"), 1},
    {"mm", QT_TRANSLATE_NOOP("DateFormatTokens", "Minute"), 1},
    {"ss", QT_TRANSLATE_NOOP("DateFormatTokens", "Second"), 0},
    {"s", QT_TRANSLATE_NOOP("DateFormatTokens", "Second"), 0},
    {"O", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
    {"VVV", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
    {"VV", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
    {"V", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
    {"zzzz", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
    {"v", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
    {"XXX", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
    {"X", QT_TRANSLATE_NOOP("DateFormatTokens", "Timezone"), 4},
};

template <size_t N>
FormatTokenTable makeTable(const TokenRow (&rows)[N], const QString& localeIdentifier)
{
    // One formatter serves all rows, so locale and pattern are set anew for each. Without that,
    // the POSIX locale chosen for HH would stay on for m, mm and the rows after them.
    Platform::DateFormatter exampleDateFormatter(localeIdentifier, QStringLiteral("Australia/Perth"));
    FormatTokenTable table;
    for (const TokenRow& row : rows) {
        const QString pattern = QString::fromLatin1(row.pattern);
        // The 24-hour example is the same for every user.
        exampleDateFormatter.setLocaleIdentifier(pattern == u"HH" ? Platform::Locales::posixLocaleIdentifier()
                                                                   : localeIdentifier);
        exampleDateFormatter.setDateFormat(pattern);
        // The rows hold only the untranslated label; the lookup happens here, under the same
        // context name that QT_TRANSLATE_NOOP marks. Translators therefore have to be installed
        // before a table is built.
        table.append(pattern, TokenDescription{
                                  {QStringLiteral("sortIndex"), QString::number(row.sortIndex)},
                                  {QStringLiteral("label"), QCoreApplication::translate("DateFormatTokens", row.label)},
                                  {QStringLiteral("exampleDateComponent"), exampleDateFormatter.string(exampleDate())},
                              });
    }
    return table;
}

} // namespace

void FormatTokenTable::append(const QString& pattern, const TokenDescription& description)
{
    // The size before the append is the index of the new entry, so this line must stay ahead of
    // the next. A pattern appended twice would stay in the entries twice, with find() giving the
    // later one.
    m_index.insert(pattern, m_entries.size());
    m_entries.append({pattern, description});
}

const TokenDescription* FormatTokenTable::find(const QString& pattern) const
{
    // The result points into the entry list, so it must not be kept across a later append(). An
    // unknown pattern gives null.
    const auto it = m_index.constFind(pattern);
    return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
}

// Every number in this moment tells padded from unpadded patterns: in Perth it is day 9, month 8,
// 15:03:06, so d gives 9 and dd 09. The afternoon hour also separates HH (15) from hh (03).
QDateTime exampleDate() { return QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC); }

FormatTokenTable makeDateFormatTokens(const QString& localeIdentifier) { return makeTable(dateRows, localeIdentifier); }
FormatTokenTable makeTimeFormatTokens(const QString& localeIdentifier) { return makeTable(timeRows, localeIdentifier); }

QList<FormatTokenGroup> formatTokenGroups(const FormatTokenTable& table)
{
    QList<QPair<QString, TokenDescription>> sorted = table.entries();
    // The sort has to be stable, since rows of one group share an index and must keep their table
    // order: Hour ends up as hh, h, HH.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second.value(QStringLiteral("sortIndex")).toInt() < b.second.value(QStringLiteral("sortIndex")).toInt();
    });
    QList<FormatTokenGroup> groups;
    for (const auto& [pattern, description] : sorted) {
        const QString label = description.value(QStringLiteral("label"));
        // Groups are joined by the translated label, not by the index. Two indexes whose labels
        // translate to the same word would merge into one group at the place of the lower index.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.label == label; });
        if (group != groups.end())
            group->patternArray.append(pattern);
        else
            groups.append(FormatTokenGroup{label, {pattern}});
    }
    return groups;
}

QHash<QString, QString> formatTokenPatternsByExample(const FormatTokenTable& table)
{
    QHash<QString, QString> map;
    for (const auto& [pattern, description] : table.entries()) {
        const QString example = description.value(QStringLiteral("exampleDateComponent"));
        // QHash::insert replaces an existing value, so this check is what lets the earlier row
        // win.
        if (!map.contains(example))
            map.insert(example, pattern);
    }
    return map;
}

QSet<QString> formatTokenPatterns(const FormatTokenTable& table)
{
    QSet<QString> patterns;
    for (const auto& entry : table.entries())
        patterns.insert(entry.first);
    return patterns;
}

const FormatTokenTable& dateFormatTokens()
{
    // Initialized on the first call, which C++ guards against concurrent callers. A later change
    // of the preferred language has no effect on it, and the returned reference stays valid while
    // the program runs.
    static const FormatTokenTable table = makeDateFormatTokens(Platform::Locales::preferredLocaleIdentifier());
    return table;
}

const FormatTokenTable& timeFormatTokens()
{
    static const FormatTokenTable table = makeTimeFormatTokens(Platform::Locales::preferredLocaleIdentifier());
    return table;
}

const QList<FormatTokenGroup>& dateFormatTokenGroups()
{
    static const QList<FormatTokenGroup> groups = formatTokenGroups(dateFormatTokens());
    return groups;
}

const QList<FormatTokenGroup>& timeFormatTokenGroups()
{
    static const QList<FormatTokenGroup> groups = formatTokenGroups(timeFormatTokens());
    return groups;
}

const QHash<QString, QString>& dateFormatTokenPatternsByExample()
{
    static const QHash<QString, QString> map = formatTokenPatternsByExample(dateFormatTokens());
    return map;
}

const QHash<QString, QString>& timeFormatTokenPatternsByExample()
{
    static const QHash<QString, QString> map = formatTokenPatternsByExample(timeFormatTokens());
    return map;
}

const QSet<QString>& dateFormatTokenPatterns()
{
    static const QSet<QString> patterns = formatTokenPatterns(dateFormatTokens());
    return patterns;
}

const QSet<QString>& timeFormatTokenPatterns()
{
    static const QSet<QString> patterns = formatTokenPatterns(timeFormatTokens());
    return patterns;
}

} // namespace Quillet
