/*
 * Translates a snippet sort option into its display title and into the attribute used for sorting.
 * The sort descriptor combines that attribute with the ascending flag read from the settings, so
 * callers must request a new one after either changes.
 */
#include "SnippetSortOption.h"

#include "SettingsController.h"

#include <QCoreApplication>

namespace Quillet {

QString title(SnippetSortOption option)
{
    const char* text = "";
    switch (option) {
    case SnippetSortOption::title: text = "Title"; break;
    case SnippetSortOption::creationDate: text = "Creation Date"; break;
    case SnippetSortOption::modificationDate: text = "Modification Date"; break;
    case SnippetSortOption::abbreviation: text = "Abbreviation"; break;
    case SnippetSortOption::type: text = "Type"; break;
    case SnippetSortOption::useCount: text = "Popularity"; break;
    }
    return QCoreApplication::translate("SnippetSortOption", text);
}

// These names address snippet attributes and are not translated. They can differ from the case
// names: modificationDate sorts by "modifiedDate" and type by "formatted".
QString attributeName(SnippetSortOption option)
{
    switch (option) {
    case SnippetSortOption::title: return QStringLiteral("title");
    case SnippetSortOption::creationDate: return QStringLiteral("creationDate");
    case SnippetSortOption::modificationDate: return QStringLiteral("modifiedDate");
    case SnippetSortOption::abbreviation: return QStringLiteral("abbreviation");
    case SnippetSortOption::type: return QStringLiteral("formatted");
    case SnippetSortOption::useCount: return QStringLiteral("useCount");
    }
    return {};
}

QList<Platform::SortDescriptor> sortDescriptors(SnippetSortOption option, const SettingsController& settings)
{
    return {Platform::SortDescriptor{attributeName(option), settings.ascendingSnippetSortation()}};
}

QList<Platform::SortDescriptor> sortDescriptors(SnippetSortOption option)
{
    // May construct the shared controller, including its one-time copy of older keys, if nothing
    // has used it before.
    return sortDescriptors(option, SettingsController::shared());
}

} // namespace Quillet
