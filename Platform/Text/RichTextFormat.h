#pragma once

#include "Platform/Outcome.h"
#include "Platform/Text/AttributedString.h"

#include <QByteArrayView>

namespace Platform {

// The kinds of rich text that arrive as bytes (imported files, archives, pasted data).
enum class RichTextFormat { FlatRtfd, Rtf, Html, PlainText };

// Tells the kind by the data's first bytes: flat RTFD, RTF, HTML, else plain text.
RichTextFormat detectRichTextFormat(QByteArrayView data);

// Reads the data in the kind it has. Plain text is UTF-8 (or UTF-16 with a byte-order mark),
// else code page 1252; its line ends become paragraph ends.
Outcome<AttributedString> readRichText(QByteArrayView data);

// Plain text as an attributed string without attributes.
AttributedString readPlainText(QByteArrayView data);

} // namespace Platform
