#pragma once

#include "Quillet/Values/EnumCases.h"

#include <QString>

namespace Quillet {

// When a typed abbreviation expands: at its last character, or only before a delimiter.
enum class AbbreviationTriggerType : qint64 {
    lastSymbol = 1,
    delimiterKey = 2,
};

template <>
struct EnumCases<AbbreviationTriggerType> {
    static constexpr std::array all{AbbreviationTriggerType::lastSymbol, AbbreviationTriggerType::delimiterKey};
};

QString title(AbbreviationTriggerType type);

} // namespace Quillet
