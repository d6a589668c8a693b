#pragma once

#include "Platform/Outcome.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillet {

// The text of one CSV file as header names, rows of cells and keyed rows, in one pass.
// Separators and line feeds inside a quoted stretch split nothing; any double quote opens or
// closes a stretch. A cell wrapped in quotes loses them, and inside it "" reads as one quote,
// as spreadsheets write it. Rows are ragged; blank lines and lines of spaces or tabs are
// dropped. Thread-safe: a built document is never changed.
class CsvDocument {
public:
    CsvDocument(const QString& text, const QString& separator, const std::optional<QStringList>& headers = {});

    qint64 columnCount() const { return m_headers.size(); }
    const QStringList& headers() const { return m_headers; }
    const QList<QStringList>& rows() const { return m_rows; }
    // One map per row, keyed by header; empty and all-space cells and cells right of the last
    // header have no entry.
    const QList<QHash<QString, QString>>& keyedRows() const { return m_keyedRows; }

    // The cells of every record of the text, the first row included.
    static QList<QStringList> cellRows(const QString& text, const QString& separator);
    static QList<QHash<QString, QString>> keyedRows(const QList<QStringList>& rows, const QStringList& headers);

    // The file's bytes as text: a byte-order mark (UTF-8, UTF-16) decides, else UTF-8 when the
    // bytes are valid UTF-8, else Windows-1252.
    static QString decode(QByteArrayView bytes);
    // Reads and decodes a file of at most 64 MiB; the message says why it cannot be read.
    static Platform::Outcome<QString> readFile(const QString& path);

    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

private:
    QStringList m_headers;
    QList<QStringList> m_rows;
    QList<QHash<QString, QString>> m_keyedRows;
};

} // namespace Quillet
