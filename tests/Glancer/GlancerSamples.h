/*
 * Makes sample snippet files for tests: a record as a property list, texts as RTFD or RTF bytes,
 * and a writer that puts bytes in a temporary folder. The functions share no state. A caller makes
 * the text's bytes, puts them in a record if it wants one, and writes the serialized result out.
 */
#pragma once

#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Text/RtfdArchive.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace QuilletTest {

// A snippet file's dictionary as the exporter writes it; entries left out on request.
inline Platform::PropertyList snippetRecord(const std::optional<QString>& title, const std::optional<QString>& abbreviation,
                                            const std::optional<QByteArray>& text)
{
    using Platform::PropertyList;
    PropertyList record = PropertyList::dictionary();
    record.insert(QStringLiteral("uuid"), PropertyList::string(QStringLiteral("5A7B1D2E-0000-4000-8000-00000000000A")));
    // A missing value leaves its key out altogether; an empty one still writes the key.
    if (title)
        record.insert(QStringLiteral("title"), PropertyList::string(*title));
    if (text)
        record.insert(QStringLiteral("text"), PropertyList::data(*text));
    record.insert(QStringLiteral("formatted"), PropertyList::integer(1));
    if (abbreviation)
        record.insert(QStringLiteral("abbreviation"), PropertyList::string(*abbreviation));
    return record;
}

inline QByteArray rtfdOf(const QString& text)
{
    return Platform::RtfdArchive::write(Platform::AttributedString(text)).value();
}

// A formatted text at a point size (RTF counts half points).
inline QByteArray rtfAt(int points, const QByteArray& body, const QByteArray& style = {})
{
    // 12 points become \fs24. body goes in unescaped, so it may hold RTF of its own, and a style
    // of \cf1 picks the red from the colour table.
    return "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs" +
           QByteArray::number(points * 2) + style + ' ' + body + '}';
}

inline QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // A failed open or a short write gives an empty path, which the caller has to check.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace QuilletTest
