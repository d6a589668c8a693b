#include "TypingBuffer.h"

#include <QTextBoundaryFinder>

namespace Quillet {

void TypingBuffer::removeLastCharacter()
{
    if (m_text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    m_text.truncate(start < 0 ? 0 : start);
}

QStringList TypingBuffer::endings(int maximum) const
{
    QStringList result;
    if (m_text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    finder.toEnd();
    while (result.size() < maximum) {
        const qsizetype start = finder.toPreviousBoundary();
        if (start <= 0)
            break;
        result.append(m_text.mid(start));
    }
    return result;
}

} // namespace Quillet
