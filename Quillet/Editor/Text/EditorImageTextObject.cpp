#include "EditorImageTextObject.h"

#include "Platform/Images/ImageDecoding.h"
#include "Platform/Text/TextAttributes.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>

namespace Quillet {

namespace {

// Pictures are decoded at most this large on their longest edge: the view shows them smaller.
constexpr int kLongestEdge = 2048;
// About this many decoded pictures of a text are kept (in kilobytes of pixels).
constexpr int kCacheKilobytes = 64 * 1024;

qreal dotsPerInch(const QTextDocument& document)
{
    if (const QPaintDevice* device = document.documentLayout()->paintDevice())
        return device->logicalDpiY();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

EditorImageTextObject::EditorImageTextObject(QObject* parent) : QObject(parent), m_images(kCacheKilobytes) {}

void EditorImageTextObject::install(QTextDocument& document)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // A later document of the same view keeps the handler found on the first.
    if (QTextObjectInterface* found = layout->handlerForObject(Platform::TextAttributes::AttachmentObjectType);
        found && found != this)
        m_next = found;
    layout->registerHandler(Platform::TextAttributes::AttachmentObjectType, this);
}

const QImage* EditorImageTextObject::imageOf(const QTextFormat& format)
{
    const auto attachment = Platform::TextAttributes::attachmentOf(format);
    if (!attachment || !attachment->isPicture())
        return nullptr;
    const QByteArray bytes = attachment->contents();
    const auto key = reinterpret_cast<quintptr>(bytes.constData());
    CachedImage* entry = m_images.object(key);
    if (!entry || entry->bytes.size() != bytes.size()) {
        entry = new CachedImage{bytes, Platform::Images::decode(bytes, kLongestEdge)};
        const qsizetype kilobytes = (entry->image.sizeInBytes() + bytes.size()) / 1024;
        if (!m_images.insert(key, entry, qMax<qsizetype>(1, kilobytes)))
            return nullptr; // larger than the whole cache; QCache has deleted it
    }
    return entry->image.isNull() ? nullptr : &entry->image;
}

QSizeF EditorImageTextObject::intrinsicSize(QTextDocument* document, int positionInDocument,
                                            const QTextFormat& format)
{
    const QImage* image = imageOf(format);
    if (!image)
        return m_next ? m_next->intrinsicSize(document, positionInDocument, format) : QSizeF();
    const auto attachment = Platform::TextAttributes::attachmentOf(format);
    // A display size is in points; a picture without one shows pixel for pixel.
    QSizeF size = attachment->displaySize() * (dotsPerInch(*document) / 72.0);
    if (size.isEmpty())
        size = image->deviceIndependentSize();
    // A picture wider than the text is shown as wide as the text.
    const QTextFrameFormat frame = document->rootFrame()->frameFormat();
    const qreal width = document->textWidth() - frame.leftMargin() - frame.rightMargin() - 2 * frame.padding();
    if (width > 0 && size.width() > width)
        size *= width / size.width();
    return size;
}

void EditorImageTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                                       int positionInDocument, const QTextFormat& format)
{
    const QImage* image = imageOf(format);
    if (!image) {
        if (m_next)
            m_next->drawObject(painter, rect, document, positionInDocument, format);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, *image);
    painter->restore();
}

} // namespace Quillet
