/*
 * Translates the keys of a special-key macro into two forms: the fixed word stored in the macro
 * text and the translated label shown to the user. Both are plain switches without shared state,
 * so a new key needs a case in each as well as an entry in EnumCases.
 */
#include "SpecialKeyMacroValue.h"

#include <QCoreApplication>

namespace Quillet {

QString rawValue(SpecialKeyMacroValue key)
{
    switch (key) {
    case SpecialKeyMacroValue::backspace: return QStringLiteral("backspace");
    // The enumerator carries an underscore because delete is a C++ keyword; the stored word does
    // not.
    case SpecialKeyMacroValue::delete_: return QStringLiteral("delete");
    case SpecialKeyMacroValue::tab: return QStringLiteral("tab");
    // The insertion template for key macros writes value=return, so this word has to stay in step
    // with it.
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

// The symbol is part of the source text and so of the lookup key; changing it detaches existing
// translations.
QString title(SpecialKeyMacroValue key)
{
    const char* text = "";
    switch (key) {
    case SpecialKeyMacroValue::backspace: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "⌫ (Backspace)"); break;
    case SpecialKeyMacroValue::delete_: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "⌦ (Forward Delete)"); break;
    case SpecialKeyMacroValue::tab: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "⇥ (Tab)"); break;
    case SpecialKeyMacroValue::return_: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "⏎ (Return)"); break;
    case SpecialKeyMacroValue::escape: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "⎋ (Escape)"); break;
    case SpecialKeyMacroValue::leftArrow: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "← (Left Arrow)"); break;
    case SpecialKeyMacroValue::rightArrow: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "→ (Right Arrow)"); break;
    case SpecialKeyMacroValue::upArrow: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "↑ (Up Arrow)"); break;
    case SpecialKeyMacroValue::downArrow: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "↓ (Down Arrow)"); break;
    case SpecialKeyMacroValue::space: text = QT_TRANSLATE_NOOP("SpecialKeyMacroValue", "␣ (Spacebar)"); break;
    }
    // The source is decoded as UTF-8, which the symbols above depend on.
    return QCoreApplication::translate("SpecialKeyMacroValue", text);
}

} // namespace Quillet
