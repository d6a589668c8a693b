#include "SpecialKeyMacroValue.h"

#include <QCoreApplication>

namespace Quillet {

QString rawValue(SpecialKeyMacroValue key)
{
    switch (key) {
    case SpecialKeyMacroValue::backspace: return QStringLiteral("backspace");
    case SpecialKeyMacroValue::delete_: return QStringLiteral("delete");
    case SpecialKeyMacroValue::tab: return QStringLiteral("tab");
    case SpecialKeyMacroValue::return_: return QStringLiteral("return");
    case SpecialKeyMacroValue::escape: return QStringLiteral("escape");
    case SpecialKeyMacroValue::leftArrow: return QStringLiteral("leftArrow");
    case SpecialKeyMacroValue::rightArrow: return QStringLiteral("rightArrow");
    case SpecialKeyMacroValue::upArrow: return QStringLiteral("upArrow");
    case SpecialKeyMacroValue::downArrow: return QStringLiteral("downArrow");
    case SpecialKeyMacroValue::space: return QStringLiteral("space");
    }
    return {};
}

QString title(SpecialKeyMacroValue key)
{
    const char* text = "";
    switch (key) {
    case SpecialKeyMacroValue::backspace: text = "⌫ (Backspace)"; break;
    case SpecialKeyMacroValue::delete_: text = "⌦ (Forward Delete)"; break;
    case SpecialKeyMacroValue::tab: text = "⇥ (Tab)"; break;
    case SpecialKeyMacroValue::return_: text = "⏎ (Return)"; break;
    case SpecialKeyMacroValue::escape: text = "⎋ (Escape)"; break;
    case SpecialKeyMacroValue::leftArrow: text = "← (Left Arrow)"; break;
    case SpecialKeyMacroValue::rightArrow: text = "→ (Right Arrow)"; break;
    case SpecialKeyMacroValue::upArrow: text = "↑ (Up Arrow)"; break;
    case SpecialKeyMacroValue::downArrow: text = "↓ (Down Arrow)"; break;
    case SpecialKeyMacroValue::space: text = "␣ (Spacebar)"; break;
    }
    return QCoreApplication::translate("SpecialKeyMacroValue", text);
}

} // namespace Quillet
