/*
 * Builds small binary property lists in memory: objects already encoded by the caller are laid end
 * to end after the eight-byte header, then come their offset table and the trailer that locates
 * it.
 */
#pragma once

#include <QByteArray>
#include <QList>

namespace QuilletTest {

inline QByteArray bigEndian(quint64 value, int size)
{
    QByteArray out;
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// A binary property list of the given objects (one-byte offsets and references), top object 0.
inline QByteArray binaryPlist(const QList<QByteArray>& objects)
{
    QByteArray out = "bplist00";
    QByteArray offsets;
    for (const QByteArray& object : objects) {
        // An offset is one byte, so the last object has to start below 256; the first starts at 8,
        // right after the header.
        offsets.append(char(out.size()));
        out.append(object);
    }
    const quint64 table = out.size();
    out.append(offsets);
    out.append(QByteArray(6, '\0'));
    out.append(char(1));
    out.append(char(1));
    out.append(bigEndian(objects.size(), 8));
    out.append(bigEndian(0, 8));
    out.append(bigEndian(table, 8));
    return out;
}

} // namespace QuilletTest
