// Merging saves of other contexts and reading the persistent history.
#include "ContextState.h"
#include "SqliteConnection.h"
#include "StoreCoordinator.h"
#include "StoreSchema.h"
#include "ValueComparison.h"

namespace Platform {

namespace {

// The types must match before the values are compared, so an integer 1 and a double 1.0 count as
// different and the stored value is taken over.
bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.metaType() == b.metaType() && (ValueComparison::equal(a, b) || a == b);
}

// Fixes the column order that applyStored counts on: attributes, then to-one relationships, then
// rowid. With three attributes and the relationships to-one, to-many, to-one, the row holds
// attributes at 0 to 2, partner keys at 3 and 4, and rowid at 5; the to-many one takes no column.
QString selectColumns(const EntityDescription& entity)
{
    QStringList columns;
    for (const auto& attribute : entity.attributes())
        columns.append(StoreSchema::quoted(attribute.name));
    for (const auto& relationship : entity.relationships())
        if (!relationship.toMany)
            columns.append(StoreSchema::quoted(relationship.name));
    columns.append(QStringLiteral("rowid"));
    return columns.join(u", ");
}

// A history transaction as predicates see it.
class TransactionSubject final : public PredicateSubject {
public:
    explicit TransactionSubject(const HistoryTransaction& transaction) : m_transaction(transaction) {}
    // A null author or context name is handed over as an invalid variant, so a predicate meets a
    // missing value and not an empty text. False means that the key is not known here.
    bool valueForKey(QStringView key, KeyValue& out) const override
    {
        out.kind = KeyValue::Kind::Scalar;
        if (key == u"author")
            out.scalar = m_transaction.author.isNull() ? QVariant() : QVariant(m_transaction.author);
        else if (key == u"contextName")
            out.scalar =
                m_transaction.contextName.isNull() ? QVariant() : QVariant(m_transaction.contextName);
        else if (key == u"timestamp")
            out.scalar = m_transaction.timestamp;
        else
            return false;
        return true;
    }
    QVariant identity() const override { return m_transaction.number; }

private:
    // Only a reference, so the subject must not outlive the transaction. history() makes it as a
    // temporary for a single evaluation.
    const HistoryTransaction& m_transaction;
};

} // namespace

// A missing row is no error: the status is then success, `found` is false and `row` stays as the
// caller passed it.
StoreStatus ContextState::readRow(const EntityDescription& entity, const QUuid& key, QVariantList& row,
                                  bool& found)
{
    found = false;
    return m_connection->query(QStringLiteral("SELECT %1 FROM %2 WHERE Z_PK = ?")
                                   .arg(selectColumns(entity), StoreSchema::table(entity)),
                               {key.toString(QUuid::WithoutBraces)}, [&](const QVariantList& values) {
                                   row = values;
                                   found = true;
                               });
}

ManagedObject* ContextState::partner(const EntityDescription& entity, const QUuid& key)
{
    // A partner this context has not made yet comes as a fault, when its row is there.
    return key.isNull() ? nullptr : storedObject(entity, key);
}

// Brings one object in memory up to its stored row and collects in `changedKeys` the properties
// that were announced. Unsaved edits win: a property with an entry in m_originals keeps its value.
// Properties not in memory are not filled in here. `row` must come from selectColumns for the same
// entity.
StoreStatus ContextState::applyStored(ManagedObject* object, const QVariantList& row,
                                      QSet<QString>& changedKeys, const QStringList& reported)
{
    const EntityDescription& entity = object->entity();
    const auto& attributes = entity.attributes();
    const int attributeCount = int(attributes.size());
    // m_originals numbers attributes first and relationships after them: with three attributes,
    // relationship 1 is property 4. Without m_originals nothing has been edited.
    auto untouched = [&](int property) {
        return !object->m_originals || !object->m_originals->contains(property);
    };
    auto announce = [&](const QString& key) {
        emit object->willChange(key);
        emit object->didChange(key);
        changedKeys.insert(key);
    };
    // What is not in memory is read fresh when asked for, and announced when the save names it.
    for (int a = 0; a < attributeCount; ++a) {
        if (!object->holdsValue(a)) {
            if (reported.contains(attributes[a].name))
                announce(attributes[a].name);
            continue;
        }
        const QVariant stored = StoreSchema::fromStored(row[a], attributes[a].type);
        if (!untouched(a) || sameValue(stored, object->m_values[a]))
            continue;
        emit object->willChange(attributes[a].name);
        object->m_values[a] = stored;
        emit object->didChange(attributes[a].name);
        changedKeys.insert(attributes[a].name);
    }
    int column = attributeCount;
    for (int r = 0; r < entity.relationships().size(); ++r) {
        const RelationshipDescription& relationship = entity.relationships()[r];
        ManagedObject::Relation& relation = object->m_relations[r];
        const bool named = reported.contains(relationship.name);
        if (!relationship.toMany) {
            // The column must advance for a to-one relationship even when it is not loaded, or the
            // next one would read its neighbour's key. An empty column gives a null key, which
            // partner() turns into no object.
            const QUuid key = QUuid::fromString(row[column++].toString());
            if (!relation.loaded) {
                if (named)
                    announce(relationship.name);
                continue;
            }
            ManagedObject* target = partner(*entity.destination(r), key);
            if (untouched(attributeCount + r) && relation.one != target) {
                emit object->willChange(relationship.name);
                object->assignToOne(r, target, false);
                emit object->didChange(relationship.name);
                changedKeys.insert(relationship.name);
            }
            continue;
        }
        if (!relation.loaded) {
            if (named)
                announce(relationship.name);
            continue;
        }
        // The row has no column for a to-many relationship, so there is nothing cheap to compare.
        // The list is read again only when the save names it and no unsaved edit would be
        // overwritten.
        if (!named || !untouched(attributeCount + r))
            continue;
        StoreStatus status;
        QList<ManagedObject*> stored = storedPartners(object, r, status);
        // A StoreStatus tests true when it holds an error, the reverse of Status.
        if (status)
            return status;
        if (stored == relation.many)
            continue;
        // Partners whose side is in memory agree already: storedPartners follows them.
        emit object->willChange(relationship.name);
        relation.many = std::move(stored);
        emit object->didChange(relationship.name);
        changedKeys.insert(relationship.name);
    }
    return {};
}

// Brings another context's save into memory in three steps: sort the changes by what they mean for
// the objects here, read and apply rows inside one transaction, then detach the objects that are
// gone. What happened is gathered in the m_notice members.
StoreStatus ContextState::merge(const HistoryTransaction& transaction)
{
    if (!m_loaded)
        return {}; // the first use reads the store as it is then
    if (auto failure = connect())
        return failure;
    struct Pending {
        ManagedObject* object;
        QVariantList row;
        // Points into the transaction's own changes, which outlive this list.
        const QStringList* reported;
    };
    QList<Pending> pending;
    QList<ManagedObject*> gone;
    QSet<ManagedObject*> goneSet;
    QHash<const EntityDescription*, QStringList> inserted; // keys of new rows, read together
    // Takes a null object or a repeated one without effect. The list keeps the order of arrival,
    // the set answers whether an object is going.
    auto goes = [&](ManagedObject* object) {
        if (object && !goneSet.contains(object)) {
            goneSet.insert(object);
            gone.append(object);
        }
    };
    const StoreStatus read = m_connection->transaction(
        [&]() -> StoreStatus {
            for (const ObjectChange& change : transaction.changes) {
                const EntityDescription* entity = m_coordinator->model->entity(change.objectID.entityName());
                // A change for an entity that this model does not have, or one without a key, is
                // passed over and does not fail the merge.
                if (!entity || change.objectID.key().isNull())
                    continue;
                ManagedObject* object = m_identity.value(change.objectID.key());
                // m_identity is looked up by key alone, so the entity has to be compared
                // separately.
                if (object && &object->entity() != entity)
                    continue;
                if (change.changeType == ChangeType::Delete) {
                    goes(object);
                    continue;
                }
                // An object not in memory is read fresh when it is asked for; new ones come as
                // faults (their partners in memory are named by the same save).
                if (!object) {
                    // The keys are gathered with their quotation marks, ready to be joined into a
                    // JSON array. An update to an object not in memory needs nothing.
                    if (change.changeType == ChangeType::Insert)
                        inserted[entity].append(u'"' + change.objectID.key().toString(QUuid::WithoutBraces) +
                                                u'"');
                    continue;
                }
                // The change names properties but carries no values, so they come from the store.
                // The row may therefore be newer than this save.
                QVariantList row;
                bool found = false;
                if (auto failure = readRow(*entity, change.objectID.key(), row, found))
                    return failure;
                // A later save may have deleted the row already. The object goes now, and when
                // that later save is merged the lookup finds nothing more to remove.
                if (!found) {
                    goes(object);
                    continue;
                }
                pending.append({object, row, &change.updatedProperties});
            }
            // New objects are made before the pending rows are applied. Applying a row can itself
            // bring a new partner into memory as a fault; if that came first, the identity check
            // below would skip it and its insertion would go unnoticed.
            for (auto it = inserted.cbegin(); it != inserted.cend(); ++it) {
                const EntityDescription& entity = *it.key();
                // The keys travel as one bound text, such as ["k1","k2"] for two rows, so the
                // statement has a single parameter however many rows are new.
                if (auto failure = m_connection->query(
                        QStringLiteral(
                            "SELECT Z_PK, rowid FROM %1 WHERE Z_PK IN (SELECT value FROM json_each(?))")
                            .arg(StoreSchema::table(entity)),
                        {u'[' + it->join(u',') + u']'}, [&](const QVariantList& row) {
                            const QUuid key = QUuid::fromString(row[0].toString());
                            // An object made in the meantime is left alone, so that it is neither
                            // made nor announced a second time.
                            if (m_identity.contains(key))
                                return;
                            if (ManagedObject* object = objectFor(entity, key, row[1].toLongLong()))
                                m_noticeInserted.append(object);
                        }))
                    return failure;
            }
            // Many-to-many partners are read inside the same snapshot.
            for (const Pending& item : std::as_const(pending)) {
                QSet<QString> keys;
                if (auto failure = applyStored(item.object, item.row, keys, *item.reported))
                    return failure;
                if (!keys.isEmpty()) {
                    // Asked before the next step, because indexing the hash creates the entry. An
                    // object updated by several merges keeps its first place in the order while
                    // its keys add up: "name" and then "size" give both.
                    if (!m_noticeUpdated.contains(item.object))
                        m_noticeUpdateOrder.append(item.object);
                    m_noticeUpdated[item.object].unite(keys);
                }
            }
            return {};
        },
        false);
    if (read)
        return read;
    // Done after the reading has succeeded, so a failed read leaves these objects registered.
    // Their loaded relationships are emptied first, so that partners do not go on pointing at an
    // object that is gone.
    for (ManagedObject* object : std::as_const(gone)) {
        const auto& relationships = object->entity().relationships();
        for (int r = 0; r < relationships.size(); ++r) {
            if (!object->m_relations[r].loaded)
                continue; // partners in memory that list it are named by the same save
            // The loop walks a copy of the list, since eraseFromMany takes partners out of the
            // list itself.
            if (relationships[r].toMany)
                for (ManagedObject* partner : QList<ManagedObject*>(object->m_relations[r].many))
                    object->eraseFromMany(r, partner, false);
            else
                object->assignToOne(r, nullptr, false);
        }
        object->m_deleted = true;
        unregister(object);
        m_noticeDeleted.append(object);
    }
    // An object may have arrived by an earlier merge whose notice is still waiting. It is taken
    // off the inserted list, so it is not announced as new after it has gone.
    if (!goneSet.isEmpty())
        m_noticeInserted.removeIf([&](ManagedObject* object) { return goneSet.contains(object); });
    return {};
}

// Reads in two passes inside one transaction, so both see the same state of the store: first the
// transactions that pass the limits and the predicate, then the changes of those kept.
StoreResult<QList<HistoryTransaction>> ContextState::history(const HistoryRequest& request)
{
    if (!request.predicate.isValid())
        return StoreError{request.predicate.error()};
    if (auto failure = connect())
        return *failure;
    QList<HistoryTransaction> transactions;
    // Without a date the smallest possible number stands in, so the time sets no limit. Both
    // limits are exclusive and both must hold: after time 1000 and number 5, a row with time 1000
    // and number 6 is left out.
    const qint64 after =
        request.after.isValid() ? request.after.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const StoreStatus status = m_connection->transaction(
        [&]() -> StoreStatus {
            if (auto failure = m_connection->query(
                    QStringLiteral(
                        "SELECT Z_PK, timestamp, author, contextName FROM Z_HISTORYTRANSACTION WHERE "
                        "timestamp > ? AND Z_PK > ? ORDER BY timestamp, Z_PK"),
                    {after, request.afterNumber}, [&](const QVariantList& row) {
                        HistoryTransaction transaction;
                        transaction.number = row[0].toLongLong();
                        transaction.timestamp = QDateTime::fromMSecsSinceEpoch(row[1].toLongLong(), Qt::UTC);
                        transaction.author = row[2].toString();
                        transaction.contextName = row[3].toString();
                        // The predicate is evaluated here and not in SQL, before the changes are
                        // read; it can therefore ask only for the keys that TransactionSubject
                        // knows.
                        if (request.predicate.evaluate(TransactionSubject(transaction)))
                            transactions.append(transaction);
                    }))
                return failure;
            for (HistoryTransaction& transaction : transactions) {
                if (auto failure = m_connection->query(
                        QStringLiteral(
                            "SELECT entity, objectKey, changeType, updatedProperties FROM Z_HISTORYCHANGE "
                            "WHERE transactionID = ? ORDER BY Z_PK"),
                        {transaction.number}, [&](const QVariantList& row) {
                            ObjectChange change;
                            change.objectID = ObjectID(storeIdentifier(), row[0].toString(),
                                                       QUuid::fromString(row[1].toString()));
                            // Keeps a stored number within the range 0 to 2 before the cast: 7
                            // becomes 2 and -1 becomes 0.
                            change.changeType = ChangeType(std::clamp<qint64>(row[2].toLongLong(), 0, 2));
                            // writeHistory stores an empty list as NULL. Splitting an empty text
                            // would give one empty name instead of none.
                            if (row[3].isValid())
                                change.updatedProperties = row[3].toString().split(u',');
                            transaction.changes.append(change);
                        }))
                    return failure;
            }
            return {};
        },
        false);
    if (status)
        return *status;
    return transactions;
}

} // namespace Platform
