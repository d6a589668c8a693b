#pragma once

#include <QString>

namespace Quillet {

// How the application in front pastes. Terminals paste with Ctrl+Shift+V, because Ctrl+V reaches
// the program that runs in them; the classic X terminals (xterm, rxvt-unicode) have no clipboard
// key at all and paste the primary selection with Shift+Insert.
enum class PasteKeystroke { CtrlV, CtrlShiftV, ShiftInsert };

// By the application's desktop-file id (or the window class that stands in for it when no desktop
// entry matched): the entry's Categories and the program it starts. Each id is looked up once.
PasteKeystroke pasteKeystrokeFor(const QString& desktopFileId);

} // namespace Quillet
