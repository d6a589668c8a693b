#include "Platform/Symbols/Contrast.h"
#include "Quillet/Editor/List/SnippetListItemDelegate.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using namespace Platform::Contrast;
using Quillet::SnippetListItemDelegate;

namespace {

struct Case {
    const char* name;
    QPalette palette;
};

std::vector<Case> palettes()
{
    return {{"light", QuilletTest::lightPalette()}, {"dark", QuilletTest::darkPalette()}};
}

} // namespace

// The row's title, its details and count, and the abbreviation capsule in each of its forms (read-only
// 10 %, offered 30 %, editing 50 % on the field's own background), on plain and selected rows.
TEST(SnippetListItemColors, everyTextOfARowReadsInBothPalettes)
{
    for (const Case& palette : palettes()) {
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(palette.name) + (selected ? " selected" : " plain"));
            const auto row = SnippetListItemDelegate::rowColors(palette.palette, QPalette::Active, selected);
            EXPECT_GE(ratio(row.text, row.background), textMinimum);
            EXPECT_GE(ratio(row.secondary, row.background), textMinimum);
            for (const double weight : {0.1, 0.3, 0.5}) {
                SCOPED_TRACE(weight);
                const auto capsule = SnippetListItemDelegate::capsuleColors(palette.palette, QPalette::Active,
                                                                            selected, weight);
                EXPECT_GE(ratio(capsule.text, capsule.fill), textMinimum);
                EXPECT_GE(ratio(capsule.secondary, capsule.fill), textMinimum);
            }
        }
    }
}

// Where the tints read already they stay as they were drawn: the text at 60 % on a plain row,
// the capsule the text colour at its weight.
TEST(SnippetListItemColors, tintsThatReadKeepTheirWeight)
{
    const QPalette light = QuilletTest::lightPalette();
    const auto row = SnippetListItemDelegate::rowColors(light, QPalette::Active, false);
    EXPECT_EQ(row.secondary, blended(row.background, row.text, 0.6));
    for (const double weight : {0.1, 0.3, 0.5})
        EXPECT_EQ(SnippetListItemDelegate::capsuleColors(light, QPalette::Active, false, weight).fill,
                  blended(row.background, row.text, weight));
}
