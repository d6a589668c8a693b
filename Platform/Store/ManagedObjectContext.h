#pragma once

#include "FetchRequest.h"
#include "ManagedObject.h"
#include "ObjectID.h"
#include "PersistentHistory.h"
#include "StoreResult.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace Platform {

class ContextQueue;
class ContextState;
class SqliteConnection;
struct StoreCoordinator;

// What changed in a context since the previous notification: list models update single rows
// from it.
struct ObjectsDidChange {
    QList<ManagedObject*> inserted;
    QList<QPair<ManagedObject*, QSet<QString>>> updated; // with the changed keys
    QList<ManagedObject*> deleted;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

// A scratch pad over the store: an identity map of its objects (one per row, made when a fetch,
// a relationship or a merge first names the row; values and relationships are read when asked
// for), the pending inserts, updates and deletes, and fetches that run in SQLite and see those
// pending changes. The view context lives on the main thread; a background context on a worker
// thread of its own with its own connection, reached through perform and performAndWait.
class ManagedObjectContext : public QObject {
    Q_OBJECT
public:
    enum class ConcurrencyType { MainQueue, PrivateQueue };

    ~ManagedObjectContext() override;

    ConcurrencyType concurrencyType() const { return m_type; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString transactionAuthor() const { return m_transactionAuthor; }
    void setTransactionAuthor(const QString& author) { m_transactionAuthor = author; }
    // Merge the saves of the container's other contexts as they happen (in-memory values win).
    bool automaticallyMergesChangesFromParent() const { return m_autoMerge; }
    void setAutomaticallyMergesChangesFromParent(bool merge) { m_autoMerge = merge; }

    // Runs `work` on the context's queue: later for perform, now (waiting) for performAndWait.
    void perform(std::function<void()> work);
    void performAndWait(const std::function<void()>& work);

    // Inserts a new object of the entity; null when the entity is unknown or the store cannot be read.
    ManagedObject* insertNewObject(const QString& entityName);
    template <typename T> T* insertNew(const QString& entityName)
    {
        return qobject_cast<T*>(insertNewObject(entityName));
    }
    void deleteObject(ManagedObject* object);

    // The object with the ID in this context, loading the store when needed; null when it does
    // not exist (or was deleted).
    ManagedObject* existingObject(const ObjectID& id);
    ManagedObject* existingObject(QStringView uriRepresentation);
    QString storeIdentifier() const;
    // The newest persistent-history transaction when this context first read the store (0: none
    // or not read yet): the objects it loads already reflect that one and all before it.
    qint64 historyNumberAtLoad() const;

    StoreResult<QList<ManagedObject*>> fetch(const FetchRequest& request);
    StoreResult<qsizetype> count(const FetchRequest& request);
    // The values of the named attributes of the objects that meet the request, in the fetch's
    // order, without making objects: for look-up tables over a whole library. A to-one
    // relationship among them answers its partner's key (a QUuid), or nothing. Pending changes
    // count as they do for fetch.
    StoreResult<QList<FetchedValues>> fetchValues(const FetchRequest& request, const QStringList& attributes);

    // Turns the object back into a fault, letting go of its values (they are read again when
    // asked for). An object with pending changes keeps them and stays as it is: false.
    bool refreshObject(ManagedObject* object);

    bool hasChanges() const;
    QList<ManagedObject*> insertedObjects() const;
    // The objects of the entity this context holds, faults or not.
    QList<ManagedObject*> registeredObjects(const QString& entityName) const;
    QList<ManagedObject*> updatedObjects() const;
    QList<ManagedObject*> deletedObjects() const;

    // Writes every pending change and one history transaction in one SQLite transaction. On
    // failure nothing is written and the pending changes stay as they were.
    StoreStatus save();
    // The same, but while another connection (another program) is writing it answers at once
    // with a busy error rather than waiting for it: for saves on the main thread that can be
    // made again a moment later.
    StoreStatus saveUnlessBusy();
    // Drops every pending change.
    void rollback();
    // Sends the objects-did-change notification for what changed so far (it is otherwise sent
    // once the current step of the context's queue has finished).
    void processPendingChanges();

    // Brings the objects of another context's save, or of a history transaction, up to the
    // store: inserted objects appear, deleted ones go, updated ones take the stored values of
    // every property that has no unsaved change here.
    StoreStatus mergeChanges(const HistoryTransaction& transaction);

    // The store's history after a point in time, oldest first.
    StoreResult<QList<HistoryTransaction>> fetchHistory(const HistoryRequest& request);

signals:
    void objectsDidChange(const Platform::ObjectsDidChange& changes);
    void didSave(const Platform::HistoryTransaction& transaction);

private:
    friend class ManagedObject;
    friend class PersistentContainer;
    friend class ContextState;

    ManagedObjectContext(ConcurrencyType type, std::shared_ptr<StoreCoordinator> coordinator);

    // Called by objects when a property changed.
    void objectChanged(ManagedObject* object, int property);
    void scheduleNotification();

    ConcurrencyType m_type;
    std::shared_ptr<StoreCoordinator> m_coordinator;
    std::unique_ptr<ContextQueue> m_queue;
    std::unique_ptr<ContextState> m_state;
    QString m_name;
    QString m_transactionAuthor;
    bool m_autoMerge = false;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ObjectsDidChange)
Q_DECLARE_METATYPE(Platform::HistoryTransaction)
