/*
 * Reads objects out of the store and turns them into mirror records, either from history
 * transactions or from the store's present state. The map from object id to uuid is the state that
 * ties the calls together: index() fills it, records() adds to it and takes deleted objects out,
 * and snapshot() uses it to translate relationship keys. So index() or snapshot() should run
 * before records() meets deletions of objects it has not seen itself. values() gathers the
 * properties of one object for records() and whole(), while snapshot() fetches rows in bulk and
 * splits them by clock.
 */
#include "MirrorExporter.h"

#include "EntityDescription.h"
#include "ManagedObject.h"
#include "ManagedObjectContext.h"
#include "ManagedObjectModel.h"

namespace Platform {

MirrorExporter::MirrorExporter(QString uuidKey) : m_uuidKey(std::move(uuidKey)) {}

StoreStatus MirrorExporter::index(ManagedObjectContext& context, const ManagedObjectModel& model)
{
    for (const EntityDescription& entity : model.entities()) {
        // Entities without the uuid attribute are passed over here and in the other bulk reads, as
        // their objects cannot be named to another device.
        if (entity.attributeIndex(m_uuidKey) < 0)
            continue;
        const auto found = context.fetchValues(FetchRequest(entity.name()), {m_uuidKey});
        if (!found)
            return StoreError{found.error()};
        // The uuid is the only property fetched, hence position 0. Entries already in the map
        // stay; index() adds and overwrites but does not clear.
        for (const FetchedValues& row : *found)
            if (const QString uuid = row.values.value(0).toString(); !uuid.isEmpty())
                m_uuids.insert(row.objectID, uuid);
    }
    return std::nullopt;
}

QList<MirrorRecord> MirrorExporter::records(ManagedObjectContext& context,
                                            const QList<HistoryTransaction>& transactions,
                                            MirrorClock& clock)
{
    QList<MirrorRecord> records;
    for (const HistoryTransaction& transaction : transactions) {
        for (const ObjectChange& change : transaction.changes) {
            const QString entity = change.objectID.entityName();
            if (change.changeType == ChangeType::Delete) {
                // The object itself can no longer be asked, so the uuid comes from the map and
                // leaves it at the same time. An object that was never noted there, such as one
                // created and deleted within the same batch, gives no tombstone.
                const QString uuid = m_uuids.take(change.objectID);
                if (!uuid.isEmpty())
                    records.append({entity, uuid, {}, true, clock.now()});
                continue;
            }
            // Values come from the object as the context has it now, not as the transaction left
            // it. If two transactions set a title to A and then B, both records carry B.
            ManagedObject* object = context.existingObject(change.objectID);
            const QString uuid = object ? object->primitiveValue(m_uuidKey).toString() : QString();
            if (uuid.isEmpty())
                continue; // gone again by now (its deletion follows), or not meant to travel
            m_uuids.insert(change.objectID, uuid);
            const QStringList keys = change.changeType == ChangeType::Insert
                                         ? object->entity().propertyNames()
                                         : change.updatedProperties;
            QVariantMap changed = values(*object, keys);
            // An Insert without values still makes a record.
            if (changed.isEmpty() && change.changeType == ChangeType::Update)
                continue; // only a to-many side changed: the partner's record carries it
            records.append({entity, uuid, std::move(changed), false, clock.now()});
        }
    }
    return records;
}

QVariantMap MirrorExporter::values(const ManagedObject& object, const QStringList& keys) const
{
    const EntityDescription& entity = object.entity();
    QVariantMap values;
    for (const QString& key : keys) {
        // The record names the uuid in a field of its own, so it is not repeated among the values.
        if (key == m_uuidKey)
            continue;
        if (entity.attributeIndex(key) >= 0) {
            values.insert(key, object.primitiveValue(key));
            continue;
        }
        const int relationship = entity.relationshipIndex(key);
        if (relationship < 0 || entity.relationships().at(relationship).toMany)
            continue;
        const ManagedObject* partner = object.toOne(key);
        // A missing partner is written as an empty string instead of being left out, so that
        // clearing a relationship travels as a change.
        values.insert(key, partner ? partner->primitiveValue(m_uuidKey).toString() : QString());
    }
    return values;
}

StoreResult<QList<MirrorRecord>> MirrorExporter::snapshot(ManagedObjectContext& context,
                                                          const ManagedObjectModel& model,
                                                          const MirrorClocks& clocks, MirrorClock& clock)
{
    QList<MirrorRecord> all;
    // The sink only collects here, so the whole library is in memory at the end; the variant with
    // a sink avoids that.
    const StoreStatus failed = snapshot(context, model, clocks, clock, [&all](const QList<MirrorRecord>& part) {
        all.append(part);
        return StoreStatus();
    });
    if (failed)
        return *failed;
    return all;
}

StoreStatus MirrorExporter::snapshot(ManagedObjectContext& context, const ManagedObjectModel& model,
                                     const MirrorClocks& clocks, MirrorClock& clock, const RecordSink& sink,
                                     qsizetype partSize)
{
    // This has to come first: a to-one value is fetched as the partner's key, and the partner may
    // belong to an entity that the loop below reaches later.
    if (StoreStatus failed = index(context, model))
        return failed;
    QHash<QUuid, QString> uuidOfKey;
    for (auto it = m_uuids.begin(); it != m_uuids.end(); ++it)
        uuidOfKey.insert(it.key().key(), it.value());
    QList<MirrorRecord> part;
    auto flush = [&]() -> StoreStatus {
        if (part.isEmpty())
            return std::nullopt;
        const StoreStatus failed = sink(part);
        part.clear();
        return failed;
    };
    for (const EntityDescription& entity : model.entities()) {
        if (entity.attributeIndex(m_uuidKey) < 0)
            continue;
        // The uuid goes first so that it sits at position 0 of each row, followed by the other
        // attributes and the to-one relationships. With attributes uuid, title and year and a
        // relationship album, names is uuid, title, year, album and toOne holds 3.
        QStringList names{m_uuidKey};
        for (const AttributeDescription& attribute : entity.attributes())
            if (attribute.name != m_uuidKey)
                names.append(attribute.name);
        QList<int> toOne;
        for (const RelationshipDescription& relationship : entity.relationships())
            if (!relationship.toMany) {
                toOne.append(int(names.size()));
                names.append(relationship.name);
            }
        StoreResult<QList<FetchedValues>> found = context.fetchValues(FetchRequest(entity.name()), names);
        if (!found)
            return StoreError{found.error()};
        QList<FetchedValues>& rows = found.value();
        for (FetchedValues& row : rows) {
            const QString uuid = row.values.value(0).toString();
            // A record has a single clock, so the attributes are grouped by theirs. With title and
            // year written at 1 and album at 2, the object yields two records, the older first
            // because QMap is sorted by key.
            QMap<MirrorClockTime, QVariantMap> byClock;
            MirrorClockTime fresh;
            // Without a uuid the loop does not run, byClock stays empty and the row gives no
            // record.
            for (qsizetype i = 1; i < names.size() && !uuid.isEmpty(); ++i) {
                MirrorClockTime written = clocks.clockOf(entity.name(), uuid, names.at(i));
                if (written.isNull()) {
                    // One reading serves all unknown attributes of the object, which keeps them
                    // together in one record.
                    if (fresh.isNull())
                        fresh = clock.now();
                    written = fresh;
                }
                QVariant value = row.values.value(i);
                if (toOne.contains(int(i)))
                    value = value.isValid() ? uuidOfKey.value(value.toUuid()) : QString();
                byClock[written].insert(names.at(i), value);
            }
            // Frees the fetched values row by row; this is why `rows` is not const.
            row.values = {};
            for (auto group = byClock.begin(); group != byClock.end(); ++group)
                part.append({entity.name(), uuid, group.value(), false, group.key()});
            // Checked after a whole object, so its records stay in one part, which may then run a
            // little over partSize.
            if (part.size() >= partSize)
                if (StoreStatus failed = flush())
                    return failed;
        }
    }
    // The tombstones all join the last part, whatever its size.
    part.append(clocks.tombstones());
    return flush();
}

StoreResult<QList<MirrorRecord>> MirrorExporter::missing(ManagedObjectContext& context,
                                                         const ManagedObjectModel& model,
                                                         const MirrorClocks& clocks, MirrorClock& clock)
{
    const QHash<QString, QStringList> present = clocks.presentObjects();
    QList<MirrorRecord> records;
    for (auto it = present.begin(); it != present.end(); ++it) {
        const EntityDescription* entity = model.entity(it.key());
        if (!entity || entity->attributeIndex(m_uuidKey) < 0)
            continue;
        const auto found = context.fetchValues(FetchRequest(entity->name()), {m_uuidKey});
        if (!found)
            return StoreError{found.error()};
        QSet<QString> inStore;
        for (const FetchedValues& row : *found)
            inStore.insert(row.values.value(0).toString());
        // The time of the deletion is not known here, so the tombstone gets a new reading of the
        // clock.
        for (const QString& uuid : it.value())
            if (!inStore.contains(uuid))
                records.append({entity->name(), uuid, {}, true, clock.now()});
    }
    return records;
}

StoreResult<QList<MirrorRecord>> MirrorExporter::whole(ManagedObjectContext& context,
                                                      const QList<std::pair<QString, QString>>& objects,
                                                      MirrorClock& clock)
{
    QList<MirrorRecord> records;
    for (const auto& [entity, uuid] : objects) {
        // With the key "uuid" the predicate reads `uuid == %@`; the value is passed as an argument
        // and not pasted into the text.
        const auto found = context.fetch(
            FetchRequest(entity, Predicate::format(QString(m_uuidKey + QStringLiteral(" == %@")), {uuid})));
        if (!found)
            return StoreError{found.error()};
        if (found->isEmpty())
            continue;
        const ManagedObject& object = *found->first();
        records.append({entity, uuid, values(object, object.entity().propertyNames()), false, clock.now()});
    }
    return records;
}

} // namespace Platform
