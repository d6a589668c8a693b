#pragma once

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextRange.h"
#include "Quillet/Values/SnippetType.h"

#include <optional>

namespace Quillet {

// What the editor bridge needs of a text view: load a text (which starts a new undo history),
// read it back, its set-up per snippet type and its selection.
class SnippetEditorTextSurface {
public:
    virtual ~SnippetEditorTextSurface() = default;

    virtual void loadText(const Platform::AttributedString& text) = 0;
    virtual Platform::AttributedString attributedText() const = 0;
    // The length of the text in UTF-16 code units, without copying it.
    virtual qsizetype textLength() const = 0;
    virtual std::optional<SnippetType> shownSnippetType() const = 0;
    virtual void setupFor(SnippetType type) = 0;
    virtual Platform::TextRange selectedTextRange() const = 0;
    virtual void setSelectedTextRange(Platform::TextRange range) = 0;
};

} // namespace Quillet
