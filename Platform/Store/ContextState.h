#pragma once

// The objects and pending changes of one context; private to the store.

#include "FetchRequest.h"
#include "ManagedObject.h"
#include "ManagedObjectContext.h"
#include "PersistentHistory.h"
#include "SqlPredicate.h"
#include "StoreResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class SqliteConnection;
struct StoreCoordinator;

// The faults of one fetch, in its order: touching one fills a page of them in one query.
struct FaultBatch {
    QList<ManagedObject*> members;
};

class ContextState {
public:
    ContextState(ManagedObjectContext* owner, std::shared_ptr<StoreCoordinator> coordinator);
    ~ContextState();

    StoreStatus ensureLoaded();
    ManagedObject* insert(const EntityDescription& entity);
    void remove(ManagedObject* object);
    // The object of a stored row, made when needed; null when there is no such row.
    ManagedObject* storedObject(const EntityDescription& entity, const QUuid& key);
    void loadRelation(ManagedObject* object, int relationship);

    StoreResult<QList<ManagedObject*>> fetch(const FetchRequest& request, bool countOnly, qsizetype* count);
    StoreResult<QList<FetchedValues>> fetchValues(const FetchRequest& request, const QStringList& attributes);
    StoreStatus save(std::optional<int> writerWaitMs = std::nullopt);
    void rollback();
    StoreStatus merge(const HistoryTransaction& transaction);
    StoreResult<QList<HistoryTransaction>> history(const HistoryRequest& request);

    // Reads what the object does not hold yet: its small attributes (with a page of other faults
    // of its fetch) and, for a large attribute, that value. `attribute` < 0: the small ones only.
    void read(ManagedObject* object, int attribute);
    // Lets go of the object's values; false when it has pending changes, which are never dropped.
    bool refresh(ManagedObject* object);

    // Bookkeeping called by objects.
    void changed(ManagedObject* object, int property);
    ObjectsDidChange takeNotification();
    bool notificationScheduled = false;

    bool hasChanges() const { return !m_inserted.isEmpty() || !m_deleted.isEmpty() || !m_changed.isEmpty(); }
    QList<ManagedObject*> inserted() const { return m_insertOrder; }
    QList<ManagedObject*> registered(const QString& entityName) const;
    QList<ManagedObject*> updated() const;
    QList<ManagedObject*> deleted() const
    {
        return QList<ManagedObject*>(m_deleted.begin(), m_deleted.end());
    }
    void markChanged(ManagedObject* object) { m_changed.insert(object); }
    void markDeleted(ManagedObject* object);

    const QString& storeIdentifier() const;
    qint64 historyNumberAtLoad() const { return m_historyNumberAtLoad; }

private:
    struct EntityObjects {
        QList<ManagedObject*> members;
        qsizetype holes = 0;
    };
    StoreStatus connect();
    // The object of a row, made (as a fault) when this context has none yet; null for a key of
    // another entity.
    ManagedObject* objectFor(const EntityDescription& entity, const QUuid& key, qint64 rowid);
    // Reads the partners of a to-many relationship: the stored ones, corrected by partners whose
    // own side is in memory.
    QList<ManagedObject*> storedPartners(ManagedObject* object, int relationship, StoreStatus& status);
    static void sortInStoreOrder(QList<ManagedObject*>& objects);
    ManagedObject* create(const EntityDescription& entity, const QUuid& key);
    void registerObject(ManagedObject* object);
    void unregister(ManagedObject* object);
    StoreStatus validate(const FetchRequest& request, const EntityDescription& entity) const;
    // The objects whose match the store cannot tell: pending inserts and changes of the entity,
    // and, for key paths through relationships, the partners of changed objects.
    QList<ManagedObject*> pendingCandidates(const EntityDescription& entity, const Predicate& predicate);
    StoreStatus fetchFromStore(const FetchRequest& request, const EntityDescription& entity,
                               const SqlPredicate::Translation& sql, bool countOnly,
                               QList<ManagedObject*>& matches, qsizetype& matched,
                               const QList<int>* rowAttributes = nullptr);
    QList<ManagedObject*> neighbours(ManagedObject* object,
                                     const std::function<bool(const ManagedObject*)>& wanted);
    void fillPage(ManagedObject* object);
    void loadLarge(ManagedObject* object, int attribute);
    // Fills the faults of the entity in one pass over its table, with the named large values;
    // `makeObjects` makes an object for every row first.
    StoreStatus fillAll(const EntityDescription& entity, const QList<int>& large, bool makeObjects);
    // Takes the small attributes (and `large` ones) from a row that starts with the key.
    void fillFrom(ManagedObject* object, const QVariantList& row, const QList<int>& small,
                  const QList<int>& large);
    StoreStatus writeObject(ManagedObject* object, ChangeType type);
    StoreStatus writeJoins(ManagedObject* object, bool all);
    StoreStatus writeHistory(HistoryTransaction& transaction);
    HistoryTransaction pendingTransaction() const;
    void commitSucceeded();
    // Brings an object in memory up to its stored row; `reported` names the properties the save
    // changed, announced for those not in memory.
    StoreStatus applyStored(ManagedObject* object, const QVariantList& row, QSet<QString>& changedKeys,
                            const QStringList& reported);
    StoreStatus readRow(const EntityDescription& entity, const QUuid& key, QVariantList& row, bool& found);
    ManagedObject* partner(const EntityDescription& entity, const QUuid& key);

    ManagedObjectContext* m_owner;
    std::shared_ptr<StoreCoordinator> m_coordinator;
    std::shared_ptr<SqliteConnection> m_connection;
    bool m_loaded = false;
    qint64 m_historyNumberAtLoad = 0;

    std::vector<std::unique_ptr<ManagedObject>> m_owned;
    QHash<QUuid, ManagedObject*> m_identity;
    QHash<const EntityDescription*, EntityObjects> m_objects;

    QSet<ManagedObject*> m_inserted;
    QList<ManagedObject*> m_insertOrder;
    QSet<ManagedObject*> m_deleted;
    QSet<ManagedObject*> m_changed;                       // objects with originals
    QList<std::pair<ManagedObject*, qint64>> m_newRowids; // of the inserts of the save under way

    // Since the last objects-did-change notification.
    QList<ManagedObject*> m_noticeInserted;
    QList<ManagedObject*> m_noticeDeleted;
    QHash<ManagedObject*, QSet<QString>> m_noticeUpdated;
    QList<ManagedObject*> m_noticeUpdateOrder;
};

} // namespace Platform
