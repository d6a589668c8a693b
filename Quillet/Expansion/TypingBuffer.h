#pragma once

#include <QString>
#include <QStringList>

namespace Quillet {

// The characters typed since the last interruption. Its endings count user-perceived
// characters (grapheme clusters), so that an emoji or a letter with a combining accent is one.
// It has no length limit; the endings are found from its end, so their cost does not grow with
// it.
class TypingBuffer {
public:
    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    void clear() { m_text.clear(); }
    void append(const QString& characters) { m_text += characters; }
    void removeLastCharacter();
    // The endings of 1, 2, … up to `maximum` characters, shortest first, never the whole text.
    QStringList endings(int maximum) const;

private:
    QString m_text;
};

} // namespace Quillet
