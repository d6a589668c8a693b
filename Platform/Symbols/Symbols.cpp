/*
 * Looks a symbol name up in one constant table and turns it into an icon. The table pairs the
 * symbol with an icon theme name; icon() asks the desktop theme for the symbolic variant of that
 * name and otherwise builds the path of a bundled SVG from the symbol name itself.
 */
#include "Platform/Symbols/Symbols.h"

namespace Platform::Symbols {

namespace {

struct Symbol {
    const char* name;
    const char* themeName;
};

// A name added here also needs an SVG resource of the same name, because the fallback path is
// built from it. symbolNames() returns the names in this order.
constexpr Symbol kSymbols[] = {
    {"textbox", "insert-text"},
    {"list.bullet.rectangle", "view-list-details"},
    {"calendar", "x-office-calendar"},
    {"doc.plaintext", "text-x-generic"},
    {"doc.on.clipboard", "edit-paste"},
    {"text.cursor", "edit-select-text"},
    {"keyboard", "input-keyboard"},
    {"text.justify.left", "format-justify-left"},
    {"paintbrush", "draw-brush"},
    {"photo", "image-x-generic"},
    {"chevron.left.forwardslash.chevron.right", "text-x-script"},
    {"rectangle.stack", "emblem-documents"},
    {"wand.and.rays", "tools-wizard"},
    {"star", "starred"},
    {"arrow.triangle.2.circlepath", "view-refresh"},
    {"folder", "folder"},
    {"folder.badge.person.crop", "folder-publicshare"},
    {"folder.badge.plus", "folder-new"},
    {"trash", "user-trash"},
    {"pencil", "document-edit"},
    {"slider.horizontal.3", "preferences-system"},
    {"square.and.arrow.up", "document-send"},
    {"ellipsis.circle", "view-more"},
};

QString bundledPath(const QString& symbolName)
{
    return QStringLiteral(":/symbols/") + symbolName + QStringLiteral(".svg");
}

} // namespace

QString themeIconName(const QString& symbolName)
{
    for (const Symbol& symbol : kSymbols)
        if (symbolName == QLatin1String(symbol.name))
            return QString::fromLatin1(symbol.themeName);
    return {};
}

QIcon icon(const QString& symbolName)
{
    const QString themeName = themeIconName(symbolName);
    if (themeName.isEmpty())
        return {};
    // For "trash" the theme is asked for "user-trash-symbolic", and without it the icon comes from
    // ":/symbols/trash.svg". Plain "user-trash" is not tried, since it may be coloured.
    const QString symbolic = themeName + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic))
        return QIcon::fromTheme(symbolic);
    return QIcon(bundledPath(symbolName));
}

QStringList symbolNames()
{
    QStringList names;
    for (const Symbol& symbol : kSymbols)
        names.append(QString::fromLatin1(symbol.name));
    return names;
}

} // namespace Platform::Symbols
