/*
 * Works through a queue of CSV files one at a time. load() starts a read of the current file, and
 * its callback stores either a document or a problem before calling the loaded function. confirm()
 * turns the document into records, steps to the next file and loads it. setFiles() only resets the
 * queue, so a load() has to follow it. The generation number goes up in both, and only a read that
 * carries the latest number is taken in.
 */
#include "CsvImportOptionsModel.h"

#include "Quillet/ImportExport/SnippetImporter.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Quillet {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("CsvImportOptions", text); }

} // namespace

// The separator and the header choice carry over from the previous queue. Raising the generation
// drops a read still running for the old list.
void CsvImportOptionsModel::setFiles(const QStringList& paths)
{
    m_paths = paths;
    m_index = 0;
    m_records.clear();
    m_document.reset();
    m_problem.reset();
    m_reading = false;
    ++m_generation;
}

QString CsvImportOptionsModel::fileName() const
{
    return isFinished() ? QString() : QFileInfo(m_paths.at(m_index)).fileName();
}

QString CsvImportOptionsModel::fileProgressText() const
{
    // After the last of 3 files the index is 3, and the minimum keeps the text at "File 3 of 3".
    return tr("File %1 of %2").arg(std::min(m_index + 1, fileCount())).arg(fileCount());
}

void CsvImportOptionsModel::setSeparatorIndex(int index)
{
    // An index outside 0 to 2 falls back to the comma, which also keeps the array lookup in
    // separator() within bounds.
    m_separator = index >= 0 && index <= 2 ? index : 0;
    load();
}

QString CsvImportOptionsModel::separator() const
{
    static const QString separators[] = {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("\t")};
    return separators[m_separator];
}

void CsvImportOptionsModel::load()
{
    m_document.reset();
    m_problem.reset();
    for (int& column : m_columns)
        column = none;
    const int generation = ++m_generation;
    m_reading = !isFinished();
    if (!m_reading)
        return;
    // The callback holds a bare pointer to the model, so the guard lets the reader tell whether
    // the model still exists: the weak pointer expires together with m_alive.
    const std::weak_ptr<int> alive = m_alive;
    SnippetImporter::readCsv(m_paths.at(m_index), separator(), Platform::Guard([alive] { return !alive.expired(); }),
                             [this, generation](SnippetImporter::CsvRead read) {
                                 // If the separator changes while read 4 is running, load() makes
                                 // the generation 5. Read 4 then stops here and leaves m_reading
                                 // alone, since that now belongs to read 5.
                                 if (generation != m_generation)
                                     return;
                                 m_reading = false;
                                 if (read)
                                     m_document.emplace(std::move(read).value());
                                 else
                                     m_problem = read.error();
                                 // Called after the state is complete, so the listener already
                                 // sees the reading as over.
                                 if (m_loaded)
                                     m_loaded();
                             });
}

QStringList CsvImportOptionsModel::columnTitles() const
{
    QStringList titles;
    if (!m_document)
        return titles;
    // A header of 20 characters stays whole; one of 25 becomes 23, its first 20 and the three
    // dots.
    for (const QString& header : m_document->headers())
        titles.append(header.size() > longestColumnTitle ? header.left(longestColumnTitle) + QStringLiteral("...")
                                                         : header);
    return titles;
}

void CsvImportOptionsModel::setColumn(Field field, int column)
{
    // Without a document the count is 0, so whatever column is asked for becomes none.
    const int count = m_document ? int(m_document->columnCount()) : 0;
    m_columns[int(field)] = column >= 0 && column < count ? column : none;
}

int CsvImportOptionsModel::column(Field field) const { return m_columns[int(field)]; }

bool CsvImportOptionsModel::confirm()
{
    if (isFinished())
        return true;
    if (m_reading)
        return false;
    // A file that could not be read has no document: it adds no records and the queue still moves
    // on. The three columns are in the order of Field.
    if (m_document)
        m_records.append(recordsOf(*m_document, m_hasHeader, m_columns[0], m_columns[1], m_columns[2]));
    ++m_index;
    if (isFinished())
        return true;
    load();
    return false;
}

QList<Platform::PropertyList> CsvImportOptionsModel::recordsOf(const CsvDocument& document, bool hasHeaderRow,
                                                              int title, int abbreviation, int text)
{
    using Platform::PropertyList;
    QList<QStringList> rows;
    // The document keeps the first row apart as headers in either case, so it has to be put back
    // when it holds data.
    if (!hasHeaderRow && !document.headers().isEmpty())
        rows.append(document.headers());
    rows.append(document.rows());
    QList<PropertyList> records;
    records.reserve(rows.size());
    for (const QStringList& row : rows) {
        PropertyList record = PropertyList::dictionary();
        const std::pair<QString, int> fields[] = {
            {QStringLiteral("title"), title}, {QStringLiteral("abbreviation"), abbreviation},
            {QStringLiteral("plainText"), text}};
        for (const auto& [key, column] : fields)
            if (column >= 0 && column < row.size())
                record.insert(key, PropertyList::string(row.at(column)));
        records.append(record);
    }
    return records;
}

} // namespace Quillet
