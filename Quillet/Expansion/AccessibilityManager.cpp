/*
 * Asks the keyboard service whether the program may watch and type keys, and acts on a refusal.
 * checkAccessibility switches the two dependent preferences off and can go on to the alert, whose
 * texts are put together here from translated pieces around the product name. The settings pane is
 * opened only if the user agrees in that alert.
 */
#include "AccessibilityManager.h"

#include "Platform/Dispatch.h"
#include "Platform/Input/KeyboardService.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCoreApplication>

namespace Quillet {

namespace {

// Takes the quotation marks from the locale: English gives “Quillet”, German „Quillet“.
QString quotedProductName(const QLocale& locale)
{
    return locale.quoteString(QStringLiteral("Quillet"));
}

} // namespace

AccessibilityManager::AccessibilityManager(Platform::KeyboardService& keyboard, SettingsController& settings,
                                           AccessibilityAlertPresenter* alert,
                                           std::function<void()> openSettingsPane)
    : m_keyboard(keyboard), m_settings(settings), m_alert(alert),
      m_openSettingsPane(std::move(openSettingsPane))
{
}

bool AccessibilityManager::checkAccessibility(bool showAlert)
{
    if (!m_keyboard.availability().trusted) {
        // Done before the alert, so both are off whatever the user answers; nothing here switches
        // them on again.
        m_settings.setAbbreviationsEnabled(false);
        m_settings.setAutoPasteIsEnabled(false);
        if (showAlert)
            showAccessibilityAlert();
    }
    // Asked afresh, since the answer may have changed while the alert was up.
    return m_keyboard.availability().trusted;
}

void AccessibilityManager::showAccessibilityAlert()
{
    if (!m_alert)
        return;
    if (!m_alert->showAccessibilityAlert(alertMessageText(), alertInformativeText(),
                                         m_keyboard.availability().explanation))
        return;
    if (!m_openSettingsPane)
        return;
    m_openSettingsPane();
    // Opened again a moment later: the first request may come before the settings are ready.
    Platform::Dispatch::mainAfter(1.0, {}, m_openSettingsPane);
}

// The translated piece begins with the space that parts it from the name; translations have to
// keep it.
QString AccessibilityManager::alertMessageText(const QLocale& locale)
{
    return quotedProductName(locale) +
           QCoreApplication::translate(
               "AccessibilityManager",
               " would like to control this computer using the accessibility features in "
               "order to recognize abbreviations you type on your keyboard.");
}

QString AccessibilityManager::alertInformativeText(const QLocale& locale)
{
    return QCoreApplication::translate("AccessibilityManager", "Grant access to ") +
           quotedProductName(locale) +
           QCoreApplication::translate("AccessibilityManager",
                                       " in the Security & Privacy settings located in the System Settings.");
}

} // namespace Quillet
