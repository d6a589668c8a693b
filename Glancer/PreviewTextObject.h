#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

namespace Platform {
class AttributedString;
}

namespace Quillet {

// Lays out and draws the attachments of a preview's text: macro tokens as their badges (no
// hover, no actions) and pictures at their size, shrunk to the text's width. Pictures are
// decoded once, and only up to a bounded size, since the file may come from anyone.
class PreviewTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int LongestPictureEdge = 2048;
    static constexpr qint64 MaximumPicturePixels = 16LL * 1024 * 1024;

    explicit PreviewTextObject(QObject* parent = nullptr);

    // A document of the text that loads no resource and draws its attachments through this
    // object; owned by `parent`.
    QTextDocument* makeDocument(const Platform::AttributedString& text, QObject* parent);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                    const QTextFormat& format) override;

private:
    // Null when the attachment is no picture that can be shown.
    const QImage* pictureOf(const QTextFormat& format);

    // Keyed by where the bytes lie; each entry keeps its bytes, so the key stays theirs.
    struct Picture {
        QByteArray bytes;
        QImage image;
    };
    QHash<quintptr, Picture> m_pictures;
};

} // namespace Quillet
