/*
 * Replaces snippet references in a text by the content of the snippets they name, in repeated
 * passes so that references brought in by inserted content are expanded too. Each pass searches
 * the text afresh, then edits it from back to front, guided by a copy of the string taken before
 * the first edit. The set of inserted abbreviations lasts across the passes and, with the depth,
 * bounds the work.
 */
#include "JtSnippetMacroInterpreter.h"
#include "Platform/Log.h"
#include "SnippetLookup.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace Quillet {

namespace {

using Platform::AttributedString;
using Platform::TextAttachment;

constexpr qreal kImageBox = 128;

bool hasSizedFileType(const QString& fileType)
{
    static const QStringList types{QStringLiteral("public.jpeg"), QStringLiteral("public.jpg"),
                                   QStringLiteral("public.png"), QStringLiteral("public.gif"),
                                   QStringLiteral("com.compuserve.gif")};
    return types.contains(fileType);
}

// The size an image attachment is fitted from; 128 by 128 when it has none.
QSizeF imageSize(const TextAttachment& attachment, QImageReader& reader)
{
    if (!hasSizedFileType(attachment.fileType()))
        return {kImageBox, kImageBox};
    // A recorded display size wins over the pixel size, but counts for the listed file types
    // alone.
    if (attachment.displaySize().width() > 0)
        return attachment.displaySize();
    const QSize pixels = reader.size();
    if (pixels.width() > 0 && pixels.height() > 0)
        return pixels;
    return {kImageBox, kImageBox};
}

// Each image of `content` fitted into a 128 by 128 box, its aspect ratio kept.
void fitImages(AttributedString& content)
{
    for (const auto& found : content.attachments()) {
        const TextAttachment& attachment = found.attachment;
        if (attachment.kind() == TextAttachment::Kind::Payload || !attachment.hasContents())
            continue;
        QByteArray bytes = attachment.contents();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        if (!reader.canRead())
            continue;
        const QSizeF size = imageSize(attachment, reader);
        // The smaller ratio keeps both sides within the box: 512 by 256 gives min(0.25, 0.5), so
        // 128 by 64. Small images are enlarged: 64 by 32 gives 2 and the same result.
        const qreal scale = std::min(kImageBox / size.width(), kImageBox / size.height());
        const TextAttachment fitted = TextAttachment::image(attachment.fileName(), attachment.contents(),
                                                            attachment.fileType(), size * scale);
        // One attachment character takes the place of another, so the positions still to come
        // hold.
        content.replace({found.position, 1}, AttributedString::fromAttachment(fitted));
    }
}

} // namespace

AttributedString& JtSnippetMacroInterpreter::expandSnippetMacros(AttributedString& text,
                                                                 const QSet<QString>& visited, int depth,
                                                                 bool prepareImages)
{
    // Abbreviations the caller lists as visited have their references removed instead of expanded.
    QSet<QString> inserted = visited;
    for (;; --depth) {
        const QString string = text.string();
        const QList<FoundMacro> found = findMacros(text);
        if (std::none_of(found.begin(), found.end(),
                         [](const FoundMacro& m) { return m.type == MacroType::snippet; }))
            return text;
        // Positions below this mark are the same in the copied string and in the edited text, so
        // ranges from the search fit both. That needs findMacros to give later macros first.
        qsizetype replacedFrom = string.size();
        for (const FoundMacro& macro : found) {
            if (macro.type != MacroType::snippet)
                continue;
            if (macro.range.end() > string.size()) {
                Platform::Log::write(Platform::Log::format(
                    u"ERROR: #yjJEß1 %@, %@, %@",
                    {toString(macro.range), string.size(), QVariant::fromValue(Platform::Private{string})}));
                continue;
            }
            // A reference that reaches into one already replaced is left as it stands.
            if (macro.range.end() > replacedFrom)
                continue;
            const QString macroString = string.mid(macro.range.location, macro.range.length);
            const std::optional<QString> abbreviation =
                attributeValue(QStringLiteral("abbreviation"), macroString);
            // A macro without the attribute stays as text, whereas an empty abbreviation gets the
            // macro removed below.
            if (!abbreviation)
                continue;
            // Set before the outcome is known, because every path from here on changes the text at
            // this place.
            replacedFrom = macro.range.location;
            // An empty abbreviation names no snippet, even if one has no abbreviation.
            std::optional<ReferencedSnippet> content;
            if (!abbreviation->isEmpty() && m_environment.snippets)
                content = m_environment.snippets->snippetContent(*abbreviation);
            if (!content) {
                text.remove(macro.range);
                continue;
            }
            // When a inserts b and b refers to a again, the second a is already in the set and its
            // reference is removed.
            if (inserted.contains(*abbreviation)) {
                Platform::Log::write(
                    QStringLiteral("WARNING: #4uNCEF - Discovered loop snippet reference - abort"));
                text.remove(macro.range);
                continue;
            }
            if (prepareImages && content->type == SnippetType::image)
                fitImages(content->text);
            text.replace(macro.range, content->text);
            inserted.insert(*abbreviation);
        }
        // Tested after the pass, so depth 0 still makes one pass and depth 2 up to three;
        // references nested deeper stay as macro text.
        if (depth <= 0)
            return text;
    }
}

} // namespace Quillet
