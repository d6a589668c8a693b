#pragma once

#include "Platform/Input/KeyboardService.h"

#include <memory>

namespace Platform {

// The keyboard service that fits the session: X11 (also under XWayland), else one that is
// unavailable and says why. Never null. QUILLET_INPUT_BACKEND=x11 forces X11 (tests on the
// offscreen platform); any other value switches watching off.
std::unique_ptr<KeyboardService> createKeyboardService();

} // namespace Platform
