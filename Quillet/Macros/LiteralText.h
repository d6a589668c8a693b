#pragma once

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextRange.h"

#include <QTextFormat>

namespace Quillet::LiteralText {

// Text that came from outside the snippet (the user's answers, the clipboard) is marked so
// that no later macro pass reads macros inside it: a copied "%cursor%" stays those characters.

// The character-format property of marked text.
constexpr int Property = QTextFormat::UserProperty + 0x201;

void mark(Platform::AttributedString& text, Platform::TextRange range);
bool isMarked(const Platform::AttributedString& text, qsizetype position);
// The string with every marked character replaced by a space: the string macros are searched
// in. Lengths and positions are those of the text.
QString searchableString(const Platform::AttributedString& text);

} // namespace Quillet::LiteralText
