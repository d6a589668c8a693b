#pragma once

namespace Quillet {

// What a change of a preference asks of subsystems above the library. Each subsystem
// connects its part when it exists; until then the defaults below stand in.
class SettingsSideEffects {
public:
    virtual ~SettingsSideEffects() = default;

    // The keyboard monitor follows the stored "AbbreviationsEnabled".
    virtual void updateKeyboardMonitoring() {}
    // Whether the program may post keyboard events; when not, the accessibility manager
    // switches abbreviations and auto-paste off and, with showAlert, tells the user.
    virtual bool checkAccessibility(bool showAlert)
    {
        (void)showAlert;
        return true;
    }
    // The sound manager forgets its cached expansion sound and player.
    virtual void forgetExpansionSound() {}
    // The editor's text view shows or hides its format inspector.
    virtual void setFormatInspectorVisible(bool visible) { (void)visible; }
};

} // namespace Quillet
