/*
 * Holds the macro token and strings that the macro editors share. Choosing a token also feeds its
 * string through the ordinary string setter, so that setter's checks apply there too.
 */
#include "SheetsModel2.h"

#include "Quillet/Macros/MacroTextAttachment.h"

namespace Quillet {

SheetsModel2::SheetsModel2(std::function<bool()> labeledMacrosSelected, QObject* parent)
    : QObject(parent), m_labeledMacrosSelected(std::move(labeledMacrosSelected))
{
}

SheetsModel2& SheetsModel2::shared()
{
    static SheetsModel2 model;
    return model;
}

void SheetsModel2::setLabeledMacrosSelected(std::function<bool()> labeledMacrosSelected)
{
    m_labeledMacrosSelected = std::move(labeledMacrosSelected);
}

void SheetsModel2::setSelectedMacroTextAttachment(std::shared_ptr<MacroTextAttachment> attachment)
{
    m_attachment = std::move(attachment);
    emit selectedMacroTextAttachmentChanged();
    // The token is announced before its string is taken over, so a listener to that signal still
    // reads the previous string.
    if (m_attachment)
        setMacroStringBeingEdited(m_attachment->macroString());
}

void SheetsModel2::setOriginalMacroStringBeingEdited(std::optional<QString> macroString)
{
    m_original = std::move(macroString);
    emit originalMacroStringBeingEditedChanged();
}

void SheetsModel2::setMacroStringBeingEdited(std::optional<QString> macroString)
{
    if (macroString) {
        if (m_macroString == macroString)
            return;
    } else {
        // Only a clear asks this; without a callback the clear goes through.
        if (m_labeledMacrosSelected && m_labeledMacrosSelected())
            return;
        if (!m_macroString)
            return;
    }
    m_macroString = std::move(macroString);
    emit macroStringBeingEditedChanged();
}

} // namespace Quillet
