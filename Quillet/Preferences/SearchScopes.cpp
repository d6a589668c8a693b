/*
 * Lists the search scopes in display order and names them by raw bit; a combination such as 3
 * (title and abbreviation) is named "n/a", also within description().
 */
#include "SearchScopes.h"

#include <QCoreApplication>

namespace Quillet {

std::array<SearchScopes, 3> SearchScopes::allMembers() { return {title, text, abbreviation}; }

QString SearchScopes::name(qint64 raw)
{
    switch (raw) {
    case 1: return QCoreApplication::translate("SearchScopes", "Title");
    case 2: return QCoreApplication::translate("SearchScopes", "Abbreviation");
    case 4: return QCoreApplication::translate("SearchScopes", "Text");
    default: return QStringLiteral("n/a");
    }
}

QString SearchScopes::description() const
{
    return QStringLiteral("<SearchScopes: name = ") + name(rawValue) + u'>';
}

} // namespace Quillet
