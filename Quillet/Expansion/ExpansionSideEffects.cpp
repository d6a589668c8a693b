#include "ExpansionSideEffects.h"

#include "AbbreviationsMonitor.h"
#include "AccessibilityManager.h"

namespace Quillet {

void ExpansionSideEffects::updateKeyboardMonitoring()
{
    m_monitor.updateMonitoring();
}

bool ExpansionSideEffects::checkAccessibility(bool showAlert)
{
    return m_accessibility.checkAccessibility(showAlert);
}

} // namespace Quillet
