#pragma once

#include "MacroType.h"
#include "TextRange.h"

namespace Quillet {

// One macro in a text: the range from its first "%" to its last "%", and its type.
struct FoundMacro {
    TextRange range;
    MacroType type = MacroType::textField;

    friend bool operator==(const FoundMacro&, const FoundMacro&) = default;
};

} // namespace Quillet
