#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSizeF>
#include <QString>

#include <memory>

namespace Platform {

// What a later layer hangs on an attachment (the macro token of the macro language). The
// attachment shares the payload between copies of a text, as a reference would be shared.
class TextAttachmentPayload {
public:
    virtual ~TextAttachmentPayload() = default;
    // A short name of the payload's kind, for descriptions and checks ("MacroTextAttachment").
    virtual QString payloadKind() const = 0;
};

// The object that stands behind one U+FFFC character of an attributed string: an image or a
// file (a file name and its bytes, the contents of a file wrapper), or a payload of a later
// layer. An attachment read from RTF without its package has a name and a size but no bytes.
class TextAttachment {
public:
    enum class Kind { File, Image, Payload };

    TextAttachment() = default;
    static TextAttachment file(const QString& fileName, const QByteArray& contents, const QString& fileType = {});
    static TextAttachment image(const QString& fileName, const QByteArray& contents, const QString& fileType = {},
                                QSizeF displaySize = {});
    static TextAttachment payload(std::shared_ptr<TextAttachmentPayload> payload);

    Kind kind() const { return m_kind; }
    // The file name as it came (never a path on disk: see safeFileName()).
    QString fileName() const { return m_fileName; }
    // The last path component of fileName() with "/" and NUL removed; empty for "", "." and "..".
    QString safeFileName() const;
    QByteArray contents() const { return m_contents; }
    bool hasContents() const { return m_hasContents; }
    // An image, or a file of an image type, that came with its bytes.
    bool isPicture() const;
    // A uniform type identifier ("public.png"): the one given, else derived from the file name's
    // extension, else empty.
    QString fileType() const;
    // The displayed size in points; empty when unknown.
    QSizeF displaySize() const { return m_displaySize; }
    void setDisplaySize(QSizeF size) { m_displaySize = size; }
    // Marks an attachment that was named but came without its bytes.
    void setContentsMissing();

    const std::shared_ptr<TextAttachmentPayload>& payloadObject() const { return m_payload; }
    template <typename T>
    std::shared_ptr<T> payloadAs() const { return std::dynamic_pointer_cast<T>(m_payload); }

    // Identifiers for the common image extensions, and back.
    static QString fileTypeForExtension(const QString& extension);
    static QString extensionForFileType(const QString& fileType);
    static bool isImageType(const QString& fileType);

    bool operator==(const TextAttachment& other) const;

private:
    Kind m_kind = Kind::File;
    QString m_fileName;
    QByteArray m_contents;
    bool m_hasContents = false;
    QString m_fileType;
    QSizeF m_displaySize;
    std::shared_ptr<TextAttachmentPayload> m_payload;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::TextAttachment)
