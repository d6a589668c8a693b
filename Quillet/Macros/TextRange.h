#pragma once

#include <QString>
#include <QtGlobal>

namespace Quillet {

// (location, length) in UTF-16 code units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// "{location, length}", as ranges appear in log lines.
inline QString toString(const TextRange& range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

} // namespace Quillet
