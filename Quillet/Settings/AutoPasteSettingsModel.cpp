/*
 * Decides what the auto-paste pane shows and turns its input into stored preferences. The
 * visibility answers are read from the settings at each call and nothing is cached, so the view
 * has to ask again after a change. Delays pass through sliderPosition() on the way to a slider and
 * through secondsAt() on the way back, while sound choices and imports end in a preview when a
 * sound manager is present.
 */
#include "AutoPasteSettingsModel.h"

#include "Quillet/Expansion/SoundManager.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace Quillet {

AutoPasteSettingsModel::AutoPasteSettingsModel(SettingsController& settings, SoundManager* sounds)
    : m_settings(settings), m_sounds(sounds)
{
}

bool AutoPasteSettingsModel::showsFullLayout() const
{
    return m_settings.autoPasteIsEnabled();
}

bool AutoPasteSettingsModel::restoreDelayEnabled() const
{
    return m_settings.restorePateboardItems();
}

bool AutoPasteSettingsModel::showsSoundPicker() const
{
    return m_settings.playSound();
}

bool AutoPasteSettingsModel::showsCustomSoundRow() const
{
    return m_settings.playSound() && m_settings.snippetExpansionSound() == SnippetExpansionSound::custom;
}

int AutoPasteSettingsModel::sliderPosition(double seconds)
{
    // Infinity and NaN have no usable rounded value, so they go to the low end before lround sees
    // them.
    if (!std::isfinite(seconds))
        return sliderMinimum;
    // Rounding instead of truncating keeps 0.29 at step 3 (2.9 rounded), not 2. A value of 1.4
    // gives 14 and is held to 9.
    return qBound(sliderMinimum, int(std::lround(seconds * 10)), sliderMaximum);
}

double AutoPasteSettingsModel::secondsAt(int position)
{
    return qBound(sliderMinimum, position, sliderMaximum) / 10.0;
}

QString AutoPasteSettingsModel::secondsCaption(double seconds)
{
    return QCoreApplication::translate("AutoPasteSettingsModel", "%1 seconds")
        .arg(QLocale().toString(seconds, 'f', 1));
}

void AutoPasteSettingsModel::chooseSound(SnippetExpansionSound sound)
{
    // Choosing the current sound again neither stores nor plays anything.
    if (m_settings.snippetExpansionSound() == sound)
        return;
    // Stored before the preview, since playExpansionSound() is not told which sound was chosen.
    m_settings.setSnippetExpansionSound(sound);
    if (m_sounds)
        m_sounds->playExpansionSound();
}

bool AutoPasteSettingsModel::importCustomSound(const QString& file)
{
    // A missing sound manager counts as a refusal, so the caller sees false in both cases.
    if (!m_sounds || !m_sounds->importCustomSound(file))
        return false;
    m_sounds->playExpansionSound();
    return true;
}

QString AutoPasteSettingsModel::soundErrorTitle()
{
    return QCoreApplication::translate("AutoPasteSettingsModel", "The audio file is not compatible.");
}

QString AutoPasteSettingsModel::soundErrorMessage()
{
    // The limit the sound manager checks.
    return QCoreApplication::translate("AutoPasteSettingsModel",
                                       "Make sure to use a sound file with a duration of at most %1 seconds.")
        .arg(QLocale().toString(SoundManager::maximumCustomSoundDuration, 'g', 3));
}

} // namespace Quillet
