/*
 * Measures and paints the attachment characters of a text document. `makeDocument` registers this
 * object with the document's layout, which calls `intrinsicSize` while laying out and `drawObject`
 * while painting. Both try the format as a token first and as a picture second, and share one
 * cache of decoded pictures.
 */
#include "PreviewTextObject.h"

#include "Platform/Images/ImageDecoding.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/AttributedTextDocument.h"
#include "Platform/Text/TextAttributes.h"
#include "Quillet/MacroViews/MacroTextAttachmentView.h"
#include "Quillet/MacroViews/MacroTokenTextObject.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>

namespace Quillet {

namespace {

// The width left for content between the root frame's margins and padding. It is not positive when
// the document has no text width set (-1), which callers must check.
qreal textWidth(const QTextDocument& document)
{
    const QTextFrameFormat frame = document.rootFrame()->frameFormat();
    return document.textWidth() - frame.leftMargin() - frame.rightMargin() - 2 * frame.padding();
}

} // namespace

PreviewTextObject::PreviewTextObject(QObject* parent) : QObject(parent) {}

QTextDocument* PreviewTextObject::makeDocument(const Platform::AttributedString& text, QObject* parent)
{
    auto* document = new Platform::AttributedTextDocument(parent);
    // Registered before the text goes in, so that attachments are measured through this object
    // from the first layout on.
    document->documentLayout()->registerHandler(Platform::TextAttributes::AttachmentObjectType, this);
    QTextCursor(document).insertFragment(QTextDocumentFragment(&text.document()));
    return document;
}

const QImage* PreviewTextObject::pictureOf(const QTextFormat& format)
{
    const auto attachment = Platform::TextAttributes::attachmentOf(format);
    if (!attachment || !attachment->isPicture())
        return nullptr;
    const QByteArray bytes = attachment->contents();
    const auto key = reinterpret_cast<quintptr>(bytes.constData());
    auto found = m_pictures.find(key);
    // Two byte arrays can start at the same address with different lengths, so the size must match
    // too; otherwise the entry is replaced. A failed decode is kept as a null image and not tried
    // again at the next paint.
    if (found == m_pictures.end() || found->bytes.size() != bytes.size())
        found = m_pictures.insert(
            key, Picture{bytes, Platform::Images::decode(bytes, LongestPictureEdge, MaximumPicturePixels)});
    return found->image.isNull() ? nullptr : &found->image;
}

QSizeF PreviewTextObject::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    if (const auto token = MacroTokenTextObject::tokenOf(format))
        return MacroTextAttachmentView(token, token->previewValue()).size();
    const QImage* picture = pictureOf(format);
    if (!picture)
        return {};
    // A display size is in points; a picture without one shows pixel for pixel.
    const QPaintDevice* device = document->documentLayout()->paintDevice();
    // There are 72 points to an inch: at 96 dots per inch a height of 36 points becomes 48 pixels.
    QSizeF size = Platform::TextAttributes::attachmentOf(format)->displaySize() * ((device ? device->logicalDpiY() : 96.0) / 72.0);
    if (size.isEmpty())
        size = picture->deviceIndependentSize();
    const qreal width = textWidth(*document);
    // Shrinks both sides by the same factor and never enlarges: 800 by 600 in a width of 400
    // becomes 400 by 300.
    if (width > 0 && size.width() > width)
        size *= width / size.width();
    return size;
}

void PreviewTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                   const QTextFormat& format)
{
    if (const auto token = MacroTokenTextObject::tokenOf(format)) {
        // Built from the same token and label as in `intrinsicSize`, so the badge fits the room
        // the layout kept for it.
        MacroTextAttachmentView(token, token->previewValue()).paint(*painter, rect.topLeft());
        return;
    }
    if (const QImage* picture = pictureOf(format)) {
        // The layout goes on using this painter for the text that follows, so the render hint must
        // not stay behind.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect, *picture);
        painter->restore();
    }
}

} // namespace Quillet
