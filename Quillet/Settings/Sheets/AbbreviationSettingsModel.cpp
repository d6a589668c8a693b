/*
 * Holds what an abbreviation field displays and emits changed() when a setter alters it. Only the
 * reserved characters are checked here; the conflict and the error message come from outside and
 * outlast a change of the text.
 */
#include "AbbreviationSettingsModel.h"

#include "Platform/Dispatch.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

namespace Quillet {

void AbbreviationSettingsModel::setAbbreviation(const QString& text)
{
    if (text == m_abbreviation)
        return;
    // The macro language's own characters, in their order: the first found of them is named,
    // not the first in the text.
    m_unallowedCharacter.reset();
    for (const QChar reserved : JtSnippetMacroInterpreter::macroSyntaxControlSymbols()) {
        if (text.contains(reserved)) {
            m_unallowedCharacter = QString(reserved);
            break;
        }
    }
    m_abbreviation = text;
    // Overrides an earlier setShowAbbreviation as soon as the text differs.
    m_showAbbreviation = !text.isEmpty();
    emit changed();
}

void AbbreviationSettingsModel::setAbbreviationThatConflictsWhenUsingLastSymbolTriggetType(
    const std::optional<QString>& conflict)
{
    m_conflict = conflict;
    emit changed();
}

void AbbreviationSettingsModel::setShowAbbreviation(bool show)
{
    if (show == m_showAbbreviation)
        return;
    m_showAbbreviation = show;
    emit changed();
}

void AbbreviationSettingsModel::setAbbreviationErrorMessage(const std::optional<QString>& message)
{
    m_errorMessage = message;
    // Not compared with the old message, so setting the same error again reopens an alert that was
    // closed.
    m_showAlert = message.has_value();
    emit changed();
}

void AbbreviationSettingsModel::setShowAbbreviationAlert(bool show)
{
    if (show == m_showAlert)
        return;
    m_showAlert = show;
    emit changed();
}

void AbbreviationSettingsModel::setRed(bool red)
{
    if (red == m_red)
        return;
    m_red = red;
    emit changed();
}

void AbbreviationSettingsModel::flashAbbreviation()
{
    setRed(true);
    // Step 1 at 0.2 s is primary, step 2 at 0.4 s red, step 3 at 0.6 s primary; an odd number of
    // steps ends the flash in the primary colour.
    for (int step = 1; step <= 3; ++step)
        Platform::Dispatch::mainAfter(0.2 * step, this, [this, step] { setRed(step % 2 == 0); });
}

} // namespace Quillet
