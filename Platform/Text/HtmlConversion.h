#pragma once

#include "Platform/Outcome.h"
#include "Platform/Text/AttributedString.h"

#include <QByteArrayView>
#include <QString>

namespace Platform {

// HTML in and out through QTextDocument. Reading never loads anything a document names:
// no remote resource, no local file, no style sheet. Images embedded as data: URLs become
// image attachments; other images are left out.
class HtmlConversion {
public:
    static constexpr qsizetype MaximumSize = 32 * 1024 * 1024;
    static constexpr qsizetype MaximumDepth = 256;
    // Beyond these the import would take seconds: style rules times elements, list items (which
    // are put into lists twice: on import and in the attributed string).
    static constexpr qsizetype MaximumStyleWork = 2000000;
    static constexpr qsizetype MaximumListItems = 2000;

    static Outcome<AttributedString> read(const QString& html);
    // Bytes in the character set that the document declares, else UTF-8.
    static Outcome<AttributedString> read(QByteArrayView html);
    // Image attachments are written as data: URLs; other attachments are left out.
    static QString write(const AttributedString& text);

    // Whether the data start like an HTML document (a doctype, or an html or body element).
    static bool looksLikeHtml(QByteArrayView data);
};

} // namespace Platform
