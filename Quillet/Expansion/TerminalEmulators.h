#pragma once

#include <QString>

namespace Quillet {

// Whether the desktop entry of the application says it is a terminal emulator (its Categories
// hold "TerminalEmulator"). Terminals paste with Ctrl+Shift+V: Ctrl+V reaches the program that
// runs in them instead. Each id's entry is read once.
bool isTerminalEmulator(const QString& desktopFileId);

} // namespace Quillet
