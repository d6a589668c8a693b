/*
 * Decides what may enter and leave the snippet editor's text, without touching a widget. Incoming
 * data take a fixed path: a format is picked from those on offer, the bytes are checked against
 * the size bounds and read into text whose macros are still strings, and tokenized() then turns
 * those strings into tokens. outgoingText() goes the other way. These steps are static and keep
 * nothing between calls; only the drag record, the snippet type and the drop index belong to an
 * instance. Data that cannot be read end in an empty optional and a log line, so a caller can
 * leave its text unchanged.
 */
#include "JtSnippetEditorTextModel.h"

#include "Platform/Images/ImageDecoding.h"
#include "Platform/Log.h"
#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RichTextFormat.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <QMimeData>

namespace Quillet {

namespace {

const QString kPlainText = QStringLiteral("text/plain");
const QString kOldPlainText = QStringLiteral("NSStringPboardType");
const QString kHtml = QStringLiteral("text/html");
const QStringList kRichText{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                            QStringLiteral("NeXT RTFD pasteboard type")};
// Pictures alone on the pasteboard, as programs copy them.
const QStringList kImageFormats{QStringLiteral("image/png"), QStringLiteral("image/tiff"),
                                QStringLiteral("image/jpeg"), QStringLiteral("image/gif")};
const QStringList kFileFormats{QStringLiteral("text/uri-list"), QStringLiteral("NSFilenamesPboardType")};

void warn(const char* text, const QString& format)
{
    Platform::Log::write(QString::fromUtf8(text) + format);
}

// Only the look of a character: no attachment, no pointer shape of a token.
Platform::TextAttributes formatOnly(Platform::TextAttributes attributes)
{
    // The attributes are often taken from a character that is itself a token; with the attachment
    // left in, ordinary text given these attributes would carry that token too.
    attributes.clearAttachment();
    QTextCharFormat character = attributes.charFormat();
    // The pointer shape is a property of its own in the character format, so removing the
    // attachment does not remove it.
    character.clearProperty(MacroTextAttachment::CursorProperty);
    return Platform::TextAttributes(character, attributes.blockFormat());
}

std::shared_ptr<MacroTextAttachment> tokenIn(const Platform::TextAttributes& attributes)
{
    const auto attachment = attributes.attachment();
    return attachment ? attachment->payloadAs<MacroTextAttachment>() : nullptr;
}

} // namespace

// The values stand in the order of the Configuration fields: rich text, graphics, format bar, base
// attributes. A base makes the view rewrite its whole text in that format, while nullopt leaves
// the formatting as it is.
JtSnippetEditorTextModel::Configuration JtSnippetEditorTextModel::configuration(SnippetType type,
                                                                                bool showFormatInspector)
{
    switch (type) {
    case SnippetType::plainText:
        return {false, false, false, JtSnippet::defaultTextAttributes()};
    case SnippetType::code:
        // Rich text stays on so that tokens keep their look, but nothing else comes in.
        return {true, false, false, JtSnippet::defaultCodeAttributes()};
    case SnippetType::formatted:
        return {true, true, showFormatInspector, std::nullopt};
    case SnippetType::image:
        break;
    }
    return {false, false, false, std::nullopt};
}

QStringList JtSnippetEditorTextModel::readableFormats(bool importsGraphics)
{
    if (!importsGraphics)
        return {kPlainText};
    // The order is the preference: formats that carry styling come before plain text, and bare
    // pictures come last. A program that offers both text/html and image/png therefore gets its
    // HTML read, not the picture.
    return kRichText + QStringList{kHtml, kPlainText, kOldPlainText} + kImageFormats;
}

std::optional<QString> JtSnippetEditorTextModel::preferredFormat(const QStringList& offered,
                                                                 bool importsGraphics)
{
    // The outer loop runs over our own list, so the order in which the other program offers its
    // formats does not count. Offered text/plain and then text/html, the result is text/html with
    // graphics imported and text/plain without.
    for (const QString& format : readableFormats(importsGraphics))
        if (offered.contains(format))
            return format;
    return std::nullopt;
}

bool JtSnippetEditorTextModel::offersFiles(const QMimeData& data)
{
    for (const QString& format : kFileFormats)
        if (data.hasFormat(format))
            return true;
    return false;
}

std::optional<Platform::AttributedString>
JtSnippetEditorTextModel::incomingText(const QMimeData& data, const QString& format,
                                       const Platform::TextAttributes& attributes)
{
    if (format == kPlainText || format == kOldPlainText) {
        // The bound applies to the raw bytes before they are turned into text; exactly 32 MiB
        // still passes. Empty plain text is not refused, unlike empty rich text below: it gives an
        // empty text.
        const QByteArray bytes = data.data(format);
        if (bytes.size() > MaximumPasteSize) {
            warn("WARNING: #rstgJJ43rfd -> ", format);
            return std::nullopt;
        }
        return Platform::AttributedString(format == kPlainText ? data.text() : QString::fromUtf8(bytes),
                                          formatOnly(attributes));
    }
    // Has to come before the next check, which turns away everything that is neither rich text nor
    // HTML.
    if (kImageFormats.contains(format))
        return incomingImage(data.data(format), format);
    const bool rich = kRichText.contains(format);
    if (!rich && format != kHtml) {
        warn("WARNING: #efwwwwJUU -> ", format);
        return std::nullopt;
    }
    const QByteArray bytes = data.data(format);
    if (bytes.isEmpty()) {
        warn("WARNING: #ef\u00a7JUU -> ", format);
        warn("WARNING: #rstgJJ43rfd -> ", format);
        return std::nullopt;
    }
    if (bytes.size() > MaximumPasteSize) {
        warn("WARNING: #rstgJJ43rfd -> ", format);
        return std::nullopt;
    }
    auto read = rich ? Platform::readRichText(bytes) : Platform::HtmlConversion::read(QByteArrayView(bytes));
    if (!read) {
        warn("WARNING: #rstgJJ43rfd -> ", format);
        return std::nullopt;
    }
    // Attachments can be counted and measured only once the text has been read, so their bounds
    // are applied here and not to the raw bytes.
    Platform::AttributedString text = std::move(read).value();
    boundAttachments(text);
    return text;
}

std::optional<Platform::AttributedString> JtSnippetEditorTextModel::incomingImage(const QByteArray& bytes,
                                                                                 const QString& format)
{
    if (bytes.isEmpty() || bytes.size() > MaximumAttachmentBytes) {
        warn("WARNING: #rstgJJ43rfd -> ", format);
        return std::nullopt;
    }
    // The decoded image, at most one pixel on its longest edge, only proves that the bytes are a
    // picture; the attachment keeps the original bytes.
    const QImage image = Platform::Images::decode(bytes, 1);
    if (image.isNull()) {
        warn("WARNING: #rstgJJ43rfd -> ", format);
        return std::nullopt;
    }
    // For "image/tiff" the slash is at index 5, so the extension is "tiff". It is mapped to a file
    // type and back, so the name gets the extension that belongs to that type.
    const QString extension = format.mid(format.indexOf(QLatin1Char('/')) + 1);
    const QString fileType = Platform::TextAttachment::fileTypeForExtension(extension);
    return Platform::AttributedString::fromAttachment(Platform::TextAttachment::image(
        QStringLiteral("image.") + Platform::TextAttachment::extensionForFileType(fileType), bytes, fileType));
}

void JtSnippetEditorTextModel::boundAttachments(Platform::AttributedString& text)
{
    const auto attachments = text.attachments();
    QList<qsizetype> dropped;
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (const auto& found : attachments) {
        const Platform::TextAttachment& attachment = found.attachment;
        // Tokens arrive as macro strings, never as attachments of another text.
        const bool image = attachment.kind() == Platform::TextAttachment::Kind::Image ||
                           (attachment.kind() == Platform::TextAttachment::Kind::File &&
                            Platform::TextAttachment::isImageType(attachment.fileType()));
        const qsizetype size = attachment.contents().size();
        // Only kept images count towards the totals, so a smaller one can still fit after a larger
        // one was dropped. With pictures of 10, 8 and 5 MiB the first stays, the second would make
        // 18 and goes, and the third makes 15 and stays.
        if (!image || kept >= MaximumAttachments || bytes + size > MaximumAttachmentBytes) {
            dropped.append(found.position);
            continue;
        }
        ++kept;
        bytes += size;
    }
    // Removal waits until the loop is done and runs backwards, because taking out a character
    // shifts the positions of those after it.
    for (auto it = dropped.crbegin(); it != dropped.crend(); ++it)
        text.remove({*it, 1});
}

Platform::TextAttributes JtSnippetEditorTextModel::tokenAttributes(const Platform::AttributedString& text,
                                                                   Platform::TextRange selection)
{
    if (text.isEmpty())
        return JtSnippet::defaultTextAttributes();
    // A caret behind the last character has none of its own, so it takes the one before it: in a
    // text of 5 characters, location 5 reads index 4. Elsewhere it is the character after the
    // caret.
    const qsizetype position = selection.location >= text.length() ? text.length() - 1 : selection.location;
    return formatOnly(text.attributesAt(std::max<qsizetype>(0, position)));
}

Platform::AttributedString JtSnippetEditorTextModel::tokenized(Platform::AttributedString text,
                                                               const Platform::TextAttributes& attributes,
                                                               JtSnippetMacroInterpreter& interpreter)
{
    // Works in place on the text, which was passed by value, so the caller's text stays as it was
    // unless it was moved in.
    interpreter.processMacros(text, formatOnly(attributes), true, {}, false);
    // A token keeps only how it looks, not how the pointer shows over it.
    for (const auto& found : text.attachments())
        if (const auto token = found.attachment.payloadAs<MacroTextAttachment>())
            token->setAttributes(formatOnly(token->attributes()));
    return text;
}

Platform::AttributedString JtSnippetEditorTextModel::outgoingText(const Platform::AttributedString& selection)
{
    return MacroTextAttachment::macroText(selection);
}

QString JtSnippetEditorTextModel::macroStringToInsert(MacroType type,
                                                      const std::optional<QString>& macroString,
                                                      const QString& selectedText,
                                                      JtSnippetMacroInterpreter& interpreter)
{
    QString result = macroString.value_or(insertionTemplate(type));
    static const QList<MacroType> labelable{MacroType::textField, MacroType::date, MacroType::options};
    if (!labelable.contains(type))
        return result;
    // A selection outside the range leaves the macro without a label and is no error: 99
    // characters still become the name, 100 do not.
    const qsizetype length = JtSnippet::characterCount(selectedText);
    if (length < 1 || length > MaximumLabelLength)
        return result;
    return interpreter.settingAttributeValue(selectedText, QStringLiteral("name"), result, true);
}

Platform::AttributedString
JtSnippetEditorTextModel::withOnlyAttributes(const Platform::AttributedString& text,
                                             const Platform::TextAttributes& base)
{
    // The text is rebuilt run by run with the same characters, so its length and all positions
    // stay the same; the view relies on this to restore its selection.
    QList<std::pair<QString, Platform::TextAttributes>> runs;
    const QString string = text.string();
    for (const auto& run : text.runs()) {
        Platform::TextAttributes attributes = base;
        if (const auto token = tokenIn(run.attributes)) {
            // The run's own format is about to be replaced by the base, so the token has to store
            // its look first.
            token->setAttributes(formatOnly(run.attributes));
            attributes.setAttachment(*run.attributes.attachment());
        }
        runs.append({string.mid(run.range.location, run.range.length), attributes});
    }
    return Platform::AttributedString::fromRuns(runs);
}

bool JtSnippetEditorTextModel::setCursorLocation(qsizetype location)
{
    if (location == m_cursorLocation)
        return false;
    m_cursorLocation = location;
    return true;
}

} // namespace Quillet
