#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <memory>

namespace Platform {

// The pasteboard that fits the session: the X11 selection itself on X11 (also under XWayland),
// else Qt's clipboard. Never null.
std::unique_ptr<Pasteboard> createPasteboard(PasteboardSelection selection);

} // namespace Platform
