/*
 * Measures the contrast ratio of the colours a sidebar row is drawn with against what lies behind
 * them, for five row states in two palettes. The colours are asked from static functions of the
 * item view, so the test needs neither a list nor a model. The two nested traces put the palette
 * and the row state into the message of a failed check.
 */
#include "Platform/Symbols/Contrast.h"
#include "Quillet/Editor/Sidebar/CategorySidebarItemView.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using namespace Platform::Contrast;
using Quillet::CategorySidebarItemView;

// Headers, titles, counts, symbols and shortcut badges of the sidebar against what they lie on: the sidebar's
// background, the selection or the drop highlight, in the light and the dark palette.
TEST(CategorySidebarColours, headersCountsAndSymbolsReadInBothPalettes)
{
    const std::pair<const char*, QPalette> palettes[] = {{"light", QuilletTest::lightPalette()},
                                                         {"dark", QuilletTest::darkPalette()}};
    struct Row {
        const char* name;
        bool selected, targeted, folder;
    };
    const Row rows[] = {{"entry", false, false, false},
                        {"folder", false, false, true},
                        {"selected entry", true, false, false},
                        {"selected folder", true, false, true},
                        {"drop target", false, true, true}};
    for (const auto& [paletteName, palette] : palettes) {
        SCOPED_TRACE(paletteName);
        EXPECT_GE(ratio(CategorySidebarItemView::headerColour(palette), palette.color(QPalette::Base)),
                  textMinimum);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const auto colours =
                CategorySidebarItemView::rowColours(palette, row.selected, row.targeted, row.folder);
            // The slack of 1e-9 used below lets a ratio pass that equals the minimum except for
            // floating-point rounding.
            const double text = textMinimum;
            EXPECT_GE(ratio(colours.text, colours.background), text - 1e-9);
            EXPECT_GE(ratio(colours.count, colours.background), text - 1e-9);
            EXPECT_GE(ratio(colours.icon, colours.background), symbolMinimum);
            // The badge is lettered in the row's text colour, so that one colour has to read on
            // two grounds.
            EXPECT_GE(ratio(colours.text, colours.badge), text - 1e-9);
        }
    }
}
