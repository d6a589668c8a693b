#include "Platform/Symbols/Contrast.h"

#include <gtest/gtest.h>

using namespace Platform::Contrast;

TEST(Contrast, ratiosFollowRelativeLuminance)
{
    EXPECT_NEAR(ratio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ratio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ratio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    EXPECT_NEAR(ratio(QColor(0x30, 0x8c, 0xc6), Qt::white), 3.69, 0.01);
    EXPECT_EQ(blended(Qt::white, QColor(0, 0, 0, 128)), blended(Qt::white, Qt::black, 128 / 255.0));
}

TEST(Contrast, theNearestWeightThatReadsIsChosen)
{
    // Black at 30 % on white reads already and stays; gray text at 50 % does not, and is
    // darkened only as far as it takes.
    EXPECT_EQ(nearestReaching(Qt::white, Qt::black, 0.3, Qt::black, textMinimum),
              blended(Qt::white, Qt::black, 0.3));
    const QColor lifted = readable(QColor(0, 0, 0, 128), Qt::black, Qt::white);
    EXPECT_GE(ratio(lifted, Qt::white), textMinimum);
    EXPECT_LT(ratio(lifted, Qt::white), textMinimum + 0.2);
    // Where no weight reads, the best one comes back.
    EXPECT_EQ(
        nearestReaching(QColor(0x30, 0x8c, 0xc6), Qt::white, 0.1, QColor(0x30, 0x8c, 0xc6), textMinimum),
        blended(QColor(0x30, 0x8c, 0xc6), Qt::white));
}

// A selection colour that its text does not read on is moved, away from the text, just far
// enough; one that reads stays. Each colour group of a palette is mended on its own.
TEST(Contrast, aSelectionIsDarkenedOrLightenedUntilItsTextReads)
{
    const QColor blue(0x30, 0x8c, 0xc6);
    const struct {
        const char* name;
        QColor background, text;
        bool kept;
    } cases[] = {{"white on a middle blue", blue, Qt::white, false},
                 {"black on a middle blue", blue, Qt::black, true},
                 {"black on a dark blue", QColor(0x1d, 0x54, 0x77), Qt::black, false},
                 {"white on navy", QColor(0, 0, 0x80), Qt::white, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor mended = readableBackground(c.background, c.text);
        EXPECT_GE(ratio(mended, c.text), textMinimum);
        EXPECT_LT(ratio(mended, c.text), c.kept ? 21.0 : textMinimum + 0.3);
        if (c.kept)
            EXPECT_EQ(mended, c.background);
        else // moved away from the text: darker under light text, lighter under dark
            EXPECT_EQ(relativeLuminance(mended) < relativeLuminance(c.background),
                      relativeLuminance(c.text) > relativeLuminance(c.background));
    }
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, blue);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xd0, 0xd0, 0xd0));
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::HighlightedText, group == QPalette::Active ? Qt::white : Qt::black);
    const QPalette mended = withReadableSelection(palette);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_GE(ratio(mended.color(group, QPalette::Highlight), mended.color(group, QPalette::HighlightedText)),
                  textMinimum)
            << group;
    EXPECT_EQ(mended.color(QPalette::Inactive, QPalette::Highlight), QColor(0xd0, 0xd0, 0xd0));
}
