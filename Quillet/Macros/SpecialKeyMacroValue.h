#pragma once

#include "Quillet/Values/EnumCases.h"

#include <QString>

namespace Quillet {

// The keys a special-key macro can press; the raw value is its "value" argument.
enum class SpecialKeyMacroValue {
    backspace,
    delete_, // the forward-delete key; the raw value is "delete"
    tab,
    return_,
    escape,
    leftArrow,
    rightArrow,
    upArrow,
    downArrow,
    space,
};

template <>
struct EnumCases<SpecialKeyMacroValue> {
    static constexpr std::array all{
        SpecialKeyMacroValue::backspace, SpecialKeyMacroValue::delete_,   SpecialKeyMacroValue::tab,
        SpecialKeyMacroValue::return_,   SpecialKeyMacroValue::escape,    SpecialKeyMacroValue::leftArrow,
        SpecialKeyMacroValue::rightArrow, SpecialKeyMacroValue::upArrow,  SpecialKeyMacroValue::downArrow,
        SpecialKeyMacroValue::space};
};

QString rawValue(SpecialKeyMacroValue key);
inline QString id(SpecialKeyMacroValue key) { return rawValue(key); }
QString title(SpecialKeyMacroValue key);

} // namespace Quillet
