#pragma once

#include <functional>

class QWidget;

namespace Platform {
class Updater;
}

namespace Quillet {

// Shows what a check found: a newer version with its link, and for a check the user asked
// for also "up to date" and failures. Never modal: a background check must not stop work.
void showUpdateAlerts(Platform::Updater& updater, std::function<QWidget*()> parent);

} // namespace Quillet
