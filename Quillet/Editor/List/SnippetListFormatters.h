#pragma once

#include <QDateTime>
#include <QString>

namespace Quillet::SnippetListFormatters {

// What the rows and the list's summary show, formatted for the current locale. The ICU
// formatter behind the relative dates is made once for the program.

// Kilobytes or megabytes only; empty for no bytes.
QString byteCountText(qint64 bytes);
// The date relative to `now`, with named days ("Yesterday"), capitalised for the start of a
// sentence.
QString relativeDateText(const QDateTime& date, const QDateTime& now);
// The count with the locale's grouping separators.
QString countText(qint64 count);
// The value in the locale's quotation marks.
QString quoted(const QString& value);
// "No results for …", "One result for …", "1,234 results for …".
QString searchSummary(qsizetype count, const QString& searchText, const QString& entryTitle);

} // namespace Quillet::SnippetListFormatters
