#pragma once

#include "Platform/Outcome.h"
#include "Platform/Text/AttributedString.h"

#include <QByteArrayView>

#include <functional>
#include <optional>

namespace Platform {

// Reads RTF into an attributed string: what the other platform's text system writes (its
// colour and font tables, \uN, attachments as \NeXTGraphic groups, HYPERLINK fields) and what
// common word processors write (their PNG and JPEG pictures become image attachments; tables
// become tab-separated paragraphs). Unknown words and destinations are skipped; truncated input
// ends where the data ends. Groups nest at most MaximumDepth deep, and the work is linear in
// the size of the input.
class RtfReader {
public:
    static constexpr qsizetype MaximumSize = 256 * 1024 * 1024;
    static constexpr int MaximumDepth = 256;

    // Looks up the contents of an attachment by the file name that the text gives; inside
    // an RTFD package these are the sibling files. Without it, attachments have no contents.
    using AttachmentLookup = std::function<std::optional<QByteArray>(const QString& fileName)>;

    static Outcome<AttributedString> read(QByteArrayView rtf, const AttachmentLookup& lookup = {});
    // Whether the data starts like RTF ("{\rtf", after white space).
    static bool looksLikeRtf(QByteArrayView data);
};

} // namespace Platform
