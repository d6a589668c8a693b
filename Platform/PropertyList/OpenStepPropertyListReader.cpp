/*
 * Turns property-list text in the old brace-and-parenthesis syntax into a PropertyList by
 * recursive descent over the bytes. read() builds a Parser for one call; document() parses a
 * single value and then insists that only blanks and comments follow. parseValue() picks a routine
 * from the first character, and the container routines call back into it with a depth one greater.
 * They share a read position that only moves forward and a running count of values. The first
 * failure passes up unchanged and ends the read.
 */
#include "Platform/PropertyList/OpenStepPropertyListReader.h"

#include "Platform/PropertyList/PropertyListNode.h"

#include <QHash>

namespace Platform {

namespace {

using Failure = Outcome<PropertyList>;

bool isBareCharacter(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '$'
        || ch == '+' || ch == '/' || ch == ':' || ch == '.' || ch == '-';
}

class Parser {
public:
    explicit Parser(QByteArrayView data)
        : m_data(data)
    {
    }

    Outcome<PropertyList> document()
    {
        auto value = parseValue(0);
        if (!value)
            return value;
        skipSpace();
        if (m_pos != m_data.size())
            return fail("The property list has text after its value.");
        return value;
    }

private:
    Failure fail(const char* message) const { return Failure::failure(QString::fromLatin1(message)); }

    // An unclosed block comment runs to the end of the data, so a value still expected there fails
    // as ending early. A lone slash stops the scan because it may begin a bare string: /usr is
    // text, //usr a comment.
    void skipSpace()
    {
        while (m_pos < m_data.size()) {
            const char ch = m_data[m_pos];
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
                ++m_pos;
            } else if (ch == '/' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '/') {
                while (m_pos < m_data.size() && m_data[m_pos] != '\n')
                    ++m_pos;
            } else if (ch == '/' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '*') {
                const qsizetype end = QByteArrayView(m_data).indexOf("*/", m_pos + 2);
                m_pos = end < 0 ? m_data.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // Skips blanks before it looks, and on a mismatch leaves the position at the unexpected
    // character so the caller can try something else.
    bool take(char expected)
    {
        skipSpace();
        if (m_pos < m_data.size() && m_data[m_pos] == expected) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Dictionary keys count too, since they come through parseValue(): { a = 1; } uses three of
    // the allowance.
    bool countValue()
    {
        return ++m_values <= PropertyList::MaximumValues;
    }

    // Both limits are tested before any text is consumed, which bounds the recursion. The top
    // value has depth 0, and MaximumDepth itself is still accepted.
    Outcome<PropertyList> parseValue(int depth)
    {
        if (depth > PropertyList::MaximumDepth)
            return fail("The property list nests values too deeply.");
        if (!countValue())
            return fail("The property list holds too many values.");
        skipSpace();
        if (m_pos >= m_data.size())
            return fail("The property list ends early.");
        switch (m_data[m_pos]) {
        case '{':
            ++m_pos;
            return parseDictionary(depth);
        case '(':
            ++m_pos;
            return parseArray(depth);
        case '<':
            ++m_pos;
            return parseData();
        // The quote is left in place, unlike the other openers, because parseQuoted() reads it to
        // learn which character closes the string.
        case '"':
        case '\'':
            return parseQuoted();
        default:
            return parseBare();
        }
    }

    Outcome<PropertyList> parseDictionary(int depth)
    {
        PropertyList::Node node;
        node.type = PropertyList::Type::Dictionary;
        // Maps each key to its index in node.keys and node.items, which must stay parallel: { a =
        // 1; b = 2; a = 3; } ends with keys a, b and items 3, 2.
        QHash<QString, qsizetype> positions;
        while (!take('}')) {
            auto key = parseValue(depth + 1);
            if (!key)
                return key;
            if (!key->toString())
                return fail("A key of the property list is not a string.");
            if (!take('='))
                return fail("The property list lacks an \"=\" after a key.");
            auto value = parseValue(depth + 1);
            if (!value)
                return value;
            if (!take(';'))
                return fail("The property list lacks a \";\" after a value.");
            // A repeated key keeps its last value, as in the other formats.
            const QString name = *key->toString();
            const auto existing = positions.constFind(name);
            if (existing != positions.constEnd()) {
                node.items[*existing] = value.value();
            } else {
                // The size before the append is the index the new key gets, so this has to come
                // first.
                positions.insert(name, node.keys.size());
                node.keys.append(name);
                node.items.append(value.value());
            }
        }
        return PropertyList::Node::make(std::move(node));
    }

    Outcome<PropertyList> parseArray(int depth)
    {
        PropertyList::Node node;
        node.type = PropertyList::Type::Array;
        skipSpace();
        if (take(')'))
            return PropertyList::Node::make(std::move(node));
        while (true) {
            auto item = parseValue(depth + 1);
            if (!item)
                return item;
            node.items.append(item.value());
            if (take(')'))
                break;
            if (!take(','))
                return fail("The property list lacks a \",\" between array items.");
            // The closing parenthesis may follow a comma, so (a, b,) has two items, while (a,,b)
            // fails because a comma starts no value.
            if (take(')'))
                break;
        }
        return PropertyList::Node::make(std::move(node));
    }

    // Blanks may fall anywhere among the digits, so 0fbd 77 gives three bytes. No digits give
    // empty data, and an odd number of them fails.
    Outcome<PropertyList> parseData()
    {
        QByteArray hex;
        while (m_pos < m_data.size() && m_data[m_pos] != '>') {
            const char ch = m_data[m_pos++];
            if (std::isxdigit(static_cast<unsigned char>(ch)))
                hex.append(ch);
            else if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
                return fail("The property list has data that is not hexadecimal.");
        }
        if (m_pos >= m_data.size() || hex.size() % 2 != 0)
            return fail("The property list has unfinished data.");
        ++m_pos;
        return PropertyList::data(QByteArray::fromHex(hex));
    }

    Outcome<PropertyList> parseQuoted()
    {
        const char quote = m_data[m_pos++];
        QString text;
        // Plain bytes gather here and are decoded together, because a UTF-8 character can span
        // several bytes and would break if decoded one byte at a time.
        QByteArray run;
        const auto flush = [&] {
            text += QString::fromUtf8(run);
            run.clear();
        };
        while (m_pos < m_data.size() && m_data[m_pos] != quote) {
            const char ch = m_data[m_pos++];
            if (ch != '\\') {
                run.append(ch);
                continue;
            }
            if (m_pos >= m_data.size())
                break;
            const char escaped = m_data[m_pos++];
            flush();
            switch (escaped) {
            case 'n': text += u'\n'; break;
            case 't': text += u'\t'; break;
            case 'r': text += u'\r'; break;
            case 'a': text += u'\a'; break;
            case 'b': text += u'\b'; break;
            case 'f': text += u'\f'; break;
            case 'v': text += u'\v'; break;
            case 'U': {
                const QByteArray digits = m_data.sliced(m_pos, std::min<qsizetype>(4, m_data.size() - m_pos)).toByteArray();
                bool ok = false;
                const uint unit = digits.toUInt(&ok, 16);
                if (!ok || digits.size() != 4)
                    return fail("The property list has a bad \\U escape.");
                m_pos += 4;
                // Each escape adds one UTF-16 unit; a character beyond the basic plane takes two,
                // as in \Ud83d\Ude00, which meet in text as a surrogate pair.
                text += QChar(char16_t(unit));
                break;
            }
            default:
                if (escaped >= '0' && escaped <= '7') {
                    int value = escaped - '0';
                    // Up to three octal digits in all: \101 gives 64 + 0 + 1 = 65, the letter A.
                    // Three digits can reach 511, so the mask below keeps the low eight bits.
                    for (int i = 0; i < 2 && m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '7'; ++i)
                        value = value * 8 + (m_data[m_pos++] - '0');
                    text += QChar(char16_t(value & 0xff));
                } else {
                    text += QChar::fromLatin1(escaped);
                }
            }
        }
        if (m_pos >= m_data.size())
            return fail("The property list has an unfinished string.");
        ++m_pos;
        flush();
        return PropertyList::string(text);
    }

    Outcome<PropertyList> parseBare()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && isBareCharacter(m_data[m_pos]))
            ++m_pos;
        // Stray punctuation, such as a comma where a value should be, ends up here. Numbers are
        // not told apart from words: 42 becomes the string "42".
        if (m_pos == start)
            return fail("The property list has a character that starts no value.");
        return PropertyList::string(QString::fromLatin1(m_data.sliced(start, m_pos - start)));
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    qsizetype m_values = 0;
};

} // namespace

// Judges by the first character that is not blank. XML opens with an angle bracket too, so
// PropertyList::parse() rules XML out before asking here.
bool OpenStepPropertyListReader::looksLikeOpenStep(QByteArrayView data)
{
    for (const char ch : data) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')
            continue;
        return ch == '{' || ch == '(' || ch == '"' || ch == '<' || ch == '/';
    }
    return false;
}

Outcome<PropertyList> OpenStepPropertyListReader::read(QByteArrayView data)
{
    return Parser(data).document();
}

} // namespace Platform
