#pragma once

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextRange.h"

#include <QList>
#include <QTextFormat>

namespace Quillet::LiteralText {

// Text that came from outside the snippet (the user's answers, the clipboard, the typed
// delimiter) is marked so that no later macro pass reads macros in it or around it: a copied
// "%cursor%" stays those characters, and an answer "tab" inside a special key's arguments is
// never pressed.

// The character-format property of marked text.
constexpr int Property = QTextFormat::UserProperty + 0x201;

void mark(Platform::AttributedString& text, Platform::TextRange range);
bool isMarked(const Platform::AttributedString& text, qsizetype position);
// Appends `string` in the default attributes, marked.
void append(Platform::AttributedString& text, const QString& string);
// The stretches of the text that are not marked, in order: macros are searched in each of
// them on its own, so that no macro spans marked text.
QList<Platform::TextRange> unmarkedRanges(const Platform::AttributedString& text);

} // namespace Quillet::LiteralText
