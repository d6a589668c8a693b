#pragma once

#include "Platform/PropertyList/PropertyList.h"
#include "Quillet/ImportExport/CsvDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Quillet {

// The CSV options of an import: a queue of files, each read with the chosen separator, whose
// columns give the title, abbreviation and text of its snippets. Each confirmed file adds its
// records and moves on to the next; the records are handed over once the last is confirmed.
// Files are read and parsed off the main thread; until a file is in, it has no columns.
class CsvImportOptionsModel {
public:
    CsvImportOptionsModel() = default;
    CsvImportOptionsModel(const CsvImportOptionsModel&) = delete;
    CsvImportOptionsModel& operator=(const CsvImportOptionsModel&) = delete;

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

    // Starts reading the current file; the columns are none until it is in. A read that
    // arrives after the model moved on to another file or separator is dropped.
    void load();
    bool isReading() const { return m_reading; }
    // Called on the main thread when a read is in (with columns or a problem).
    void setLoaded(std::function<void()> loaded) { m_loaded = std::move(loaded); }
    const std::optional<QString>& problem() const { return m_problem; }
    // The first row's cells, cut to 20 characters and "...".
    QStringList columnTitles() const;
    void setColumn(Field field, int column);
    int column(Field field) const;

    // The current file's records, then the next file; true when it was the last. While the file
    // is being read there is nothing to confirm: false, and the model stays.
    bool confirm();
    // The records of every confirmed file, in file order.
    const QList<Platform::PropertyList>& records() const { return m_records; }
    // A record per row: with the header row imported it comes first; a row without a cell for
    // a chosen column has no entry for that field.
    static QList<Platform::PropertyList> recordsOf(const CsvDocument& document, bool hasHeaderRow, int title,
                                                  int abbreviation, int text);

private:
    QStringList m_paths;
    // Reads in flight hold it weakly: a model that is gone takes nothing in.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    int m_generation = 0;
    bool m_reading = false;
    std::function<void()> m_loaded;
    int m_index = 0;
    int m_separator = 0;
    bool m_hasHeader = true;
    std::optional<CsvDocument> m_document;
    std::optional<QString> m_problem;
    int m_columns[3] = {none, none, none};
    QList<Platform::PropertyList> m_records;
};

} // namespace Quillet
