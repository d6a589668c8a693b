#pragma once

#include "Quillet/Expansion/AccessibilityManager.h"

namespace Quillet {

// The accessibility alert as a modal message box.
class MessageBoxAccessibilityAlert final : public AccessibilityAlertPresenter {
public:
    bool showAccessibilityAlert(const QString& messageText, const QString& informativeText,
                                const QString& explanation) override;
};

} // namespace Quillet
