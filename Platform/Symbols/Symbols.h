#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace Platform::Symbols {

// Symbol images by their symbol names ("text.justify.left", "calendar"). Symbols are
// monochrome: the icon theme's symbolic icon of the mapped freedesktop name when the theme
// has one, else the image bundled with the program.

// The freedesktop icon name a symbol maps to; empty for a name that is no symbol.
QString themeIconName(const QString& symbolName);
// A null icon for a name that is no symbol.
QIcon icon(const QString& symbolName);
QStringList symbolNames();

} // namespace Platform::Symbols
