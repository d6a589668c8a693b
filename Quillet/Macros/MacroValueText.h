#pragma once

#include <QString>

#include <optional>

namespace Quillet::MacroValueText {

// ":", "=" and "%" written as "(!(colon)!)", "(!(equal)!)" and "(!(percent)!)", in that order.
QString escaped(const QString& value);
// The escapes turned back, colon first.
QString unescaped(const QString& value);

// True the way a Boolean reads from text: after leading blanks (not line breaks), an optional sign and
// leading zeros, the text starts with Y, y, T, t or a digit 1 to 9.
bool readsAsTrue(const QString& value);

// An optional "+" or "-" and one or more decimal digits, nothing else, within 64 bits.
std::optional<qint64> integer(const QString& value);

} // namespace Quillet::MacroValueText
