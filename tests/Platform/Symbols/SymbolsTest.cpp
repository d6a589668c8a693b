/*
 * Renders each listed symbol at 32 by 32 and checks that it has a theme icon name and at least one
 * visible pixel. One name mapping is checked exactly, and an unknown symbol has to give a null
 * icon.
 */
#include "Platform/Symbols/Symbols.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

TEST(Symbols, everySymbolHasAnImage)
{
    for (const QString& name : Platform::Symbols::symbolNames()) {
        EXPECT_FALSE(Platform::Symbols::themeIconName(name).isEmpty()) << name.toStdString();
        const QImage image = Platform::Symbols::icon(name).pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // Something is drawn: not every pixel is transparent.
        bool drawn = false;
        // Both loops end at the first pixel with an alpha above 0.
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << name.toStdString();
    }
    EXPECT_EQ(Platform::Symbols::themeIconName(QStringLiteral("text.justify.left")),
              QStringLiteral("format-justify-left"));
    EXPECT_TRUE(Platform::Symbols::icon(QStringLiteral("no.such.symbol")).isNull());
}
