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
