#pragma once

// The objects and pending changes of one context; private to the store.

#include "FetchRequest.h"
#include "ManagedObject.h"
#include "ManagedObjectContext.h"
#include "PersistentHistory.h"
#include "StoreResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <memory>
#include <vector>

namespace Platform {

class SqliteConnection;
struct StoreCoordinator;

class ContextState {
public:
    ContextState(ManagedObjectContext* owner, std::shared_ptr<StoreCoordinator> coordinator);
    ~ContextState();

    StoreStatus ensureLoaded();
    ManagedObject* insert(const EntityDescription& entity);
    void remove(ManagedObject* object);
    ManagedObject* object(const QUuid& key) const { return m_identity.value(key); }

    StoreResult<QList<ManagedObject*>> fetch(const FetchRequest& request, bool countOnly, qsizetype* count);
    StoreStatus save();
    void rollback();
    StoreStatus merge(const HistoryTransaction& transaction);
    StoreResult<QList<HistoryTransaction>> history(const HistoryRequest& request);

    // Bookkeeping called by objects.
    void changed(ManagedObject* object, int property, const QVariant& old);
    ObjectsDidChange takeNotification();
    bool notificationScheduled = false;

    bool hasChanges() const { return !m_inserted.isEmpty() || !m_deleted.isEmpty() || !m_changed.isEmpty(); }
    QList<ManagedObject*> inserted() const { return m_insertOrder; }
    QList<ManagedObject*> updated() const;
    QList<ManagedObject*> deleted() const { return QList<ManagedObject*>(m_deleted.begin(), m_deleted.end()); }
    void markChanged(ManagedObject* object) { m_changed.insert(object); }
    void markDeleted(ManagedObject* object);

    const QString& storeIdentifier() const;
    qint64 historyNumberAtLoad() const { return m_historyNumberAtLoad; }

private:
    struct EntityObjects {
        QList<ManagedObject*> members;
        qsizetype holes = 0;
    };
    using ValueIndex = QMultiHash<QString, ManagedObject*>;

    StoreStatus connect();
    StoreStatus load();
    StoreStatus loadEntity(const EntityDescription& entity, QList<ManagedObject*>& linked, QList<QUuid>& keys);
    StoreStatus loadJoinTables();
    ManagedObject* create(const EntityDescription& entity, const QUuid& key);
    void registerObject(ManagedObject* object);
    void unregister(ManagedObject* object);
    void index(ManagedObject* object, int attribute, const QVariant& value, bool add);
    StoreStatus validate(const FetchRequest& request, const EntityDescription& entity) const;
    QList<ManagedObject*> candidates(const FetchRequest& request, const EntityDescription& entity);
    StoreStatus writeObject(ManagedObject* object, ChangeType type);
    StoreStatus writeJoins(ManagedObject* object, bool all);
    StoreStatus writeHistory(HistoryTransaction& transaction);
    HistoryTransaction pendingTransaction() const;
    void commitSucceeded();
    StoreStatus applyStored(ManagedObject* object, const QVariantList& row, QSet<QString>& changedKeys, int depth = 0);
    StoreStatus readRow(const EntityDescription& entity, const QUuid& key, QVariantList& row, bool& found);
    ManagedObject* partner(const EntityDescription& entity, const QUuid& key, int depth);

    ManagedObjectContext* m_owner;
    std::shared_ptr<StoreCoordinator> m_coordinator;
    std::shared_ptr<SqliteConnection> m_connection;
    bool m_loaded = false;
    qint64 m_historyNumberAtLoad = 0;

    std::vector<std::unique_ptr<ManagedObject>> m_owned;
    QHash<QUuid, ManagedObject*> m_identity;
    QHash<const EntityDescription*, EntityObjects> m_objects;
    QHash<const EntityDescription*, QHash<int, ValueIndex>> m_indexes;

    QSet<ManagedObject*> m_inserted;
    QList<ManagedObject*> m_insertOrder;
    QSet<ManagedObject*> m_deleted;
    QSet<ManagedObject*> m_changed; // objects with originals

    // Since the last objects-did-change notification.
    QList<ManagedObject*> m_noticeInserted;
    QList<ManagedObject*> m_noticeDeleted;
    QHash<ManagedObject*, QSet<QString>> m_noticeUpdated;
    QList<ManagedObject*> m_noticeUpdateOrder;
};

} // namespace Platform
