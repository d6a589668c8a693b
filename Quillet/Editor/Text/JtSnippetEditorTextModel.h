#pragma once

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttributes.h"
#include "Platform/Text/TextRange.h"
#include "Quillet/Values/SnippetType.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "Quillet/Macros/MacroType.h"

#include <QStringList>
#include <memory>
#include <optional>

class QMimeData;

namespace Quillet {

class JtSnippetMacroInterpreter;

// The rules of the snippet editor's text, without a widget: what each snippet type allows,
// how macros become tokens on the way in and macro strings on the way out, which pasted data
// is read, and the record of a token being dragged.
class JtSnippetEditorTextModel {
public:
    // What a set-up leaves the view with.
    struct Configuration {
        bool acceptsRichText = false;
        bool importsGraphics = false;
        bool showsFormatBar = false;
        // The attributes the whole text and the typing take; none keeps the text's own.
        std::optional<Platform::TextAttributes> baseAttributes;
    };
    static Configuration configuration(SnippetType type, bool showFormatInspector);

    // Bounds of rich data read from a pasteboard: more is refused or left out.
    static constexpr qsizetype MaximumPasteSize = 32 * 1024 * 1024;
    static constexpr qsizetype MaximumAttachments = 64;
    static constexpr qsizetype MaximumAttachmentBytes = 16 * 1024 * 1024;

    // The formats read, best first; plain text only unless graphics are imported.
    static QStringList readableFormats(bool importsGraphics);
    static std::optional<QString> preferredFormat(const QStringList& offered, bool importsGraphics);
    // Whether the data name files (a drop of files is refused).
    static bool offersFiles(const QMimeData& data);

    // The incoming text of the chosen format, with macro strings still as text; nothing when
    // the data cannot be read. Plain text takes `attributes`; rich text keeps its own.
    static std::optional<Platform::AttributedString>
    incomingText(const QMimeData& data, const QString& format, const Platform::TextAttributes& attributes);
    // A picture of the pasteboard's `format` (PNG, TIFF, JPEG, GIF) as an image attachment;
    // nothing (and a log line) when it is too large or no picture.
    static std::optional<Platform::AttributedString> incomingImage(const QByteArray& bytes, const QString& format);
    // Attachments other than images (and tokens) are left out, and images beyond the bounds.
    static void boundAttachments(Platform::AttributedString& text);

    // The attributes new tokens take at `selection`: the text's defaults when it is empty, else
    // those of the selection's first character (or of the last one at the end), format only.
    static Platform::TextAttributes tokenAttributes(const Platform::AttributedString& text,
                                                    Platform::TextRange selection);
    // Every macro string of `text` becomes a token with `attributes`.
    static Platform::AttributedString tokenized(Platform::AttributedString text,
                                                const Platform::TextAttributes& attributes,
                                                JtSnippetMacroInterpreter& interpreter);
    // What leaves the view: tokens back to their macro strings.
    static Platform::AttributedString outgoingText(const Platform::AttributedString& selection);

    // The macro string to insert for `type`: the given one or the type's template, labelled
    // with the selected text when the type takes a label and it holds 1 to 99 characters.
    static QString macroStringToInsert(MacroType type, const std::optional<QString>& macroString,
                                       const QString& selectedText, JtSnippetMacroInterpreter& interpreter);
    static constexpr qsizetype MaximumLabelLength = 99;

    // The text reduced to `base`: formatting goes, tokens stay and keep the format they had.
    static Platform::AttributedString withOnlyAttributes(const Platform::AttributedString& text,
                                                         const Platform::TextAttributes& base);

    // The token whose drag started in this view; taken by the next drop.
    void recordDrag(std::shared_ptr<MacroTextAttachment> token) { m_dragged = std::move(token); }
    std::shared_ptr<MacroTextAttachment> takeDrag() { return std::exchange(m_dragged, nullptr); }
    const std::shared_ptr<MacroTextAttachment>& draggedToken() const { return m_dragged; }

    std::optional<SnippetType> snippetType() const { return m_snippetType; }
    void setSnippetType(std::optional<SnippetType> type) { m_snippetType = type; }
    // The index where the last drag over the view would drop; -1 before the first.
    qsizetype cursorLocation() const { return m_cursorLocation; }
    // True when the index is new (the drop caret moved).
    bool setCursorLocation(qsizetype location);

private:
    std::shared_ptr<MacroTextAttachment> m_dragged;
    std::optional<SnippetType> m_snippetType;
    qsizetype m_cursorLocation = -1;
};

} // namespace Quillet
