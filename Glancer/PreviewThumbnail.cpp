/*
 * Paints a snippet from top to bottom: the page and its edge, the title, an abbreviation if there
 * is one, a rule, then as much of the text as fits. Coordinates are those of a page PageSize units
 * a side, and the image's device pixel ratio scales them to the size asked. `top` carries the
 * position from one step to the next.
 */
#include "PreviewThumbnail.h"

#include "PreviewTextObject.h"
#include "SnippetFilePreview.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextDocument>

namespace Quillet {

namespace {

constexpr qreal kMargin = 14;
constexpr qreal kCorner = 6;
// Fixed colours, so the page looks the same whatever palette the application has.
const QColor kPage(0xff, 0xff, 0xff);
const QColor kEdge(0xc8, 0xc8, 0xc8);
const QColor kInk(0x1e, 0x1e, 0x1e);
const QColor kFaintInk(0x6e, 0x6e, 0x6e);

// Draws one line of text at `top`, elided to the width; returns where the next line starts.
qreal drawLine(QPainter& painter, const QString& text, const QFont& font, const QColor& colour, qreal top, qreal width)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(kMargin, top, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, width));
    return top + metrics.height();
}

void drawText(QPainter& painter, const SnippetFilePreview& preview, const QRectF& area)
{
    // The document is a child of this local object, so both are gone when the function returns.
    PreviewTextObject objects;
    QTextDocument* document = objects.makeDocument(preview.text, &objects);
    // The area already leaves out the page margins; the document's default margin would indent the
    // text against the title.
    document->setDocumentMargin(0);
    document->setTextWidth(area.width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, kInk);
    context.clip = QRectF(QPointF(), area.size());
    painter.save();
    // Moves the origin to the area's corner before the clip is set, since the clip is in document
    // coordinates. The layout uses the context's clip to pass over blocks outside it, and the
    // painter's clip cuts those that cross the edge.
    painter.translate(area.topLeft());
    painter.setClipRect(context.clip);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

QImage PreviewThumbnail::render(const SnippetFilePreview& preview, int size)
{
    // Zero and negative sizes become 1, and 5000 becomes 4096.
    size = std::clamp(size, 1, MaximumSize);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter begins, as the painter takes its scale from the image then. A size of
    // 512 gives a ratio of 2, and 64 gives 0.25.
    image.setDevicePixelRatio(qreal(size) / PageSize);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // The half-unit inset puts the one-unit edge line wholly inside the image; centred on 0 it
    // would lose its outer half.
    const QRectF page(0.5, 0.5, PageSize - 1, PageSize - 1);
    QPainterPath outline;
    outline.addRoundedRect(page, kCorner, kCorner);
    painter.fillPath(outline, kPage);
    painter.setPen(QPen(kEdge, 1));
    painter.drawPath(outline);
    painter.setClipPath(outline);

    const qreal width = PageSize - 2 * kMargin;
    QFont title = QGuiApplication::font();
    // Sized in page units, not points, so the layout does not depend on the size of the
    // application's font.
    title.setPixelSize(17);
    title.setBold(true);
    qreal top = drawLine(painter, preview.title, title, kInk, kMargin - 2, width);
    if (preview.abbreviation && !preview.abbreviation->isEmpty()) {
        QFont small = QGuiApplication::font();
        small.setPixelSize(12);
        top = drawLine(painter, *preview.abbreviation, small, kFaintInk, top, width);
    }
    top += 5;
    painter.setPen(QPen(kEdge, 1));
    painter.drawLine(QPointF(kMargin, top), QPointF(PageSize - kMargin, top));
    top += 7;
    // The text gets what is left above a bottom margin of 7: with `top` at 60 its height is 256 -
    // 7 - 60 = 189.
    drawText(painter, preview, QRectF(kMargin, top, width, PageSize - kMargin / 2 - top));
    return image;
}

} // namespace Quillet
