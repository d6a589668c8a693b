/*
 * Cuts CSV text into records and cells, then pairs each row with the headers. The constructor has
 * cellRows unify the line ends and run the Scanner, takes the first row as headers unless the
 * caller gave some, and builds the keyed rows last from what remains. decode and readFile stand
 * apart and turn bytes into text for the constructor.
 */
#include "CsvDocument.h"

#include "ImportSourceReader.h"

#include "Platform/Text/CodePage.h"

#include <QStringDecoder>

namespace Quillet {

namespace {

// A tab is a control character, not a space separator, so it needs its own test. Empty text counts
// as blank.
bool isBlank(QStringView text)
{
    for (QChar c : text)
        if (c != u'\t' && c.category() != QChar::Separator_Space)
            return false;
    return true;
}

// Turns "a ""b""" into a "b". A lone quote is too short to be a pair and stays, as do quotes in a
// cell that is not wrapped.
QString unwrapped(const QString& cell)
{
    if (cell.size() < 2 || !cell.startsWith(u'"') || !cell.endsWith(u'"'))
        return cell;
    QString inner = cell.mid(1, cell.size() - 2);
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

// Walks the text once, tracking whether an odd number of quotes has been seen in the record.
class Scanner {
public:
    Scanner(const QString& text, const QString& separator) : m_text(text), m_separator(separator) {}

    QList<QStringList> run()
    {
        const qsizetype size = m_text.size();
        qsizetype cellStart = 0;
        qsizetype recordStart = 0;
        bool quoted = false;
        for (qsizetype i = 0; i < size;) {
            const QChar c = m_text.at(i);
            if (c == u'"') {
                // A doubled quote flips this twice, which leaves the state as it was.
                quoted = !quoted;
                ++i;
            } else if (!quoted && c == u'\n') {
                endCell(cellStart, i);
                endRecord(recordStart, i);
                cellStart = recordStart = ++i;
            } else if (!quoted && !m_separator.isEmpty() && QStringView(m_text).sliced(i).startsWith(m_separator)) {
                endCell(cellStart, i);
                // The separator may have several characters. An empty one is excluded above,
                // because it would match everywhere and add 0 here forever.
                i += m_separator.size();
                cellStart = i;
            } else {
                ++i;
            }
        }
        // The last record may lack a line feed. After a final line feed this record is empty, and
        // endRecord drops it.
        endCell(cellStart, size);
        endRecord(recordStart, size);
        return m_rows;
    }

private:
    void endCell(qsizetype from, qsizetype to) { m_cells.append(unwrapped(m_text.sliced(from, to - from))); }
    void endRecord(qsizetype from, qsizetype to)
    {
        // Tests the raw line, not its cells, so a line of only commas is kept as a row of empty
        // cells.
        if (!isBlank(QStringView(m_text).sliced(from, to - from)))
            m_rows.append(m_cells);
        m_cells.clear();
    }

    // Only references, so both strings must outlive the scanner.
    const QString& m_text;
    const QString& m_separator;
    QStringList m_cells;
    QList<QStringList> m_rows;
};

} // namespace

CsvDocument::CsvDocument(const QString& text, const QString& separator, const std::optional<QStringList>& headers)
{
    m_rows = cellRows(text, separator);
    if (headers) {
        m_headers = *headers;
    } else if (!m_rows.isEmpty()) {
        m_headers = m_rows.takeFirst();
    }
    m_keyedRows = keyedRows(m_rows, m_headers);
}

QList<QStringList> CsvDocument::cellRows(const QString& text, const QString& separator)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return Scanner(normalized, separator).run();
}

QList<QHash<QString, QString>> CsvDocument::keyedRows(const QList<QStringList>& rows, const QStringList& headers)
{
    QList<QHash<QString, QString>> result;
    result.reserve(rows.size());
    for (const QStringList& row : rows) {
        QHash<QString, QString> keyed;
        for (qsizetype i = 0; i < row.size() && i < headers.size(); ++i)
            if (!isBlank(row.at(i)))
                keyed.insert(headers.at(i), row.at(i));
        // A row without entries still adds an empty map, so indexes match those of rows. With a
        // repeated header, the last cell that is not blank wins.
        result.append(keyed);
    }
    return result;
}

QString CsvDocument::decode(QByteArrayView bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom, QStringConverter::Flag::ConvertInvalidToNull);
        // The decoder drops the byte-order mark itself.
        return decoder.decode(bytes);
    }
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Platform::CodePage().decode(bytes, Platform::CodePage::Windows1252);
}

Platform::Outcome<QString> CsvDocument::readFile(const QString& path)
{
    const auto bytes = ImportSourceReader::readFile(path);
    if (!bytes)
        return Platform::Outcome<QString>::failure(bytes.error());
    return decode(bytes.value());
}

} // namespace Quillet
