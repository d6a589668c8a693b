#pragma once

#include <QLocale>
#include <QString>
#include <functional>

namespace Platform {
class KeyboardService;
}

namespace Quillet {

class SettingsController;

// Shows the alert that explains the missing permission; answers true when the user chose
// "Open System Settings".
class AccessibilityAlertPresenter {
public:
    virtual ~AccessibilityAlertPresenter() = default;
    virtual bool showAccessibilityAlert(const QString& messageText, const QString& informativeText,
                                        const QString& explanation) = 0;
};

// Whether the program may watch and type into other applications (on X11: the keyboard service
// is available). When it may not, abbreviations and auto-paste are switched off, and the user
// can be told why.
class AccessibilityManager {
public:
    // `alert` may be null (no alert is shown); `openSettingsPane` may be empty (nothing opens).
    AccessibilityManager(Platform::KeyboardService& keyboard, SettingsController& settings,
                         AccessibilityAlertPresenter* alert, std::function<void()> openSettingsPane);

    bool checkAccessibility(bool showAlert);
    void showAccessibilityAlert();

    static QString alertMessageText(const QLocale& locale = QLocale());
    static QString alertInformativeText(const QLocale& locale = QLocale());

private:
    Platform::KeyboardService& m_keyboard;
    SettingsController& m_settings;
    AccessibilityAlertPresenter* m_alert;
    std::function<void()> m_openSettingsPane;
};

} // namespace Quillet
