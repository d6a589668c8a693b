#pragma once

#include "MacroType.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttachment.h"
#include "Platform/Text/TextAttributes.h"

#include <QString>
#include <QTextFormat>
#include <memory>
#include <optional>

namespace Quillet {

class JtSnippetMacroInterpreter;

// A macro shown as a token: one attachment character that keeps the macro's text. Tokens live
// in memory only; every writer turns them back into macro text first (macroText below).
class MacroTextAttachment : public Platform::TextAttachmentPayload {
public:
    MacroTextAttachment(const QString& macroString, const Platform::TextAttributes& attributes,
                        MacroType type);
    // A token needs a type: nothing when none is given and the string has none.
    static std::shared_ptr<MacroTextAttachment> make(const QString& macroString,
                                                     const Platform::TextAttributes& attributes,
                                                     std::optional<MacroType> type = std::nullopt);

    QString payloadKind() const override { return QStringLiteral("MacroTextAttachment"); }

    const QString& macroString() const { return m_macroString; }
    // A new macro string is previewed afresh on the next read.
    void setMacroString(const QString& macroString);
    MacroType type() const { return m_type; }
    const Platform::TextAttributes& attributes() const { return m_attributes; }
    // Restyles the token; only format properties are kept (never the attachment itself, which
    // would make the token hold itself), and the preview is worked out again.
    void setAttributes(const Platform::TextAttributes& attributes);
    // The text the token shows, computed on first read and kept.
    QString previewValue() const;
    QString previewValue(JtSnippetMacroInterpreter& interpreter) const;
    // The macro's "name", empty when it has none.
    QString label() const;
    const QString& id() const { return m_macroString; }
    // Where a view last drew the token; nothing until then.
    std::optional<qsizetype> location() const { return m_location; }
    void setLocation(qsizetype location) { m_location = location; }
    QString description() const;

    // The character-format property that asks for the pointing-hand cursor over a token.
    static constexpr int CursorProperty = QTextFormat::UserProperty + 0x200;

    // The text with every token turned back into its macro string (attributes kept).
    static Platform::AttributedString macroText(const Platform::AttributedString& text);

private:
    QString m_macroString;
    MacroType m_type;
    Platform::TextAttributes m_attributes;
    mutable std::optional<QString> m_previewValue;
    mutable std::optional<QString> m_label;
    std::optional<qsizetype> m_location;
};

} // namespace Quillet
