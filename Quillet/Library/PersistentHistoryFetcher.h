#pragma once

#include "Platform/Store/PersistentHistory.h"
#include "Platform/Store/StoreResult.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

// The history transactions after a point, oldest first, leaving out those of one author and
// context name (the view context's own saves). Runs in `context`, on its queue.
struct PersistentHistoryFetcher {
    Platform::ManagedObjectContext* context = nullptr;
    QDateTime fromDate;          // invalid: from the beginning
    qint64 afterNumber = 0;      // when set, transactions after this one, whatever their time stamps
    QString excludedAuthor;      // empty: no condition
    QString excludedContextName; // empty: no condition

    Platform::StoreResult<QList<Platform::HistoryTransaction>> fetch() const;
};

} // namespace Quillet
