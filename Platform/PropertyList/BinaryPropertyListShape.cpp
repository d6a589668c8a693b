#include "Platform/PropertyList/BinaryPropertyListShape.h"

#include <QList>

#include <algorithm>

namespace Platform {

namespace {

constexpr qsizetype kTrailerSize = 32;
constexpr qsizetype kHeaderSize = 8;

quint64 bigEndian(QByteArrayView data, qsizetype offset, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    return value;
}

struct Layout {
    QByteArrayView data;
    int offsetSize = 0;
    int referenceSize = 0;
    quint64 objectCount = 0;
    quint64 top = 0;
    qsizetype tableOffset = 0;
    mutable QList<signed char> keyChecks;

    // The references of a container object, or none; false when the object is damaged.
    bool references(quint64 object, QList<quint64>& out) const
    {
        out.clear();
        const quint64 offset = bigEndian(data, tableOffset + qsizetype(object) * offsetSize, offsetSize);
        if (offset < quint64(kHeaderSize) || offset >= quint64(tableOffset))
            return false;
        qsizetype position = qsizetype(offset);
        const unsigned char marker = static_cast<unsigned char>(data[position++]);
        const int kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return true;
        quint64 count = 0;
        if (!readCount(marker, position, count))
            return false;
        const quint64 referenceCount = kind == 0xD ? count * 2 : count;
        if (count > quint64(tableOffset) || referenceCount > quint64(tableOffset - position) / quint64(referenceSize))
            return false;
        for (quint64 i = 0; i < referenceCount; ++i) {
            const quint64 reference = bigEndian(data, position + qsizetype(i) * referenceSize, referenceSize);
            if (reference >= objectCount || (kind == 0xD && i < count && keyHasNul(reference)))
                return false;
            out.append(reference);
        }
        return true;
    }

    // The count of an object: in its marker, or in an integer object that follows.
    bool readCount(unsigned char marker, qsizetype& position, quint64& count) const
    {
        count = marker & 0x0F;
        if (count != 0x0F)
            return true;
        if (position >= tableOffset)
            return false;
        const unsigned char sizeMarker = static_cast<unsigned char>(data[position++]);
        const int bytes = 1 << (sizeMarker & 0x0F);
        if ((sizeMarker >> 4) != 1 || bytes > 8 || position + bytes > tableOffset)
            return false;
        count = bigEndian(data, position, bytes);
        position += bytes;
        return true;
    }

    // The library cannot take a dictionary key with a NUL character in it. Keys are shared,
    // so each is looked at once.
    bool keyHasNul(quint64 object) const
    {
        if (keyChecks.isEmpty())
            keyChecks.fill(-1, qsizetype(objectCount));
        if (keyChecks[object] < 0)
            keyChecks[object] = scanKey(object) ? 1 : 0;
        return keyChecks[object] == 1;
    }

    bool scanKey(quint64 object) const
    {
        const quint64 offset = bigEndian(data, tableOffset + qsizetype(object) * offsetSize, offsetSize);
        if (offset < quint64(kHeaderSize) || offset >= quint64(tableOffset))
            return true;
        qsizetype position = qsizetype(offset);
        const unsigned char marker = static_cast<unsigned char>(data[position++]);
        const int kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)
            return false;
        quint64 count = 0;
        if (!readCount(marker, position, count))
            return true;
        const int unit = kind == 0x6 ? 2 : 1;
        if (count > quint64(tableOffset - position) / unit)
            return true;
        for (qsizetype i = 0; i < qsizetype(count); ++i) {
            if (bigEndian(data, position + i * unit, unit) == 0)
                return true;
        }
        return false;
    }
};

} // namespace

std::optional<QString> BinaryPropertyListShape::check(QByteArrayView data, int maximumDepth, qsizetype maximumValues)
{
    const QString damaged = QStringLiteral("The binary property list is damaged.");
    if (data.size() < kHeaderSize + kTrailerSize)
        return damaged;
    const qsizetype trailer = data.size() - kTrailerSize;
    Layout layout;
    layout.data = data;
    layout.offsetSize = static_cast<unsigned char>(data[trailer + 6]);
    layout.referenceSize = static_cast<unsigned char>(data[trailer + 7]);
    layout.objectCount = bigEndian(data, trailer + 8, 8);
    layout.top = bigEndian(data, trailer + 16, 8);
    const quint64 tableOffset = bigEndian(data, trailer + 24, 8);
    if (layout.offsetSize < 1 || layout.offsetSize > 8 || layout.referenceSize < 1 || layout.referenceSize > 8
        || layout.objectCount == 0 || layout.top >= layout.objectCount || tableOffset < quint64(kHeaderSize)
        || tableOffset > quint64(trailer)
        || layout.objectCount > quint64(trailer - qsizetype(tableOffset)) / quint64(layout.offsetSize))
        return damaged;
    layout.tableOffset = qsizetype(tableOffset);

    // Depth-first from the top object, without recursion; each object is finished once.
    enum : char { Unvisited, Open, Done };
    QList<char> state(qsizetype(layout.objectCount), Unvisited);
    QList<qsizetype> values(qsizetype(layout.objectCount), 0);
    QList<int> depths(qsizetype(layout.objectCount), 0);
    struct Frame {
        quint64 object;
        QList<quint64> children;
        qsizetype next = 0;
    };
    QList<Frame> stack;
    const auto open = [&](quint64 object) -> std::optional<QString> {
        if (state[object] == Open)
            return QStringLiteral("The binary property list refers to itself.");
        if (stack.size() >= maximumDepth)
            return QStringLiteral("The property list nests values too deeply.");
        Frame frame{object, {}};
        if (!layout.references(object, frame.children))
            return damaged;
        state[object] = Open;
        stack.append(std::move(frame));
        return std::nullopt;
    };
    if (auto problem = open(layout.top))
        return problem;
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        if (frame.next < frame.children.size()) {
            const quint64 child = frame.children.at(frame.next++);
            if (state[child] == Done)
                continue;
            if (auto problem = open(child))
                return problem;
            continue;
        }
        qsizetype count = 1;
        int depth = 0;
        for (const quint64 child : std::as_const(frame.children)) {
            count = std::min(count + values[child], maximumValues + 1);
            depth = std::max(depth, depths[child]);
        }
        values[frame.object] = count;
        depths[frame.object] = depth + 1;
        state[frame.object] = Done;
        stack.removeLast();
        if (count > maximumValues)
            return QStringLiteral("The property list holds too many values.");
        if (depth + 1 > maximumDepth)
            return QStringLiteral("The property list nests values too deeply.");
    }
    return std::nullopt;
}

} // namespace Platform
