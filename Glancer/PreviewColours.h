#pragma once

#include "Platform/Text/AttributedString.h"

class QPalette;

namespace Quillet {

class JtSnippetMacroInterpreter;

// The text with every colour it names readable where it is shown: a text colour that would
// vanish on the palette's text background (black in a dark window, white in a light one) or
// on its own highlight is moved towards the palette's text colour just as far as it takes.
// Tokens in such colours become new tokens, labeled by `interpreter`; `text` stays as it is.
Platform::AttributedString readableOnPalette(const Platform::AttributedString& text, const QPalette& palette,
                                             JtSnippetMacroInterpreter& interpreter);

} // namespace Quillet
