/*
 * Treats each delimiter key as one bit of a 64-bit number and finds its character in a table
 * ordered by bit.
 */
#include "DelimiterKeys.h"

#include <QCoreApplication>

#include <bit>

namespace Quillet {

namespace {

// The character of each bit, in bit order.
constexpr char16_t keyCharacters[DelimiterKeys::keyCount] = {
    u' ', u'\t', u'\r', u'!', u'#', u'$', u'%', u'&', u'\'', u'"', u'*', u'+', u'=', u',', u'-', u'_',
    u'.', u':',  u';',  u'?', u'<', u'>', u'(', u')', u'[',  u']', u'{', u'}', u'@', u'/', u'\\',
};

constexpr char16_t unknownKey = u'\xF8FF';

} // namespace

std::array<DelimiterKeys, DelimiterKeys::keyCount> DelimiterKeys::allMembers()
{
    std::array<DelimiterKeys, keyCount> members;
    for (int bit = 0; bit < keyCount; ++bit)
        members[size_t(bit)] = DelimiterKeys(qint64(1) << bit);
    return members;
}

QString DelimiterKeys::keyString(qint64 raw)
{
    const auto bits = quint64(raw);
    // Zero or several bits, such as 3, name no single key and give unknownKey. A raw 8 has only
    // bit 3 set and gives the exclamation mark.
    if (!std::has_single_bit(bits))
        return QString(QChar(unknownKey));
    const int bit = std::countr_zero(bits);
    return QString(QChar(bit < keyCount ? keyCharacters[bit] : unknownKey));
}

QString DelimiterKeys::title(qint64 raw)
{
    // Space, tab and return would be invisible as characters, so they get words; other values show
    // what keyString returns.
    switch (raw) {
    case 1: return QCoreApplication::translate("DelimiterKeys", "Space");
    case 2: return QCoreApplication::translate("DelimiterKeys", "Tab");
    case 4: return QCoreApplication::translate("DelimiterKeys", "Return");
    default: return keyString(raw);
    }
}

} // namespace Quillet
