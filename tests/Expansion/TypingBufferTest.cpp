/*
 * Types keys into a buffer and reads back its text and endings, which are counted in
 * user-perceived characters and not in UTF-16 units. One helper replays a list of keys, the other
 * collects endings of growing length until the buffer returns null. The long run goes past a small
 * capacity, where the front is dropped and the buffer counts as truncated until it is cleared.
 */
#include "Quillet/Expansion/TypingBuffer.h"

#include <QStringList>
#include <gtest/gtest.h>

using Quillet::TypingBuffer;

namespace {

// The buffer after typing each piece as one key, with Delete as "\b".
TypingBuffer typed(const std::vector<const char*>& keys, qsizetype capacity = TypingBuffer::defaultCapacity)
{
    TypingBuffer buffer;
    buffer.setCapacity(capacity);
    // The QByteArray below compares contents. Comparing two char pointers would compare addresses.
    for (const char* key : keys) {
        if (QByteArray(key) == "\b")
            buffer.removeLastCharacter();
        else
            buffer.append(QString::fromUtf8(key));
    }
    return buffer;
}

// The whole text is not an ending while nothing has been dropped: "abc" gives "c" and "bc", and
// ending(3) is null.
QStringList endings(const TypingBuffer& buffer)
{
    QStringList result;
    for (qsizetype n = 1; !buffer.ending(n).isNull(); ++n)
        result.append(buffer.ending(n).toString());
    return result;
}

} // namespace

TEST(TypingBuffer, countsUserPerceivedCharactersAsTheyAreTyped)
{
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        const char* text;
        QStringList endings;
    };
    // Typing a code point can change the last character instead of adding one. The four regional
    // indicators pair up from the front into two flags, so the only ending is the second flag.
    const Case cases[] = {
        {"letters", {"a", "b", "c"}, "abc", {"c", "bc"}},
        {"a combining accent typed after its letter", {"x", "e", "\u0301"}, "xe\u0301", {"e\u0301"}},
        {"a skin tone typed after its emoji", {"a", "👍", "🏽"}, "a👍🏽", {"👍🏽"}},
        {"flags from pairs of regional indicators", {"🇩", "🇪", "🇫", "🇷"}, "🇩🇪🇫🇷", {"🇫🇷"}},
        {"a family joined by zero-width joiners", {"a", "👩", "\u200d", "👧"}, "a👩\u200d👧", {"👩\u200d👧"}},
        {"a key of several characters", {"a", "bc"}, "abc", {"c", "bc"}},
        {"delete removes the whole emoji", {"a", "👍", "🏽", "\b", "b"}, "ab", {"b"}},
        {"delete on an empty buffer", {"\b", "x"}, "x", {}},
        {"delete after a combining accent", {"a", "e", "\u0301", "\b"}, "a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TypingBuffer buffer = typed(c.keys);
        EXPECT_EQ(buffer.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(endings(buffer), c.endings);
        EXPECT_FALSE(buffer.isTruncated());
    }
}

TEST(TypingBuffer, aLongRunKeepsItsLastCharactersAndNoLongerCountsAsAWholeWord)
{
    TypingBuffer buffer;
    buffer.setCapacity(10);
    for (int i = 0; i < 1000; ++i)
        buffer.append(QString(QChar(u'a' + i % 26)));
    EXPECT_TRUE(buffer.isTruncated());
    // The buffer may grow to twice its capacity of 10, but dropping the front must leave at least
    // 10 characters.
    EXPECT_LE(buffer.characterCount(), 20);
    EXPECT_GE(buffer.characterCount(), 10);
    // 999 % 26 = 11 ('l'): the last characters are those typed last.
    EXPECT_EQ(buffer.ending(3).toString(), QStringLiteral("jkl"));
    // The whole text that is left is an ending of what was typed.
    EXPECT_EQ(buffer.ending(buffer.characterCount()).toString(), buffer.text());

    // Emoji keep their starts when the front is dropped.
    for (int i = 0; i < 50; ++i)
        buffer.append(QStringLiteral("👍🏽"));
    EXPECT_EQ(buffer.ending(2).toString(), QStringLiteral("👍🏽👍🏽"));
    buffer.removeLastCharacter();
    EXPECT_EQ(buffer.ending(1).toString(), QStringLiteral("👍🏽"));

    // Clearing also resets the truncation, so "ab" is a whole text again and only "b" is an
    // ending.
    buffer.clear();
    EXPECT_FALSE(buffer.isTruncated());
    buffer.append(QStringLiteral("ab"));
    EXPECT_EQ(endings(buffer), QStringList{QStringLiteral("b")});
}
