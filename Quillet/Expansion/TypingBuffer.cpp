#include "TypingBuffer.h"

#include <QTextBoundaryFinder>
#include <array>

namespace Quillet {

namespace {

// Printable ASCII never joins the character before it, and no such character joins the next.
bool standsAlone(QChar character)
{
    return character.unicode() >= 0x20 && character.unicode() < 0x7f;
}

} // namespace

void TypingBuffer::setCapacity(qsizetype characters)
{
    m_capacity = qMax<qsizetype>(1, characters);
    if (characterCount() > 2 * m_capacity)
        dropFront();
}

void TypingBuffer::clear()
{
    // Keeps the allocations: a Space empties the buffer every few keys.
    m_text.resize(0);
    m_starts.clear();
    m_truncated = false;
}

void TypingBuffer::append(const QString& characters)
{
    if (characters.isEmpty())
        return;
    const qsizetype end = m_text.size();
    m_text += characters;
    if (characters.size() == 1 && standsAlone(characters.front()) &&
        (m_starts.empty() || (m_starts.back() == end - 1 && standsAlone(m_text.at(end - 1))))) {
        m_starts.push_back(end);
    } else {
        // What is appended can join the last character (an accent, a skin tone, the second
        // half of a flag) but never changes the boundaries before it.
        const qsizetype from = m_starts.empty() ? 0 : m_starts.back();
        if (!m_starts.empty())
            m_starts.pop_back();
        findStarts(from);
    }
    if (characterCount() > 2 * m_capacity)
        dropFront();
}

void TypingBuffer::findStarts(qsizetype from)
{
    const qsizetype length = m_text.size() - from;
    // Working space for the usual few characters, so that no allocation is needed.
    std::array<unsigned char, 256> space;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text.constData() + from, length, space.data(),
                               qsizetype(space.size()));
    qsizetype position = 0;
    while (position >= 0 && position < length) {
        m_starts.push_back(from + position);
        position = finder.toNextBoundary();
    }
}

void TypingBuffer::dropFront()
{
    const qsizetype dropped = characterCount() - m_capacity;
    const qsizetype units = m_starts[size_t(dropped)];
    m_text.remove(0, units);
    m_starts.erase(m_starts.begin(), m_starts.begin() + dropped);
    for (qsizetype& start : m_starts)
        start -= units;
    m_truncated = true;
}

void TypingBuffer::removeLastCharacter()
{
    if (m_starts.empty())
        return;
    m_text.truncate(m_starts.back());
    m_starts.pop_back();
}

QStringView TypingBuffer::ending(qsizetype characters) const
{
    const qsizetype count = characterCount();
    if (characters <= 0 || characters > count || (characters == count && !m_truncated))
        return {};
    return QStringView(m_text).sliced(m_starts[size_t(count - characters)]);
}

} // namespace Quillet
