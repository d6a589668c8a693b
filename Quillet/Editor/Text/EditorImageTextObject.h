#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

namespace Quillet {

// Lays out and draws the pictures of the editor's text at their size, shrunk to the width of
// the text; every other attachment (the macro tokens) goes to the handler it takes over from.
class EditorImageTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit EditorImageTextObject(QObject* parent = nullptr);

    // Takes over the attachments of `document`, handing the ones that are no picture on to the
    // handler it found there (or on an earlier document).
    void install(QTextDocument& document);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                    const QTextFormat& format) override;

private:
    // The picture of an attachment's bytes, decoded once; null when it is no picture.
    const QImage* imageOf(const QTextFormat& format);

    QTextObjectInterface* m_next = nullptr;
    // Keyed by where the picture's bytes lie, so that a paint does not hash megabytes; the
    // entry keeps those bytes, so no other picture can come to lie there while it is cached.
    struct CachedImage {
        QByteArray bytes;
        QImage image;
    };
    QCache<quintptr, CachedImage> m_images;
};

} // namespace Quillet
