#pragma once

#include "KeyCombination.h"
#include "MacroType.h"
#include "TextRange.h"

#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace Quillet {

// What processMacros did to a text.
struct MacroProcessingResult {
    // The text that was passed in, after the changes.
    Platform::AttributedString* text = nullptr;
    // Token mode: a cursor macro became a token.
    bool cursorFound = false;
    // Expansion mode: where the removed cursor macro was (the first one of the text).
    std::optional<TextRange> cursorRange;
    // Expansion mode: per recorded key the stretch of final text that follows it, up to the
    // next key or the end; the last key of the text first.
    QList<TextRange> rangeOfSpecialKeys;
    // Index for index with rangeOfSpecialKeys: a special key's raw value, "combi", "clipboard"
    // or "clipboardText".
    QStringList specialKeyTypes;
    // Index for index with specialKeyTypes: the combination to press for each "combi" entry,
    // nothing for the others. A list rather than a map by range, so that two combinations in a
    // row (same final range) are both kept.
    QList<std::optional<KeyCombination>> combiKeys;
    // Expansion mode: one entry per macro that needs the user's input, in processing order.
    QList<MacroType> typesNeedingInput;
};

} // namespace Quillet
