#include "TypingBuffer.h"

#include <QTextBoundaryFinder>

namespace Quillet {

namespace {

// Code units looked at per user-perceived character at the end of the buffer: more than the
// longest emoji sequences take. Grapheme boundaries are found in that window only, so the cost
// of a key does not grow with the buffer.
constexpr qsizetype unitsPerCharacter = 16;

// The start of the window and the boundary finder over it.
struct TailWindow {
    qsizetype offset;
    QString text;
};

TailWindow tailWindow(const QString& text, int characters)
{
    const qsizetype units = qMin<qsizetype>(text.size(), (characters + 1) * unitsPerCharacter);
    const qsizetype offset = text.size() - units;
    return {offset, text.sliced(offset)};
}

} // namespace

void TypingBuffer::removeLastCharacter()
{
    if (m_text.isEmpty())
        return;
    const TailWindow window = tailWindow(m_text, 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    m_text.truncate(start < 0 ? window.offset : window.offset + start);
}

QStringList TypingBuffer::endings(int maximum) const
{
    QStringList result;
    if (m_text.isEmpty())
        return result;
    const TailWindow window = tailWindow(m_text, maximum);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.text);
    finder.toEnd();
    while (result.size() < maximum) {
        const qsizetype start = finder.toPreviousBoundary();
        // The window's own start is no boundary of the buffer; the whole text is never an ending.
        if (start <= 0)
            break;
        result.append(window.text.sliced(start));
    }
    return result;
}

} // namespace Quillet
