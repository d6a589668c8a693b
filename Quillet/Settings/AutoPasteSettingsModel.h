#pragma once

#include "Quillet/Preferences/SnippetExpansionSound.h"

#include <QString>

namespace Quillet {

class SettingsController;
class SoundManager;

// The rules of the auto-paste pane: which sections show, the delay sliders in steps of 0.1 s,
// the choice of a sound with its preview, and the import of a custom sound.
class AutoPasteSettingsModel {
public:
    static constexpr int sliderMinimum = 1;
    static constexpr int sliderMaximum = 9;

    // `sounds` may be null: choices are stored, nothing plays and nothing can be imported.
    AutoPasteSettingsModel(SettingsController& settings, SoundManager* sounds);

    bool showsFullLayout() const;
    bool restoreDelayEnabled() const;
    bool showsSoundPicker() const;
    bool showsCustomSoundRow() const;

    // A delay in seconds as a slider step (tenths), held to the slider's ends, and back.
    static int sliderPosition(double seconds);
    static double secondsAt(int position);
    // "0.2 seconds", written out in the user's language.
    static QString secondsCaption(double seconds);

    // Stores the sound; a new choice plays once (and flashes the tray icon) as a preview.
    void chooseSound(SnippetExpansionSound sound);
    // Takes a file over as the custom sound and plays it; false when it is refused.
    bool importCustomSound(const QString& file);
    static QString soundErrorTitle();
    static QString soundErrorMessage();

private:
    SettingsController& m_settings;
    SoundManager* m_sounds;
};

} // namespace Quillet
