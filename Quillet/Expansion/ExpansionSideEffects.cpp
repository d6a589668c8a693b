/*
 * Passes each request of the preferences on to the object that carries it out; without sounds,
 * forgetting the expansion sound does nothing.
 */
#include "ExpansionSideEffects.h"

#include "AbbreviationsMonitor.h"
#include "AccessibilityManager.h"
#include "SoundManager.h"

namespace Quillet {

void ExpansionSideEffects::updateKeyboardMonitoring()
{
    m_monitor.updateMonitoring();
}

bool ExpansionSideEffects::checkAccessibility(bool showAlert)
{
    return m_accessibility.checkAccessibility(showAlert);
}

void ExpansionSideEffects::forgetExpansionSound()
{
    if (m_sounds)
        m_sounds->forgetSound();
}

} // namespace Quillet
