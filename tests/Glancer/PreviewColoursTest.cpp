/*
 * Checks that text in a snippet preview stays legible on a light or dark palette.
 * readableOnPalette takes an attributed text and a palette and returns a text whose foreground
 * colours are changed where they contrast too little with what lies behind them. The first test
 * tries plain colours and a highlight; the second goes through a macro that has become an
 * attachment with colours of its own. Highlights, characters and the source text must come out
 * unaltered.
 */
#include "Glancer/PreviewColours.h"
#include "Glancer/SnippetFilePreview.h"

#include "Platform/Symbols/Contrast.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroTextAttachment.h"

#include <QPalette>

#include <gtest/gtest.h>

using namespace Quillet;
using Platform::AttributedString;
using Platform::TextAttributes;

namespace {

QPalette palette(QColor base, QColor text)
{
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    return palette;
}

// An absent colour is left unset, which is not the same as black: there is then nothing to
// recolour.
TextAttributes coloured(std::optional<QColor> foreground, std::optional<QColor> background = std::nullopt)
{
    TextAttributes attributes;
    if (foreground)
        attributes.setForegroundColor(*foreground);
    if (background)
        attributes.setBackgroundColor(*background);
    return attributes;
}

const QPalette dark = palette(QColor(0x1e, 0x1e, 0x1e), QColor(0xee, 0xee, 0xee));
const QPalette light = palette(Qt::white, Qt::black);

} // namespace

TEST(PreviewColours, coloursThatWouldVanishAreMadeReadable)
{
    const struct {
        const char* name;
        QPalette palette;
        TextAttributes attributes;
        bool changes;
    } cases[] = {
        {"black in dark", dark, coloured(Qt::black), true},
        {"dark red in dark", dark, coloured(QColor(120, 0, 0)), true},
        {"no colour in dark", dark, coloured(std::nullopt), false},
        {"light blue in dark", dark, coloured(QColor(150, 200, 255)), false},
        {"black on its yellow highlight in dark", dark, coloured(Qt::black, Qt::yellow), false},
        {"black in light", light, coloured(Qt::black), false},
        {"white in light", light, coloured(Qt::white), true},
    };
    for (const auto& c : cases) {
        const AttributedString text(QStringLiteral("words"), c.attributes);
        const auto shown = readableOnPalette(text, c.palette, displayOnlyInterpreter()).attributesAt(2);
        EXPECT_EQ(shown.foregroundColor() != c.attributes.foregroundColor(), c.changes) << c.name;
        if (const auto colour = shown.foregroundColor()) {
            // Contrast counts against the highlight if there is one, else against the palette's
            // base. That is why black on yellow stays as it is in dark while plain black does not.
            const QColor against = shown.backgroundColor().value_or(c.palette.color(QPalette::Base));
            EXPECT_GE(Platform::Contrast::ratio(*colour, against), Platform::Contrast::textMinimum) << c.name;
        }
        EXPECT_EQ(shown.backgroundColor(), c.attributes.backgroundColor()) << c.name;
    }
}

TEST(PreviewColours, aTokenInAVanishingColourIsShownRecolouredAndKeepsItsLabel)
{
    AttributedString text(QStringLiteral("Hi %textfield:name=Who:default=:textfield%"), coloured(Qt::black));
    // Turns the macro into an attachment, whose payload carries its own colours; recolouring the
    // characters alone would not reach it.
    displayOnlyInterpreter().processMacros(text, std::nullopt, true, {}, false);
    const auto original = text.attachments().at(0).attachment.payloadAs<MacroTextAttachment>();
    const AttributedString shown = readableOnPalette(text, dark, displayOnlyInterpreter());
    const auto token = shown.attachments().at(0).attachment.payloadAs<MacroTextAttachment>();
    ASSERT_TRUE(token);
    // A recoloured token is a new payload, since the old one still belongs to the source text.
    EXPECT_NE(token, original);
    EXPECT_EQ(token->previewValue(), QStringLiteral("Who"));
    EXPECT_GE(Platform::Contrast::ratio(*token->attributes().foregroundColor(), dark.color(QPalette::Base)),
              Platform::Contrast::textMinimum);
    // The file's own text keeps its colours.
    EXPECT_EQ(original->attributes().foregroundColor(), QColor(Qt::black));
    EXPECT_EQ(shown.string(), text.string());
}
