// Saving and rolling back the pending changes of a context.
#include "ContextState.h"
#include "Platform/Dispatch.h"
#include "SqliteConnection.h"
#include "StoreCoordinator.h"
#include "StoreSchema.h"

#include <algorithm>

namespace Platform {

namespace {

// No object gives an invalid variant, which is bound as NULL and so clears a to-one column.
QVariant keyText(const ManagedObject* object)
{
    return object ? QVariant(object->objectID().key().toString(QUuid::WithoutBraces)) : QVariant();
}

} // namespace

// Describes the pending changes as insertions, updates and deletions, in that order. It has to be
// built before commitSucceeded, which clears the collections and originals it is drawn from. The
// time stamp and number are filled in by writeHistory.
HistoryTransaction ContextState::pendingTransaction() const
{
    HistoryTransaction transaction;
    transaction.author = m_owner->transactionAuthor();
    transaction.contextName = m_owner->name();
    for (ManagedObject* object : m_insertOrder)
        transaction.changes.append({object->objectID(), ChangeType::Insert, {}});
    QList<ManagedObject*> updates = updated();
    // Sorting by slot, and the keys by name below, makes the record independent of the order in
    // which hashed collections are walked.
    std::sort(updates.begin(), updates.end(), [](auto* a, auto* b) { return a->m_slot < b->m_slot; });
    for (ManagedObject* object : updates) {
        QStringList keys = object->changedKeys().values();
        keys.sort();
        transaction.changes.append({object->objectID(), ChangeType::Update, keys});
    }
    for (ManagedObject* object : m_deleted)
        transaction.changes.append({object->objectID(), ChangeType::Delete, {}});
    return transaction;
}

// Writes one object's row and the join rows that go with it. It counts on running inside the
// transaction opened by save(), so that a failure halfway undoes the statements already run.
StoreStatus ContextState::writeObject(ManagedObject* object, ChangeType type)
{
    const EntityDescription& entity = object->entity();
    const QString table = StoreSchema::table(entity);
    const int attributeCount = int(entity.attributes().size());
    if (type == ChangeType::Delete) {
        if (auto failure = m_connection->run(QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?").arg(table),
                                             {keyText(object)}))
            return failure;
        for (int r = 0; r < entity.relationships().size(); ++r) {
            if (!StoreSchema::isManyToMany(entity, r))
                continue;
            // The object may stand on either side of a join table: its key is in "source" when its
            // entity owns the table, otherwise in "target". Both kinds of rows are removed, so no
            // join row keeps a deleted key.
            const QString column =
                StoreSchema::ownsJoinTable(entity, r) ? QStringLiteral("source") : QStringLiteral("target");
            if (auto failure = m_connection->run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                                     .arg(StoreSchema::joinTable(entity, r), column),
                                                 {keyText(object)}))
                return failure;
        }
        return {};
    }
    QStringList columns;
    QVariantList values;
    for (int property = 0; property < attributeCount + entity.relationships().size(); ++property) {
        const bool isAttribute = property < attributeCount;
        if (!isAttribute && entity.relationships()[property - attributeCount].toMany)
            continue;
        // An update writes only the columns edited here, so values that another context saved in
        // the other columns are not overwritten. An insertion writes them all.
        if (type == ChangeType::Update && !object->m_originals->contains(property))
            continue;
        columns.append(StoreSchema::quoted(isAttribute
                                               ? entity.attributes()[property].name
                                               : entity.relationships()[property - attributeCount].name));
        values.append(isAttribute ? object->m_values[property]
                                  : keyText(object->m_relations[property - attributeCount].one));
    }
    if (type == ChangeType::Insert) {
        columns.prepend(QStringLiteral("Z_PK"));
        values.prepend(keyText(object));
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(u", ");
        if (auto failure = m_connection->run(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u", "), marks),
                values))
            return failure;
        // Asked right after the insertion, since writeJoins below inserts rows on the same
        // connection and would change the answer. The number waits in m_newRowids and reaches the
        // object only when the transaction has succeeded.
        auto rowid = m_connection->scalar(QStringLiteral("SELECT last_insert_rowid()"));
        if (!rowid)
            return StoreError{rowid.error()};
        m_newRowids.append({object, rowid->toLongLong()});
    } else if (!columns.isEmpty()) {
        // The key goes last because its mark is the last one: columns a and b give "SET a = ?, b =
        // ? WHERE Z_PK = ?". An object with only to-many edits has no columns and skips this
        // statement.
        values.append(keyText(object));
        if (auto failure = m_connection->run(
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE Z_PK = ?").arg(table, columns.join(u" = ?, ")),
                values))
            return failure;
    }
    return writeJoins(object, type == ChangeType::Insert);
}

// Replaces the whole list of partners for the join tables that this object's entity owns; the
// other side writes nothing. With `all` set, m_originals is not looked at, so a new object need
// not have one.
StoreStatus ContextState::writeJoins(ManagedObject* object, bool all)
{
    const EntityDescription& entity = object->entity();
    const int attributeCount = int(entity.attributes().size());
    for (int r = 0; r < entity.relationships().size(); ++r) {
        if (!StoreSchema::ownsJoinTable(entity, r) ||
            (!all && !object->m_originals->contains(attributeCount + r)))
            continue;
        const QString join = StoreSchema::joinTable(entity, r);
        // All old rows of this source go first, so partners taken out of the list vanish without
        // being worked out one by one. This needs the complete list in memory, which save() checks
        // beforehand.
        if (auto failure = m_connection->run(QStringLiteral("DELETE FROM %1 WHERE source = ?").arg(join),
                                             {keyText(object)}))
            return failure;
        for (ManagedObject* target : std::as_const(object->m_relations[r].many))
            if (auto failure = m_connection->run(
                    QStringLiteral("INSERT OR IGNORE INTO %1 (source, target) VALUES (?, ?)").arg(join),
                    {keyText(object), keyText(target)}))
                return failure;
    }
    return {};
}

// Gives the transaction its time stamp and, when history is tracked, its number, and stores it
// with its changes. Without tracking the stamp is still set, for those told of the save, but
// nothing is written.
StoreStatus ContextState::writeHistory(HistoryTransaction& transaction)
{
    // Time stamps grow strictly, so that "after the last one seen" never skips a save made in
    // the same millisecond.
    auto last = m_connection->scalar(QStringLiteral("SELECT MAX(timestamp) FROM Z_HISTORYTRANSACTION"));
    if (!last)
        return StoreError{last.error()};
    const qint64 now = Dispatch::now().toMSecsSinceEpoch();
    // With a last stamp of 5000, a clock at 5000 or set back to 4000 gives 5001, and a clock at
    // 6000 gives 6000. An empty table has no maximum, so the clock is used as it is.
    const qint64 stamp = last->isValid() ? std::max(now, last->toLongLong() + 1) : now;
    transaction.timestamp = QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC);
    if (!m_coordinator->historyTracking)
        return {};
    if (auto failure = m_connection->run(
            QStringLiteral(
                "INSERT INTO Z_HISTORYTRANSACTION (timestamp, author, contextName) VALUES (?, ?, ?)"),
            {stamp, transaction.author.isNull() ? QVariant() : QVariant(transaction.author),
             transaction.contextName.isNull() ? QVariant() : QVariant(transaction.contextName)}))
        return failure;
    // Has to be read before the changes are inserted, as those insertions move the last rowid on.
    auto number = m_connection->scalar(QStringLiteral("SELECT last_insert_rowid()"));
    if (!number)
        return StoreError{number.error()};
    transaction.number = number->toLongLong();
    // The property names are stored as one text joined by commas, which history() splits again;
    // this relies on names without commas.
    for (const ObjectChange& change : std::as_const(transaction.changes)) {
        if (auto failure = m_connection->run(
                QStringLiteral("INSERT INTO Z_HISTORYCHANGE (transactionID, entity, objectKey, changeType, "
                               "updatedProperties) VALUES (?, ?, ?, ?, ?)"),
                {transaction.number, change.objectID.entityName(),
                 change.objectID.key().toString(QUuid::WithoutBraces), int(change.changeType),
                 change.updatedProperties.isEmpty() ? QVariant()
                                                    : QVariant(change.updatedProperties.join(u','))}))
            return failure;
    }
    return {};
}

// Checks first, writes everything in one transaction and clears the pending state only after that
// has succeeded. After a failure the changes are still pending, so the save can be tried again.
StoreStatus ContextState::save(std::optional<int> writerWaitMs)
{
    if (!hasChanges())
        return {};
    if (auto failure = ensureLoaded())
        return failure;
    HistoryTransaction transaction = pendingTransaction();
    const QList<ManagedObject*> updates = updated();
    // A join table is written from its owner's whole list of partners: read it first.
    for (ManagedObject* object : updates) {
        const EntityDescription& entity = object->entity();
        // Calling relation() is what brings the list into memory. If it is still not loaded, the
        // save stops here: writeJoins would delete the stored partners and have no full list to
        // put back.
        for (int r = 0; r < entity.relationships().size(); ++r)
            if (StoreSchema::ownsJoinTable(entity, r) &&
                object->m_originals->contains(int(entity.attributes().size()) + r) &&
                !object->relation(r).loaded)
                return StoreError{
                    QStringLiteral("The changes could not be saved: the partners of %1 could not be read")
                        .arg(entity.relationships()[r].name)};
    }
    // A save that failed may have left rowids of insertions that were undone.
    m_newRowids.clear();
    const StoreStatus status = m_connection->transaction(
        [&]() -> StoreStatus {
            for (ManagedObject* object : std::as_const(m_insertOrder))
                if (auto failure = writeObject(object, ChangeType::Insert))
                    return failure;
            for (ManagedObject* object : updates)
                if (auto failure = writeObject(object, ChangeType::Update))
                    return failure;
            for (ManagedObject* object : std::as_const(m_deleted))
                if (auto failure = writeObject(object, ChangeType::Delete))
                    return failure;
            return writeHistory(transaction);
        },
        true, writerWaitMs);
    // The busy mark is passed on, so the caller can tell a store in use from other failures.
    if (status)
        return StoreError{QStringLiteral("The changes could not be saved: %1").arg(status->message),
                          status->busy};
    // The pending state is cleared before anyone is told. A listener that looks at the context
    // then finds nothing pending, and a save() called from there returns at once.
    commitSucceeded();
    emit m_owner->didSave(transaction);
    m_coordinator->broadcastSave(m_owner, transaction);
    return {};
}

void ContextState::commitSucceeded()
{
    for (const auto& [object, rowid] : std::as_const(m_newRowids))
        object->m_rowid = rowid;
    m_newRowids.clear();
    // Walks a copy, so the loop does not depend on what unregistering does to the set.
    const QList<ManagedObject*> gone(m_deleted.begin(), m_deleted.end());
    for (ManagedObject* object : gone)
        unregister(object);
    for (ManagedObject* object : std::as_const(m_insertOrder))
        object->m_inserted = false;
    // Dropping the originals makes the values in memory the new starting point for later edits,
    // rollbacks and merges.
    for (ManagedObject* object : std::as_const(m_changed))
        object->m_originals.reset();
    m_inserted.clear();
    m_insertOrder.clear();
    m_deleted.clear();
    m_changed.clear();
}

// Puts edited properties back to their originals, takes back deletions and lets go of objects that
// were never saved. Nothing is read from the store; the originals kept in memory suffice.
void ContextState::rollback()
{
    const QList<ManagedObject*> changedObjects(m_changed.begin(), m_changed.end());
    for (ManagedObject* object : changedObjects) {
        const auto& attributes = object->entity().attributes();
        const int attributeCount = int(attributes.size());
        const QStringList names = object->entity().propertyNames();
        QSet<QString> keys;
        for (auto it = object->m_originals->cbegin(); it != object->m_originals->cend(); ++it) {
            const int property = it.key();
            emit object->willChange(names[property]);
            if (property < attributeCount) {
                object->m_values[property] = it->attribute;
            } else {
                // The whole relation is put back, including whether it was loaded, so one that was
                // not in memory before the edit is read again when needed.
                object->m_relations[property - attributeCount] = it->relation;
            }
            emit object->didChange(names[property]);
            keys.insert(names[property]);
        }
        object->m_originals.reset();
        object->m_deleted = false;
        // A new object is not noticed as updated, since it leaves through m_noticeDeleted below.
        if (!object->m_inserted && !m_noticeUpdated.contains(object)) {
            m_noticeUpdated.insert(object, keys);
            m_noticeUpdateOrder.append(object);
        }
    }
    // A deleted object without edits is not among the changed ones above, so its mark is cleared
    // here.
    for (ManagedObject* object : std::as_const(m_deleted))
        object->m_deleted = false;
    // Walks a copy, so unregistering cannot disturb the loop.
    const QList<ManagedObject*> insertedObjects = m_insertOrder;
    for (ManagedObject* object : insertedObjects) {
        unregister(object);
        m_noticeDeleted.append(object);
    }
    m_noticeInserted.clear();
    m_inserted.clear();
    m_insertOrder.clear();
    m_deleted.clear();
    m_changed.clear();
}

} // namespace Platform
