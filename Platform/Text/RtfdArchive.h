#pragma once

#include "Platform/Outcome.h"
#include "Platform/Text/AttributedString.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace Platform {

// The flat form of an RTFD package: the serialized folder that holds "TXT.rtf" and one file
// per attachment, as the other platform stores rich text with images in one byte string.
// Entry names are only names: nothing here touches the file system.
class RtfdArchive {
public:
    static constexpr qsizetype MaximumSize = 256 * 1024 * 1024;
    static constexpr int MaximumDepth = 16;
    static inline const QString TextEntryName = QStringLiteral("TXT.rtf");

    struct Entry {
        QString name;
        QByteArray contents;
        quint32 modificationTime = 0; // seconds since 1970, 0 = none
        quint32 permissions = 0666;
    };

    // The files of the folder in their stored order (sub-folders are not kept).
    QList<Entry> entries;
    // Where the attribute listing "." stands among the entries, or -1 for none.
    qsizetype listingPosition = 1;
    // The contents of a serialized single file (not a folder), when that is what the data hold.
    std::optional<QByteArray> loneFile;

    static bool looksLikeFlatRtfd(QByteArrayView data);
    static Outcome<RtfdArchive> parse(QByteArrayView data);
    QByteArray serialized() const;
    const Entry* entry(const QString& name) const;

    // An attributed string and its archive: "TXT.rtf" with the text, then the attachments
    // that have contents under unique names made from their file names.
    static Outcome<QByteArray> write(const AttributedString& text);
    static Outcome<AttributedString> read(QByteArrayView data);
};

} // namespace Platform
