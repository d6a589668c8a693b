/*
 * Makes the attachment values that stand behind a text's object characters, and translates between
 * file extensions and uniform type identifiers. The factories fix the kind, and a type that was
 * not given is worked out from the file name on each request, so it follows the name alone and
 * never the bytes. One table serves both directions and also decides which types count as
 * pictures.
 */
#include "Platform/Text/TextAttachment.h"

#include <utility>

namespace Platform {

namespace {

struct TypeForExtension {
    const char* extension;
    const char* fileType;
    // True by default, so just the rows that are no images have to say so.
    bool image = true;
};

// The first row of an identifier is the extension written for it.
constexpr TypeForExtension kTypes[] = {
    {"png", "public.png"},
    {"jpeg", "public.jpeg"},
    {"jpg", "public.jpeg"},
    {"gif", "com.compuserve.gif"},
    {"tiff", "public.tiff"},
    {"tif", "public.tiff"},
    {"heic", "public.heic"},
    {"bmp", "com.microsoft.bmp"},
    {"webp", "org.webmproject.webp"},
    {"svg", "public.svg-image"},
    {"pdf", "com.adobe.pdf", false},
    {"txt", "public.plain-text", false},
    {"rtf", "public.rtf", false},
};

} // namespace

TextAttachment TextAttachment::file(const QString& fileName, const QByteArray& contents, const QString& fileType)
{
    TextAttachment attachment;
    attachment.m_kind = Kind::File;
    attachment.m_fileName = fileName;
    attachment.m_contents = contents;
    // Set even for empty contents, so an empty file stays distinct from one whose bytes never
    // came.
    attachment.m_hasContents = true;
    attachment.m_fileType = fileType;
    return attachment;
}

TextAttachment TextAttachment::image(const QString& fileName, const QByteArray& contents, const QString& fileType,
                                     QSizeF displaySize)
{
    TextAttachment attachment = file(fileName, contents, fileType);
    attachment.m_kind = Kind::Image;
    attachment.m_displaySize = displaySize;
    return attachment;
}

TextAttachment TextAttachment::payload(std::shared_ptr<TextAttachmentPayload> payload)
{
    TextAttachment attachment;
    attachment.m_kind = Kind::Payload;
    attachment.m_payload = std::move(payload);
    return attachment;
}

QString TextAttachment::safeFileName() const
{
    QString name = m_fileName;
    name.remove(QChar(u'\0'));
    // "a/b.png" gives "b.png", and "a/" gives an empty name.
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash >= 0)
        name = name.mid(slash + 1);
    // Trimmed before the dot test, so that " .. " is refused as well.
    name = name.trimmed();
    if (name == u"." || name == u"..")
        return {};
    return name;
}

QString TextAttachment::fileType() const
{
    if (!m_fileType.isEmpty())
        return m_fileType;
    // "photo.PNG" is looked up as "PNG"; a name that ends in a dot looks up an empty extension,
    // which matches no row.
    const qsizetype dot = m_fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileTypeForExtension(m_fileName.mid(dot + 1));
}

void TextAttachment::setContentsMissing()
{
    m_contents.clear();
    m_hasContents = false;
}

QString TextAttachment::fileTypeForExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    for (const auto& row : kTypes) {
        if (lower == QLatin1String(row.extension))
            return QString::fromLatin1(row.fileType);
    }
    return {};
}

// The first match wins, so "jpg" goes to "public.jpeg" and comes back as "jpeg". Identifiers,
// unlike extensions, must match in case.
QString TextAttachment::extensionForFileType(const QString& fileType)
{
    for (const auto& row : kTypes) {
        if (fileType == QLatin1String(row.fileType))
            return QString::fromLatin1(row.extension);
    }
    return {};
}

bool TextAttachment::isPicture() const
{
    // An Image counts whatever its type, a File by the table, a Payload never.
    return m_hasContents && (m_kind == Kind::Image || (m_kind == Kind::File && isImageType(fileType())));
}

bool TextAttachment::isImageType(const QString& fileType)
{
    for (const auto& row : kTypes) {
        if (fileType == QLatin1String(row.fileType))
            return row.image;
    }
    return false;
}

// Payloads are equal only when they are the same object. The bytes come last, so that a cheaper
// difference decides first.
bool TextAttachment::operator==(const TextAttachment& other) const
{
    return m_kind == other.m_kind && m_fileName == other.m_fileName && m_hasContents == other.m_hasContents
        && m_fileType == other.m_fileType && m_displaySize == other.m_displaySize && m_payload == other.m_payload
        && m_contents == other.m_contents;
}

} // namespace Platform
