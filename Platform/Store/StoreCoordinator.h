#pragma once

// What the contexts of one container share; private to the store.

#include "ManagedObjectModel.h"
#include "PersistentHistory.h"
#include "StoreResult.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

namespace Platform {

class ManagedObjectContext;
class SqliteConnection;

struct StoreCoordinator {
    std::shared_ptr<const ManagedObjectModel> model;
    QString path;
    QString storeIdentifier;
    bool historyTracking = true;
    int busyTimeoutMs = 5000;

    QMutex mutex;
    QList<ManagedObjectContext*> contexts;

    StoreResult<std::shared_ptr<SqliteConnection>> connect() const;
    void registerContext(ManagedObjectContext* context);
    void unregisterContext(ManagedObjectContext* context);
    // Hands a save to every other context that merges automatically, on that context's queue.
    void broadcastSave(ManagedObjectContext* from, const HistoryTransaction& transaction);
};

} // namespace Platform
