#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace Quillet {

// The characters typed since the last interruption. It counts user-perceived characters
// (grapheme clusters), so that an emoji or a letter with a combining accent is one; the start
// of every character is kept as it is typed, so a key costs no segmentation of the whole text
// and an ending costs no new string.
//
// Only the last characters can matter for a look-up, so the front is dropped once more than
// twice the capacity is held (keeping the capacity): a long run of typing without a space
// costs the same per key as a short one. A buffer that dropped its front is truncated: its
// text is no longer all that was typed, so it must not match as a whole.
class TypingBuffer {
public:
    static constexpr qsizetype defaultCapacity = 64;

    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype characterCount() const { return qsizetype(m_starts.size()); }
    bool isTruncated() const { return m_truncated; }
    qsizetype capacity() const { return m_capacity; }
    // The characters always kept; at least 1.
    void setCapacity(qsizetype characters);

    void clear();
    void append(const QString& characters);
    void removeLastCharacter();
    // The last `characters` characters; null when there are not that many before the start of
    // what was typed (the whole text of a buffer that is not truncated is no ending).
    QStringView ending(qsizetype characters) const;

private:
    void findStarts(qsizetype from);
    void dropFront();

    QString m_text;
    std::vector<qsizetype> m_starts; // where each character begins in m_text
    qsizetype m_capacity = defaultCapacity;
    bool m_truncated = false;
};

} // namespace Quillet
