#pragma once

#include "Quillet/Values/EnumCases.h"

#include "Platform/Store/SortDescriptor.h"

#include <QList>
#include <QString>

namespace Quillet {

class SettingsController;

// The order of the snippet list; raw values are ten times the position.
enum class SnippetSortOption : qint64 {
    title = 0,
    creationDate = 10,
    modificationDate = 20,
    abbreviation = 30,
    type = 40,
    useCount = 50,
};

template <>
struct EnumCases<SnippetSortOption> {
    static constexpr std::array all{SnippetSortOption::title,        SnippetSortOption::creationDate,
                                    SnippetSortOption::modificationDate, SnippetSortOption::abbreviation,
                                    SnippetSortOption::type,         SnippetSortOption::useCount};
};

QString title(SnippetSortOption option);
// The snippet attribute the option sorts by.
QString attributeName(SnippetSortOption option);
// One sort descriptor on that attribute, ascending as `settings` says at the time of the call.
QList<Platform::SortDescriptor> sortDescriptors(SnippetSortOption option, const SettingsController& settings);
QList<Platform::SortDescriptor> sortDescriptors(SnippetSortOption option);

} // namespace Quillet
