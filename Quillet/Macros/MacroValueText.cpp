/*
 * Converts argument values to and from the form they have inside macro text, and reads flags and
 * whole numbers from them. The functions keep no state and report unusable input through their
 * result.
 */
#include "MacroValueText.h"

#include <limits>

namespace Quillet::MacroValueText {

namespace {

// None of the escapes contains ":", "=" or "%", so a later replacement in escaped cannot damage
// the output of an earlier one.
const QString colonEscape = QStringLiteral("(!(colon)!)");
const QString equalEscape = QStringLiteral("(!(equal)!)");
const QString percentEscape = QStringLiteral("(!(percent)!)");

} // namespace

QString escaped(const QString& value)
{
    QString out = value;
    out.replace(u':', colonEscape);
    out.replace(u'=', equalEscape);
    out.replace(u'%', percentEscape);
    return out;
}

QString unescaped(const QString& value)
{
    QString out = value;
    out.replace(colonEscape, QStringLiteral(":"));
    out.replace(equalEscape, QStringLiteral("="));
    out.replace(percentEscape, QStringLiteral("%"));
    return out;
}

// For example " -07" passes the blank, the sign and the zero and is true at the 7, while "000"
// runs off the end and is false.
bool readsAsTrue(const QString& value)
{
    qsizetype i = 0;
    while (i < value.size() && (value[i] == u'\t' || value[i].category() == QChar::Separator_Space))
        ++i;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-'))
        ++i;
    while (i < value.size() && value[i] == u'0')
        ++i;
    if (i >= value.size())
        return false;
    const QChar c = value[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

std::optional<qint64> integer(const QString& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
        negative = value[i] == u'-';
        ++i;
    }
    if (i >= value.size())
        return std::nullopt;
    // Accumulate towards the negative side, which holds one more value than the positive.
    qint64 result = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Checks before multiplying, since signed overflow is undefined. With result at
        // -922337203685477580, a digit 8 passes and lands exactly on the lowest value, but a 9 is
        // refused.
        if (result < (lowest + digit) / 10)
            return std::nullopt;
        result = result * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so negating it would overflow.
        if (result == lowest)
            return std::nullopt;
        result = -result;
    }
    return result;
}

} // namespace Quillet::MacroValueText
