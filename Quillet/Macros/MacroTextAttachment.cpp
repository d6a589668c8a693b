/*
 * Keeps a macro's text behind a single attachment character and turns such characters back into
 * that text. Preview and label are worked out from the macro string on first read and cached, so
 * the setters for string and attributes drop the caches their change affects. macroText() edits a
 * copy and leaves the tokens as they are.
 */
#include "MacroTextAttachment.h"

#include "JtSnippetMacroInterpreter.h"

namespace Quillet {

MacroTextAttachment::MacroTextAttachment(const QString& macroString,
                                         const Platform::TextAttributes& attributes, MacroType type)
    : m_macroString(macroString), m_type(type), m_attributes(attributes)
{
}

std::shared_ptr<MacroTextAttachment> MacroTextAttachment::make(const QString& macroString,
                                                               const Platform::TextAttributes& attributes,
                                                               std::optional<MacroType> type)
{
    if (!type)
        type = JtSnippetMacroInterpreter::shared().macroType(macroString);
    if (!type)
        return nullptr;
    return std::make_shared<MacroTextAttachment>(macroString, attributes, *type);
}

void MacroTextAttachment::setAttributes(const Platform::TextAttributes& attributes)
{
    m_attributes = attributes;
    m_attributes.clearAttachment();
    // The label depends on the macro string alone, so it is kept here.
    m_previewValue.reset();
}

void MacroTextAttachment::setMacroString(const QString& macroString)
{
    // m_type is not worked out again and the preview goes by it, so the new string has to be a
    // macro of the same type.
    m_macroString = macroString;
    m_previewValue.reset();
    m_label.reset();
}

QString MacroTextAttachment::previewValue() const
{
    return previewValue(JtSnippetMacroInterpreter::shared());
}

QString MacroTextAttachment::previewValue(JtSnippetMacroInterpreter& interpreter) const
{
    // The interpreter matters on the first read alone; afterwards the kept text is returned
    // whichever one is passed.
    if (!m_previewValue)
        m_previewValue = interpreter.previewValue(m_macroString, m_type);
    return *m_previewValue;
}

QString MacroTextAttachment::label() const
{
    if (!m_label)
        m_label = JtSnippetMacroInterpreter::shared()
                      .attributeValue(QStringLiteral("name"), m_macroString)
                      .value_or(QString());
    return *m_label;
}

QString MacroTextAttachment::description() const
{
    return QStringLiteral("<MacroTextAttachment: macroString: ") + m_macroString + u'>';
}

Platform::AttributedString MacroTextAttachment::macroText(const Platform::AttributedString& text)
{
    Platform::AttributedString result = text;
    const auto attachments = text.attachments();
    // From the last token to the first, so that the positions still to come stay valid.
    for (auto it = attachments.crbegin(); it != attachments.crend(); ++it) {
        const auto token = it->attachment.payloadAs<MacroTextAttachment>();
        // Attachments with another payload or none, such as images, stay in the text.
        if (!token)
            continue;
        // Formatting comes from the run in the text, not from the token's own attributes().
        Platform::TextAttributes attributes = it->attributes;
        attributes.clearAttachment();
        QTextCharFormat character = attributes.charFormat();
        character.clearProperty(CursorProperty);
        // A token at position 4 for "%cursor%" turns one character into eight and moves what
        // follows by 7.
        result.replace({it->position, 1}, Platform::AttributedString(
                                              token->macroString(),
                                              Platform::TextAttributes(character, attributes.blockFormat())));
    }
    return result;
}

} // namespace Quillet
