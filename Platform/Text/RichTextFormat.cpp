/*
 * Finds out what kind of text some bytes hold and passes them to the reader for that kind; what no
 * detector claims is decoded here as plain text. The detectors are asked in a fixed order, and the
 * first match wins.
 */
#include "Platform/Text/RichTextFormat.h"

#include "Platform/Text/CodePage.h"
#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfdArchive.h"

#include <QStringDecoder>

namespace Platform {

RichTextFormat detectRichTextFormat(QByteArrayView data)
{
    if (RtfdArchive::looksLikeFlatRtfd(data))
        return RichTextFormat::FlatRtfd;
    if (RtfReader::looksLikeRtf(data))
        return RichTextFormat::Rtf;
    if (HtmlConversion::looksLikeHtml(data))
        return RichTextFormat::Html;
    return RichTextFormat::PlainText;
}

AttributedString readPlainText(QByteArrayView data)
{
    QString text;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        text = QStringDecoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE)
                   .decode(data.sliced(2));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(data.startsWith("\xEF\xBB\xBF") ? data.sliced(3) : data);
        // One invalid sequence is enough to drop the UTF-8 result: the data is then decoded again,
        // from its first byte, as code page 1252.
        if (utf8.hasError())
            text = CodePage().decode(data, CodePage::Windows1252);
    }
    // Without this, a pair would leave a stray carriage return in front of the paragraph end.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return AttributedString(text);
}

Outcome<AttributedString> readRichText(QByteArrayView data)
{
    switch (detectRichTextFormat(data)) {
    case RichTextFormat::FlatRtfd:
        return RtfdArchive::read(data);
    case RichTextFormat::Rtf:
        return RtfReader::read(data);
    case RichTextFormat::Html:
        return HtmlConversion::read(data);
    case RichTextFormat::PlainText:
        break;
    }
    if (data.size() > RtfReader::MaximumSize)
        return Outcome<AttributedString>::failure(QStringLiteral("The text is larger than 256 MiB."));
    return readPlainText(data);
}

} // namespace Platform
