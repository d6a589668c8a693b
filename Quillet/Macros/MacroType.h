#pragma once

#include "Quillet/Values/EnumCases.h"

#include <QKeySequence>
#include <QList>
#include <QString>

namespace Quillet {

// The kinds of macro. The raw value is the type name written into snippet text.
enum class MacroType { textField, options, date, snippet, clipboard, cursor, key };

// The order that menus walk (not the declaration order); the shortcut digit is the position.
template <>
struct EnumCases<MacroType> {
    static constexpr std::array all{MacroType::date,   MacroType::textField, MacroType::options,
                                    MacroType::key,    MacroType::cursor,    MacroType::snippet,
                                    MacroType::clipboard};
};

QString rawValue(MacroType type);
// Same as the raw value.
inline QString id(MacroType type) { return rawValue(type); }
QString title(MacroType type);
QString helpText(MacroType type);
QString insertionTemplate(MacroType type);
// The name of the kind's symbol image ("textbox", "calendar", ...).
QString symbolName(MacroType type);
// The digit 1 to 7 of the kind's shortcut in the "Insert Macro" menu.
int keyboardShortcutDigit(MacroType type);
// Ctrl (the stored Command) with that digit.
QKeySequence keyboardShortcut(MacroType type);

// Declaration order: the order in which macros are searched for.
const QList<MacroType>& macroTypesInSearchOrder();
// Every kind but the cursor: these close with their type name and "%".
const QList<MacroType>& macroTypesWithArguments();
// The kinds the user answers before insertion.
const QList<MacroType>& macroTypesThatNeedToBeFilledIn();

} // namespace Quillet
