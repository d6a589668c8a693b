#pragma once

#include "Quillet/Preferences/SettingsSideEffects.h"

namespace Quillet {

class AbbreviationsMonitor;
class AccessibilityManager;
class SoundManager;

// Connects the keyboard monitor, the accessibility manager and the sounds to the preferences object.
class ExpansionSideEffects final : public SettingsSideEffects {
public:
    // `sounds` may be null: there is no sound to forget then.
    ExpansionSideEffects(AbbreviationsMonitor& monitor, AccessibilityManager& accessibility,
                         SoundManager* sounds = nullptr)
        : m_monitor(monitor), m_accessibility(accessibility), m_sounds(sounds)
    {
    }

    void updateKeyboardMonitoring() override;
    bool checkAccessibility(bool showAlert) override;
    void forgetExpansionSound() override;

private:
    AbbreviationsMonitor& m_monitor;
    AccessibilityManager& m_accessibility;
    SoundManager* m_sounds;
};

} // namespace Quillet
