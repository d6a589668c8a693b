/*
 * Cuts and counts text by grapheme clusters, by first listing where each one begins in code units
 * and then indexing that list.
 */
#include "StringSubstring.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace Quillet {

namespace {

// The code-unit position of every character boundary, the end of the string included.
QList<qsizetype> characterBoundaries(const QString& string)
{
    // Holds one entry more than there are characters; an empty string gives just 0, hence a count
    // of 0.
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    boundaries.append(0);
    // The finder returns -1 past the end, which ends the loop.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.append(at);
    return boundaries;
}

} // namespace

QString substring(const QString& string, qsizetype start, qsizetype end)
{
    const QList<qsizetype> boundaries = characterBoundaries(string);
    const qsizetype count = boundaries.size() - 1;
    start = std::clamp<qsizetype>(start, 0, count);
    end = std::clamp<qsizetype>(end, 0, count);
    if (end <= start)
        return {};
    // For "e" with a combining accent followed by "x" the boundaries are 0, 2, 3, so characters 0
    // to 1 take two code units.
    return string.mid(boundaries[start], boundaries[end] - boundaries[start]);
}

qsizetype characterCount(const QString& string)
{
    return characterBoundaries(string).size() - 1;
}

} // namespace Quillet
