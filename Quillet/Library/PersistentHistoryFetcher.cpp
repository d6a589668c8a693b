/*
 * Builds one history request from the fetcher's fields: each non-empty exclusion adds a condition,
 * all conditions must hold, and the start is either a number or a date.
 */
#include "PersistentHistoryFetcher.h"

#include "Platform/Store/ManagedObjectContext.h"

namespace Quillet {

Platform::StoreResult<QList<Platform::HistoryTransaction>> PersistentHistoryFetcher::fetch() const
{
    QList<Platform::Predicate> conditions;
    if (!excludedAuthor.isEmpty())
        conditions.append(
            Platform::Predicate::format(u"%K != %@", {QStringLiteral("author"), excludedAuthor}));
    if (!excludedContextName.isEmpty())
        conditions.append(
            Platform::Predicate::format(u"%K != %@", {QStringLiteral("contextName"), excludedContextName}));
    Platform::HistoryRequest request;
    request.predicate = Platform::Predicate::andPredicate(conditions);
    // With afterNumber 41 the date is not passed on at all; at 0 the date decides.
    if (afterNumber > 0)
        request.afterNumber = afterNumber;
    else
        request.after = fromDate;
    return context->fetchHistory(request);
}

} // namespace Quillet
