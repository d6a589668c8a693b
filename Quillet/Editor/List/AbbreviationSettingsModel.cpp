/*
 * Holds the state of an abbreviation under edit and emits changed for a listener to read it back.
 */
#include "AbbreviationSettingsModel.h"

#include "Platform/Dispatch.h"

namespace Quillet {

void AbbreviationSettingsModel::setAbbreviation(const QString& text)
{
    const bool textChanged = text != m_abbreviation;
    m_abbreviation = text;
    // From empty to filled, changed is emitted twice; the text is stored first, so that the
    // earlier signal already shows it.
    setShowAbbreviation(!text.isEmpty());
    if (textChanged)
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
    m_showAlert = message.has_value();
    // Emitted without comparing, so that the same message can raise a dismissed alert again.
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
    // Odd steps switch red off, so the last one, step 3, must be odd.
    for (int step = 1; step <= 3; ++step)
        Platform::Dispatch::mainAfter(0.2 * step, this, [this, step] { setRed(step % 2 == 0); });
}

} // namespace Quillet
