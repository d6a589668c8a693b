/*
 * Keeps a macro editor's working copy in step with the macro string in the shared sheet state, and
 * emits changed() when it takes up a string or writes an argument.
 */
#include "MacroEditorModel.h"

#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Navigation/SheetsModel2.h"

namespace Quillet {

MacroEditorModel::MacroEditorModel(MacroType type, MacroEditorServices services, QObject* parent)
    : QObject(parent), m_type(type), m_services(services)
{
}

void MacroEditorModel::follow()
{
    connect(&m_services.sheets, &SheetsModel2::macroStringBeingEditedChanged, this, [this] {
        // A change to none keeps what is shown; a macro of another type is not this editor's.
        const std::optional<QString> next = m_services.sheets.macroStringBeingEdited();
        if (next && m_services.interpreter.macroType(*next) == m_type)
            takeUp(*next);
    });
    if (const std::optional<QString> now = m_services.sheets.macroStringBeingEdited())
        takeUp(*now);
}

void MacroEditorModel::takeUp(const QString& macroString)
{
    // The order matters: the original and the copy are both replaced before the signal, so a view
    // that asks macroHasChanged() then compares the new copy with its own starting string, not
    // with the previous macro's.
    m_services.sheets.setOriginalMacroStringBeingEdited(macroString);
    m_macroString = macroString;
    readMacroStringFields(macroString);
    emit changed();
}

bool MacroEditorModel::macroHasChanged() const
{
    const std::optional<QString>& original = m_services.sheets.originalMacroStringBeingEdited();
    return !original || *original != m_macroString;
}

void MacroEditorModel::writeAttribute(const QString& key, const QString& value)
{
    // The interpreter hands back the whole altered string; it is stored before the signal, so that
    // the views read the new value.
    m_macroString = m_services.interpreter.settingAttributeValue(value, key, m_macroString, true);
    emit changed();
}

std::optional<QString> MacroEditorModel::attribute(const QString& key) const
{
    return m_services.interpreter.attributeValue(key, m_macroString);
}

} // namespace Quillet
