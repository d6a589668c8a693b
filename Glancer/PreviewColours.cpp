/*
 * Recolours a copy of the text in two passes: tokens are replaced by new tokens first, then
 * ordinary runs get a new text colour. Both passes ask the same helper, which returns a colour
 * only when a change is needed, so the rest of the text keeps its attributes.
 */
#include "PreviewColours.h"

#include "Platform/Symbols/Contrast.h"
#include "Quillet/Macros/MacroTextAttachment.h"

#include <QPalette>

namespace Quillet {

namespace {

using Platform::AttributedString;
using Platform::TextAttributes;

// Nothing when the attributes name no colour or theirs reads already.
std::optional<QColor> readableColour(const TextAttributes& attributes, const QPalette& palette)
{
    const std::optional<QColor> colour = attributes.foregroundColor();
    if (!colour)
        return std::nullopt;
    // A run's own highlight counts as its background; without one it is the palette's Base.
    const QColor background = attributes.backgroundColor().value_or(palette.color(QPalette::Base));
    const QColor readable = Platform::Contrast::readable(*colour, palette.color(QPalette::Text), background);
    return readable == *colour ? std::nullopt : std::optional(readable);
}

} // namespace

AttributedString readableOnPalette(const AttributedString& text, const QPalette& palette,
                                   JtSnippetMacroInterpreter& interpreter)
{
    AttributedString result = text;
    // A token is shared with the text it came from: its recoloured form is a copy.
    for (const auto& found : text.attachments()) {
        const auto token = found.attachment.payloadAs<MacroTextAttachment>();
        const std::optional<QColor> colour = token ? readableColour(token->attributes(), palette) : std::nullopt;
        if (!colour)
            continue;
        TextAttributes attributes = token->attributes();
        attributes.setForegroundColor(*colour);
        const auto copy = std::make_shared<MacroTextAttachment>(token->macroString(), attributes, token->type());
        // Drawing asks a token for its label without passing an interpreter, so the label is made
        // before the token goes in.
        copy->previewValue(interpreter);
        // Positions come from `text` but are used on `result`; they keep matching because one
        // attachment character takes the place of another.
        result.replace({found.position, 1},
                       AttributedString::fromAttachment(Platform::TextAttachment::payload(copy), attributes));
    }
    for (const auto& run : result.runs()) {
        // Tokens had their turn above, and a picture has no text to recolour.
        if (run.attributes.attachment())
            continue;
        if (const std::optional<QColor> colour = readableColour(run.attributes, palette)) {
            // Holds nothing but the colour, so that adding it leaves the run's font and other
            // attributes alone.
            TextAttributes recoloured;
            recoloured.setForegroundColor(*colour);
            result.addAttributes(recoloured, run.range);
        }
    }
    return result;
}

} // namespace Quillet
