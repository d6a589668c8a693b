#pragma once

#include "Platform/Workspace/WindowActivation.h"

#include <memory>

namespace Platform {

// The EWMH active window on X11; without an X server, a WindowActivation that knows nothing.
std::unique_ptr<WindowActivation> createWindowActivation();

} // namespace Platform
