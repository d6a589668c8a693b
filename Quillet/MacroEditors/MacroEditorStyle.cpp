/*
 * Draws the small parts the macro editors share: muted text and symbols that take their colours
 * from the palette, and divider lines.
 */
#include "MacroEditorStyle.h"

#include "Platform/Symbols/Contrast.h"
#include "Platform/Symbols/Symbols.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QStyle>

namespace Quillet {

SecondaryLabel::SecondaryLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    setFont(smaller);
    followPalette();
}

void SecondaryLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_following)
        followPalette();
}

void SecondaryLabel::followPalette()
{
    // setPalette sends this label another PaletteChange, which would call this method again
    // without end; the flag makes changeEvent pass over it.
    m_following = true;
    QPalette shown = palette();
    const QColor text = shown.color(QPalette::Text);
    const QColor background = shown.color(QPalette::Window);
    shown.setColor(QPalette::WindowText,
                   Platform::Contrast::readable(shown.color(QPalette::PlaceholderText), text, background));
    setPalette(shown);
    m_following = false;
}

QPixmap symbolPixmap(const QString& symbolName, const QWidget& widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    const int side = widget.style()->pixelMetric(QStyle::PM_SmallIconSize);
    // The size in device pixels: an icon of 16 units at a ratio of 1.5 needs 24. The floor of 1
    // keeps it from being empty.
    const int pixels = qMax(1, qRound(side * ratio));
    QPixmap pixmap = Platform::Symbols::icon(symbolName).pixmap(QSize(pixels, pixels));
    if (pixmap.isNull())
        return pixmap;
    pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&pixmap);
    // SourceIn keeps the symbol's transparency and replaces its colours, so the fill paints the
    // shape and not the whole rectangle.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), widget.palette().color(QPalette::WindowText));
    painter.end();
    // Marks the pixels as denser, so that the 24 from above take up 16 units on screen.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QWidget* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace Quillet
