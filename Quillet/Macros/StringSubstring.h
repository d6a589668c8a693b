#pragma once

#include <QString>

namespace Quillet {

// Offsets here count user-perceived characters (grapheme clusters), not code units.

// The characters from `start` up to, not including, `end`; both are clamped to the text, and
// an end before the start gives "".
QString substring(const QString& string, qsizetype start, qsizetype end);
qsizetype characterCount(const QString& string);

} // namespace Quillet
