#pragma once

#include "Platform/Outcome.h"
#include "Platform/Text/AttributedString.h"

#include <QByteArray>

#include <functional>

namespace Platform {

// Writes an attributed string as RTF in the dialect of the other platform's text system
// (its header, font and colour tables with the expanded colour table, \uN for characters
// outside code page 1252, attachments as \NeXTGraphic groups, links as HYPERLINK fields).
// The output depends on the text alone: the same text gives the same bytes.
class RtfWriter {
public:
    // The file name that the text gives for the attachment at `index` (in text order); by
    // default the attachment's safe file name.
    using AttachmentNaming = std::function<QString(qsizetype index, const TextAttachment& attachment)>;

    // Fails for an attachment of a later layer (a payload), which has no file form.
    static Outcome<QByteArray> write(const AttributedString& text, const AttachmentNaming& naming = {});

    // The displayed size of an attachment in points: its own, else the pixel size of its image.
    static QSizeF displaySize(const TextAttachment& attachment);
};

} // namespace Platform
