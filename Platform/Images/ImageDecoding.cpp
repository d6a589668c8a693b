/*
 * Turns picture bytes into a QImage within a size limit, and tells a file's type through Qt's MIME
 * database. decode sends bytes with a HEIF header to decodeHeif and the others to QImageReader.
 * Both paths take their target size from fitted(), but HEIF pictures are scaled after decoding,
 * while the reader is given the size beforehand.
 */
#include "Platform/Images/ImageDecoding.h"

#include "Platform/Images/HeifDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeDatabase>

namespace Platform::Images {

namespace {

struct MimeToType {
    const char* mime;
    const char* identifier;
};

// Searched from the top; the first row the file's type equals or inherits from gives the
// identifier.
constexpr MimeToType kTypes[] = {
    {"image/png", "public.png"},
    {"image/jpeg", "public.jpeg"},
    {"image/gif", gifType},
    {"image/tiff", "public.tiff"},
    {"image/heic", "public.heic"},
    {"image/heif", "public.heic"},
    {"image/bmp", "com.microsoft.bmp"},
    {"image/webp", "org.webmproject.webp"},
    {"image/svg+xml", "public.svg-image"},
};

} // namespace

namespace {

QSize fitted(QSize size, int longestEdge)
{
    if (longestEdge <= 0 || std::max(size.width(), size.height()) <= longestEdge)
        return size;
    // With an edge of 1000, 4000 by 3000 becomes 1000 by 750. With an edge of 100, 5000 by 1 would
    // get height 0, which is raised to 1.
    return size.scaled(longestEdge, longestEdge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

QImage decode(const QByteArray& data, int longestEdge, qint64 pixelLimit)
{
    if (data.isEmpty())
        return {};
    if (looksLikeHeif(data)) {
        const QImage picture = decodeHeif(data, pixelLimit);
        const QSize size = fitted(picture.size(), longestEdge);
        // A failed decode has size 0 by 0, which fitted() leaves alone, so the null image is
        // returned as it is.
        return size == picture.size() ? picture
                                      : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // This is the size before any rotation from the metadata. The bounding box is square, so the
    // fitted size also suits a picture that is then turned.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > pixelLimit)
        return {};
    // Readers that can scale while decoding (JPEG) then never hold the whole picture.
    if (size.isValid() && fitted(size, longestEdge) != size)
        reader.setScaledSize(fitted(size, longestEdge));
    return reader.read();
}

FileType fileTypeOfFile(const QString& path)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(path);
    // The default type is what Qt reports when nothing matched, so it counts as unknown.
    if (!mime.isValid() || mime.isDefault())
        return {};
    FileType result;
    result.isKnown = true;
    result.isImage = mime.name().startsWith(QLatin1String("image/"));
    for (const auto& row : kTypes) {
        if (mime.inherits(QLatin1String(row.mime))) {
            result.identifier = QString::fromLatin1(row.identifier);
            break;
        }
    }
    return result;
}

} // namespace Platform::Images
