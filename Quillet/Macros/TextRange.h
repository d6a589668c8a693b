#pragma once

#include "Platform/Text/TextRange.h"

#include <QString>

namespace Quillet {

using TextRange = Platform::TextRange;

// "{location, length}", as ranges appear in log lines.
inline QString toString(const TextRange& range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

} // namespace Quillet
