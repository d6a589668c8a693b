#pragma once

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace QuilletTest {

// The light palette: the one the Fusion style brings.
inline QPalette lightPalette()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// A dark palette, for pictures of windows in dark mode.
inline QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xdb));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
    return dark;
}

// The colour that covers most of `area` (in the widget's coordinates) as the widget shows it:
// the background of a row, whatever is drawn on it.
inline QColor mostShownColour(QWidget& widget, const QRect& area)
{
    const QImage shown = widget.grab(area).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ++counts[shown.pixel(x, y)];
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount)
            most = it.key(), mostCount = it.value();
    return QColor::fromRgb(most);
}

#ifdef QUILLET_PICTURES_DIR
// Saves what the widget shows as NAME.png in the pictures folder of the build.
inline void savePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
    EXPECT_TRUE(widget.grab().save(
        QDir(QStringLiteral(QUILLET_PICTURES_DIR)).filePath(name + QStringLiteral(".png"))));
}
#endif

} // namespace QuilletTest
