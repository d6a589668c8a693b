/*
 * Converts between HTML and attributed strings by way of a QTextDocument. Reading checks size and
 * nesting, rewrites the text into HTML that the importer understands, lets the document parse it,
 * trims paragraph ends there and last swaps image characters for attachments in the attributed
 * string. Bytes are decoded and then take the same path. Writing works on a copy, where
 * attachments become image characters with embedded data before the document produces the HTML.
 * Both directions edit from the back, because positions collected beforehand must stay valid.
 */
#include "Platform/Text/HtmlConversion.h"

#include "Platform/Text/AttributedTextDocument.h"
#include "Platform/Text/HtmlConversionSource.h"
#include "Platform/Text/HtmlShape.h"
#include "Platform/Text/RtfWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <optional>

namespace Platform {

namespace {

// HTML sizes images in CSS pixels, 96 to the inch; attachments in points.
constexpr qreal PointsPerPixel = 72.0 / 96.0;

// The type is trimmed, in lower case and starts with "image/", so callers cut six characters to
// get the subtype.
struct DataUrl {
    QString mimeType;
    QByteArray bytes;
};

// "data:image/png;base64,...": the only images a document may bring.
std::optional<DataUrl> decodeDataUrl(const QString& url)
{
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    // The 5 is the length of "data:". In "data:image/png;base64,AAAA" the comma is at 21, so the
    // 16 characters between give "image/png" and "base64".
    const QStringList parameters = url.mid(5, comma - 5).split(u';');
    const QString mimeType = parameters.value(0).trimmed().toLower();
    if (!mimeType.startsWith(QLatin1String("image/")))
        return std::nullopt;
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    if (parameters.contains(QLatin1String("base64"), Qt::CaseInsensitive)) {
        // Decoding is strict: one character outside the Base64 alphabet rejects the whole image
        // instead of giving damaged bytes.
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return DataUrl{mimeType, *decoded};
    }
    // Without the base64 parameter the payload is percent-encoded, so "%41" stands for the single
    // byte 0x41.
    return DataUrl{mimeType, QByteArray::fromPercentEncoding(payload)};
}

// Joins the text around the style elements: "a<style>x</style>b" gives "ab". Style attributes
// stay. If an element is never closed, what follows it counts as its content and is dropped.
QString withoutStyleSheets(const QString& html)
{
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = html.indexOf(QLatin1String("<style"), from, Qt::CaseInsensitive);
        if (start < 0)
            break;
        result += QStringView(html).mid(from, start - from);
        const qsizetype close = html.indexOf(QLatin1String("</style"), start, Qt::CaseInsensitive);
        if (close < 0)
            return result;
        const qsizetype end = html.indexOf(u'>', close);
        if (end < 0)
            return result;
        from = end + 1;
    }
    result += QStringView(html).mid(from);
    return result;
}

QString withListItemsAsParagraphs(QString html)
{
    // The lookahead demands a space, '>' or '/' after the name, so "<link" is left alone. The
    // captured slash carries over: "</li>" becomes "</p>", and attributes stay where they are.
    static const QRegularExpression item(QStringLiteral("<(/?)li(?=[\\s>/])"),
                                         QRegularExpression::CaseInsensitiveOption);
    return html.replace(item, QStringLiteral("<\\1p"));
}

TextAttributes withoutImage(const TextAttributes& attributes)
{
    // Works on a copy of the run's format. Clearing these properties stops it from being an image,
    // while font, colour and link remain for the attachment that takes its place.
    QTextCharFormat character = attributes.charFormat();
    for (const int property :
         {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
          int(QTextFormat::ImageHeight), int(QTextFormat::ImageTitle), int(QTextFormat::ImageAltText),
          int(QTextFormat::ImageQuality)})
        character.clearProperty(property);
    QTextCharFormat plain;
    plain.merge(character);
    return TextAttributes(plain, attributes.blockFormat());
}

// The size in points that an image's width and height give; one of them alone keeps the
// picture's proportions, read from the header of a common raster format (never a vector
// format, whose reader would load what the picture names).
QSizeF displaySize(const QTextImageFormat& image, const DataUrl& data)
{
    const qreal width = image.width();
    const qreal height = image.height();
    // Both sizes given: 96 by 48 pixels are 72 by 36 points, even if that distorts the picture.
    if (width > 0 && height > 0)
        return QSizeF(width, height) * PointsPerPixel;
    if (width <= 0 && height <= 0)
        return {};
    static const QStringList rasterTypes = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                            QStringLiteral("image/gif"), QStringLiteral("image/bmp")};
    if (!rasterTypes.contains(data.mimeType))
        return {};
    QBuffer buffer;
    buffer.setData(data.bytes);
    QImageReader reader(&buffer, data.mimeType.mid(6).toLatin1());
    // With detection on, the reader could pick a format from the bytes, whatever the declared type
    // says, and so get around the list above.
    reader.setAutoDetectImageFormat(false);
    const QSize natural = reader.size();
    // Also keeps the division below from meeting a zero width or height.
    if (natural.isEmpty())
        return {};
    // A width of 192 for a 400 by 200 picture gives a scale of 0.48, thus 192 by 96 pixels or 144
    // by 72 points.
    const qreal scale = width > 0 ? width / natural.width() : height / natural.height();
    return QSizeF(natural) * scale * PointsPerPixel;
}

// The importer keeps what ordinary HTML does not show: the spaces that end a paragraph, and
// a <br> that ends one (which alone makes an empty paragraph, not a line break).
void removeInvisibleParagraphEnds(QTextDocument& document)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Preformatted paragraphs show their spaces, so they are left as they are.
        if (block.blockFormat().nonBreakableLines())
            continue;
        const QString text = block.text();
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u' ')
            --end;
        // The document stores a <br> as a line separator. One is removed, along with the spaces on
        // both sides of it; of two breaks at the end the first stays, since it makes a visible
        // empty line.
        if (end > 0 && text.at(end - 1) == QChar::LineSeparator) {
            --end;
            while (end > 0 && text.at(end - 1) == u' ')
                --end;
        }
        if (end == text.size())
            continue;
        // Offsets in the block's text become document positions. The selection ends before the
        // paragraph separator, so no blocks merge and the loop can go on to the next one.
        cursor.setPosition(block.position() + int(end));
        cursor.setPosition(block.position() + int(text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

// Turns the images of an imported document into attachments, from the last to the first.
void resolveImages(AttributedString& text)
{
    const QString string = text.string();
    if (!string.contains(QChar::ObjectReplacementCharacter))
        return;
    // These runs and the string above are snapshots from before the edits. Going backwards, each
    // edit lies behind the positions still to be visited.
    const auto runs = text.runs();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (!run->attributes.charFormat().isImageFormat())
            continue;
        const QTextImageFormat image = run->attributes.charFormat().toImageFormat();
        const auto data = decodeDataUrl(image.name());
        // Equal images side by side can share one run, so each of its characters is looked at.
        for (qsizetype position = run->range.end() - 1; position >= run->range.location; --position) {
            if (string.at(position) != QChar::ObjectReplacementCharacter)
                continue;
            // The name is no data: URL of an image, or its payload does not decode: the character
            // goes and nothing is loaded.
            if (!data) {
                text.remove({position, 1});
                continue;
            }
            const QString extension = data->mimeType.mid(6);
            const QSizeF size = displaySize(image, *data);
            const TextAttachment attachment =
                TextAttachment::image(QStringLiteral("image.") + extension, data->bytes,
                                      TextAttachment::fileTypeForExtension(extension), size);
            text.replace({position, 1},
                         AttributedString::fromAttachment(attachment, withoutImage(run->attributes)));
        }
    }
}

} // namespace

// The size and depth limits come before the rewriting and the import, so text beyond them costs
// little. Here the size counts UTF-16 units, in the other overload bytes.
Outcome<AttributedString> HtmlConversion::read(const QString& html)
{
    if (html.size() > MaximumSize)
        return Outcome<AttributedString>::failure(QStringLiteral("The HTML text is larger than 32 MiB."));
    const HtmlShape shape = HtmlShape::of(html, MaximumDepth);
    if (shape.tooDeep)
        return Outcome<AttributedString>::failure(
            QStringLiteral("The HTML text nests elements deeper than %1 levels.").arg(MaximumDepth));
    // A document that would stall the import is read as best it can be: without its style
    // sheets, and with the items of a very long list as paragraphs.
    const HtmlConversionSource prepared = HtmlConversionSource::of(html);
    QString source = prepared.html;
    // 1000 rules on 2000 elements just reach the limit and keep their style sheets; one more
    // element drops them. Justification from the sheets survives, as the rewriting above has
    // already put it into align attributes.
    if (shape.styleRules * shape.elements > MaximumStyleWork)
        source = withoutStyleSheets(source);
    if (shape.listItems > MaximumListItems)
        source = withListItemsAsParagraphs(source);
    AttributedTextDocument document;
    document.setHtml(source);
    // Where any part of the document keeps white space, the spaces at paragraph ends may be meant
    // to show, so none are trimmed.
    if (prepared.collapsesWhiteSpace)
        removeInvisibleParagraphEnds(document);
    AttributedString text = AttributedString::fromTextDocument(document);
    resolveImages(text);
    return text;
}

Outcome<AttributedString> HtmlConversion::read(QByteArrayView html)
{
    if (html.size() > MaximumSize)
        return Outcome<AttributedString>::failure(QStringLiteral("The HTML text is larger than 32 MiB."));
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    // The decoder is invalid when the document declares a character set that Qt cannot decode.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return read(QString(decoder.decode(html)));
}

QString HtmlConversion::write(const AttributedString& text)
{
    // Edits go to the copy, so the caller's text and the positions in the list below stay
    // unchanged.
    AttributedString copy = text;
    const auto attachments = text.attachments();
    for (auto found = attachments.rbegin(); found != attachments.rend(); ++found) {
        const TextAttachment& attachment = found->attachment;
        const QString extension = TextAttachment::extensionForFileType(attachment.fileType());
        if (!attachment.hasContents() || !TextAttachment::isImageType(attachment.fileType())) {
            copy.remove({found->position, 1});
            continue;
        }
        TextAttributes attributes = found->attributes;
        // The character becomes an image, so it must no longer carry the attachment; its remaining
        // character format is merged into the image format.
        attributes.clearAttachment();
        QTextImageFormat image;
        image.merge(attributes.charFormat());
        // The file extension "jpg" is no MIME subtype, hence the change to "jpeg".
        image.setName(QStringLiteral("data:image/%1;base64,")
                          .arg(extension == u"jpg" ? QStringLiteral("jpeg") : extension) +
                      QString::fromLatin1(attachment.contents().toBase64()));
        const QSizeF size = RtfWriter::displaySize(attachment);
        if (!size.isEmpty()) {
            // The reverse of reading: 72 points are written as 96 pixels. Without a size the image
            // gets no width or height.
            image.setWidth(size.width() / PointsPerPixel);
            image.setHeight(size.height() / PointsPerPixel);
        }
        copy.replace({found->position, 1},
                     AttributedString::fromRuns({{QString(QChar::ObjectReplacementCharacter),
                                                  TextAttributes(image, attributes.blockFormat())}}));
    }
    return copy.document().toHtml();
}

bool HtmlConversion::looksLikeHtml(QByteArrayView data)
{
    // A short prefix is enough and keeps the test cheap for large data; the lower case makes the
    // comparisons below ignore case.
    QByteArray start = data.first(std::min<qsizetype>(data.size(), 1024)).toByteArray().trimmed().toLower();
    if (start.startsWith("\xef\xbb\xbf"))
        start = start.mid(3).trimmed();
    // Searching inside the prefix finds an html or body tag behind an XML declaration or a
    // comment. A leading meta tag counts only if "charset" is in the prefix too.
    return start.startsWith("<!doctype html") || start.startsWith("<html") || start.contains("<html") ||
           start.contains("<body") || (start.startsWith("<meta") && start.contains("charset"));
}

} // namespace Platform
