#pragma once

#include "Platform/PropertyList/PropertyList.h"
#include "Quillet/ImportExport/CsvDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillet {

// The CSV options of an import: a queue of files, each read with the chosen separator, whose
// columns give the title, abbreviation and text of its snippets. Each confirmed file adds its
// records and moves on to the next; the records are handed over once the last is confirmed.
class CsvImportOptionsModel {
public:
    enum class Field { title, abbreviation, text };
    static constexpr int none = -1;
    static constexpr int longestColumnTitle = 20;

    void setFiles(const QStringList& paths);
    int fileCount() const { return int(m_paths.size()); }
    int fileIndex() const { return m_index; }
    bool isFinished() const { return m_index >= fileCount(); }
    QString fileName() const;
    // "File 2 of 3"
    QString fileProgressText() const;

    // 0 comma, 1 semicolon, 2 tab. Reads the current file anew and sets every column to none.
    void setSeparatorIndex(int index);
    int separatorIndex() const { return m_separator; }
    QString separator() const;
    void setHasHeaderRow(bool hasHeader) { m_hasHeader = hasHeader; }
    bool hasHeaderRow() const { return m_hasHeader; }

    // Reads the current file; false with a problem when it cannot be read.
    bool load();
    const std::optional<QString>& problem() const { return m_problem; }
    // The first row's cells, cut to 20 characters and "...".
    QStringList columnTitles() const;
    void setColumn(Field field, int column);
    int column(Field field) const;

    // The current file's records, then the next file; true when it was the last.
    bool confirm();
    // The records of every confirmed file, in file order.
    const QList<Platform::PropertyList>& records() const { return m_records; }
    // A record per row: with the header row imported it comes first; a row without a cell for
    // a chosen column has no entry for that field.
    static QList<Platform::PropertyList> recordsOf(const CsvDocument& document, bool hasHeaderRow, int title,
                                                  int abbreviation, int text);

private:
    QStringList m_paths;
    int m_index = 0;
    int m_separator = 0;
    bool m_hasHeader = true;
    std::optional<CsvDocument> m_document;
    std::optional<QString> m_problem;
    int m_columns[3] = {none, none, none};
    QList<Platform::PropertyList> m_records;
};

} // namespace Quillet
