#pragma once

#include "Quillet/Library/SettingsSideEffects.h"

namespace Quillet {

class AbbreviationsMonitor;
class AccessibilityManager;

// Connects the keyboard monitor and the accessibility manager to the preferences object.
class ExpansionSideEffects final : public SettingsSideEffects {
public:
    ExpansionSideEffects(AbbreviationsMonitor& monitor, AccessibilityManager& accessibility)
        : m_monitor(monitor), m_accessibility(accessibility)
    {
    }

    void updateKeyboardMonitoring() override;
    bool checkAccessibility(bool showAlert) override;

private:
    AbbreviationsMonitor& m_monitor;
    AccessibilityManager& m_accessibility;
};

} // namespace Quillet
