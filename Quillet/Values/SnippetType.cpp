/*
 * Maps each snippet type to its translated title and its symbol name, and lists the types that
 * count as plain text. The switches have no default, so a compiler can warn when a new case is
 * left out.
 */
#include "SnippetType.h"

#include <QCoreApplication>

namespace Quillet {

const QList<SnippetType>& plainTextTypes()
{
    static const QList<SnippetType> types{SnippetType::plainText, SnippetType::code};
    return types;
}

QString title(SnippetType type)
{
    const char* text = "";
    switch (type) {
    case SnippetType::plainText: text = "Plain Text"; break;
    case SnippetType::formatted: text = "Formatted"; break;
    case SnippetType::image: text = "Image"; break;
    case SnippetType::code: text = "Code"; break;
    }
    return QCoreApplication::translate("SnippetType", text);
}

QString symbolName(SnippetType type)
{
    switch (type) {
    case SnippetType::plainText: return QStringLiteral("text.justify.left");
    case SnippetType::formatted: return QStringLiteral("paintbrush");
    case SnippetType::image: return QStringLiteral("photo");
    case SnippetType::code: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    }
    // Reached only by a value outside the listed cases, which gets an empty name.
    return {};
}

} // namespace Quillet
