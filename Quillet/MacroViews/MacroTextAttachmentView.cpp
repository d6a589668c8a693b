/*
 * Measures and paints the badge of a macro token. The constructor derives font, colour and text
 * attributes from the attachment once, and measuring and painting both work from these. The size
 * method adds up symbol, preview text, paddings and frame, and painting takes the same amounts off
 * again, so the two must change together. The drag image uses the same symbol painting, but a
 * frame with fixed measures.
 */
#include "MacroTextAttachmentView.h"

#include "Platform/Symbols/Symbols.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace Quillet {

namespace {

// The gap between symbol and text; the paddings below lie between the frame's outer edge and the
// content.
constexpr qreal kSpacing = 5;
constexpr qreal kPaddingTop = 2;
constexpr qreal kPaddingBottom = 1;
constexpr qreal kPaddingSide = 2;
constexpr qreal kDefaultFontSize = 15;

QColor accentColor()
{
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QFont fontOf(const Platform::TextAttributes& attributes)
{
    QFont font(attributes.fontFamily().value_or(QStringLiteral("Helvetica")));
    font.setPointSizeF(attributes.fontPointSize().value_or(kDefaultFontSize));
    font.setBold(attributes.bold());
    font.setItalic(attributes.italic());
    font.setUnderline(attributes.underline());
    font.setStrikeOut(attributes.strikeThrough());
    return font;
}

// The symbol in one colour: its shape filled with `color`.
QPixmap tinted(const QIcon& icon, qreal size, qreal devicePixelRatio, const QColor& color)
{
    // At least one pixel, so that a tiny font still asks for a valid size.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap = icon.pixmap(QSize(pixels, pixels));
    if (pixmap.isNull())
        return pixmap;
    // An icon may deliver a smaller pixmap than requested, so it is brought to the wanted size
    // here.
    pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of the pixels already there and replaces their colour, so the fill
    // takes the symbol's shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    // From here on the pixmap counts in logical units: 32 pixels at a ratio of 2 are drawn 16
    // wide.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void strokeFrame(QPainter& painter, const QRectF& rect, qreal lineWidth, qreal radius)
{
    QPen pen(accentColor(), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path. Moving the path inwards by half the width, 2 for a line of 4,
    // keeps the whole stroke inside the rectangle.
    const qreal inset = lineWidth / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace

// Each limit belongs to the class above it: 19.5 gives a line of 2, 20 gives 2.5 and 40 gives 4.
MacroTextAttachmentView::Metrics MacroTextAttachmentView::metrics(qreal fontSize)
{
    if (fontSize < 20)
        return {2, 2, 2.5};
    if (fontSize < 40)
        return {2.5, 8, 4};
    return {4, 8, 4};
}

QString MacroTextAttachmentView::symbolName(MacroType type)
{
    return Quillet::symbolName(type);
}

MacroTextAttachmentView::MacroTextAttachmentView(std::shared_ptr<MacroTextAttachment> macroTextAttachment,
                                                 QString previewString, bool isHovering)
    : m_attachment(std::move(macroTextAttachment)), m_previewString(std::move(previewString)),
      m_hoverAmount(isHovering ? 1 : 0)
{
    QTextCharFormat character = m_attachment->attributes().charFormat();
    // Removed from the format before the attributes are built, so neither painting nor a caller of
    // textAttributes() gets the background.
    character.clearBackground();
    m_textAttributes = Platform::TextAttributes(character, m_attachment->attributes().blockFormat());
    m_font = fontOf(m_textAttributes);
    m_color = m_textAttributes.foregroundColor().value_or(QGuiApplication::palette().color(QPalette::Text));
}

qreal MacroTextAttachmentView::symbolSize() const
{
    // The symbol is a square as high as the font's ascent, so it grows with the text.
    return QFontMetricsF(m_font).ascent();
}

// With an ascent of 12, a line height of 16, a preview 40 wide and font size 15, the width is 12 +
// 5 + 40 + 4 = 61 plus 2 * 2.5 outside the frame, 66 in all; the height is 16 + 2 + 1 = 19.
QSizeF MacroTextAttachmentView::size() const
{
    const QFontMetricsF metrics(m_font);
    // The local font metrics hide the static method of the same name, hence the explicit this.
    const Metrics frame = this->metrics(fontSize());
    const qreal width =
        symbolSize() + kSpacing + metrics.horizontalAdvance(m_previewString) + 2 * kPaddingSide;
    const qreal height = qMax(symbolSize(), metrics.height()) + kPaddingTop + kPaddingBottom;
    return {width + 2 * frame.outerPadding, height};
}

void MacroTextAttachmentView::paint(QPainter& painter, QPointF origin) const
{
    const Metrics frame = metrics(fontSize());
    const QSizeF total = size();
    // The frame without its outer padding: a total width of 66 at font size 15 leaves 61, starting
    // 2.5 to the right of the origin.
    const QRectF badge(origin.x() + frame.outerPadding, origin.y(), total.width() - 2 * frame.outerPadding,
                       total.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hoverAmount > 0 && m_attachment->type() != MacroType::cursor) {
        QColor fill = accentColor();
        // The fill is at most half opaque, at a hover amount of 1, and it is painted before frame,
        // symbol and text so that they stay on top.
        fill.setAlphaF(0.5 * m_hoverAmount);
        QPainterPath path;
        path.addRoundedRect(badge, frame.cornerRadius, frame.cornerRadius);
        painter.fillPath(path, fill);
    }
    strokeFrame(painter, badge, frame.lineWidth, frame.cornerRadius);

    const QRectF content = badge.adjusted(kPaddingSide, kPaddingTop, -kPaddingSide, -kPaddingBottom);
    const qreal symbol = symbolSize();
    // Centred vertically, because the content is higher than the symbol when the font's line
    // height exceeds its ascent.
    paintSymbol(painter, QRectF(content.left(), content.center().y() - symbol / 2, symbol, symbol));
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QRectF text(content.left() + symbol + kSpacing, content.top(), content.width() - symbol - kSpacing,
                      content.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_previewString);
    painter.restore();
}

void MacroTextAttachmentView::paintSymbol(QPainter& painter, QRectF rect) const
{
    const QPixmap pixmap = tinted(Platform::Symbols::icon(symbolName(m_attachment->type())), rect.width(),
                                  painter.device() ? painter.device()->devicePixelRatioF() : 1.0, m_color);
    painter.drawPixmap(rect.topLeft(), pixmap);
    // Images have no weight: a bold token's symbol is drawn a second time a little to the right.
    if (isBold())
        painter.drawPixmap(rect.topLeft() + QPointF(qMax<qreal>(0.75, rect.width() / 20), 0), pixmap);
}

// For a symbol of 12 the frame is 17 wide and the image 21, with a margin of 2 on each side; at a
// ratio of 2 that makes 42 pixels.
QPixmap MacroTextAttachmentView::dragImage(qreal devicePixelRatio) const
{
    const qreal symbol = symbolSize();
    const qreal framed = symbol + 2 * 2.5;
    const qreal side = framed + 2 * 2;
    QPixmap image(QSize(qCeil(side * devicePixelRatio), qCeil(side * devicePixelRatio)));
    // Set before the painter is opened, so that the drawing below can use logical units.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn below and multiplies with the fill's own alpha: 0.8 * 0.6 leaves
    // the square 0.48 opaque.
    painter.setOpacity(0.8);
    const QRectF frame(2, 2, framed, framed);
    QColor fill = accentColor();
    fill.setAlphaF(0.6);
    QPainterPath path;
    path.addRoundedRect(frame, 4, 4);
    painter.fillPath(path, fill);
    strokeFrame(painter, frame, 2, 4);
    paintSymbol(painter, QRectF(frame.left() + 2.5, frame.top() + 2.5, symbol, symbol));
    return image;
}

} // namespace Quillet
