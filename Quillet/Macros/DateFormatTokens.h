#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Quillet {

// What the custom-format editor knows of one pattern: the keys "sortIndex" (the group's
// position), "label" (the group's localized name) and "exampleDateComponent" (the pattern
// applied to the example moment).
using TokenDescription = QMap<QString, QString>;

// Patterns with their descriptions, in table order.
class FormatTokenTable {
public:
    void append(const QString& pattern, const TokenDescription& description);
    const TokenDescription* find(const QString& pattern) const;
    const QList<QPair<QString, TokenDescription>>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }

private:
    QList<QPair<QString, TokenDescription>> m_entries;
    QHash<QString, qsizetype> m_index;
};

// One item of the editor's add-token menu: a label and the patterns that carry it.
struct FormatTokenGroup {
    QString label;
    QStringList patternArray;
    friend bool operator==(const FormatTokenGroup&, const FormatTokenGroup&) = default;
};

// Saturday 9 August 2025, 07:03:06 UTC (15:03:06 in Perth).
QDateTime exampleDate();

// The tables for one locale (examples always in the zone "Australia/Perth").
FormatTokenTable makeDateFormatTokens(const QString& localeIdentifier);
FormatTokenTable makeTimeFormatTokens(const QString& localeIdentifier);
// One group per label, in ascending order of the sort index; patterns in table order.
QList<FormatTokenGroup> formatTokenGroups(const FormatTokenTable& table);
// Example text to pattern; of patterns that share an example the first in the table stays.
QHash<QString, QString> formatTokenPatternsByExample(const FormatTokenTable& table);
QSet<QString> formatTokenPatterns(const FormatTokenTable& table);

// The same, built once for the user's first preferred language.
const FormatTokenTable& dateFormatTokens();
const FormatTokenTable& timeFormatTokens();
const QList<FormatTokenGroup>& dateFormatTokenGroups();
const QList<FormatTokenGroup>& timeFormatTokenGroups();
const QHash<QString, QString>& dateFormatTokenPatternsByExample();
const QHash<QString, QString>& timeFormatTokenPatternsByExample();
const QSet<QString>& dateFormatTokenPatterns();
const QSet<QString>& timeFormatTokenPatterns();

} // namespace Quillet
