/*
 * Feeds records one by one into a merge state and writes what they change to the store in a single
 * save. Both apply overloads copy their state, hand it to run through lambdas, and put the copy
 * back when the save fails. applyChange finds or inserts the object of a change, while setValues
 * only parks to-one values in m_pendingLinks. linkPartners connects those once the whole batch is
 * in. m_found and m_stored serve one run; m_pendingLinks lives on between runs.
 */
#include "MirrorImporter.h"

#include "EntityDescription.h"
#include "ManagedObject.h"
#include "ManagedObjectContext.h"
#include "ManagedObjectModel.h"
#include "PersistentContainer.h"

namespace Platform {

MirrorImporter::MirrorImporter(PersistentContainer& container, QString author, QString uuidKey)
    : m_container(container), m_author(std::move(author)), m_uuidKey(std::move(uuidKey))
{
}

MirrorImportResult MirrorImporter::apply(MirrorMerge& merge, const QList<MirrorRecord>& records)
{
    // Without this copy a failed save would leave the records merged but not stored, and reading
    // them again would yield no change, because their clocks would already be known.
    const MirrorMerge before = merge;
    MirrorImportResult result = run([&merge](const MirrorRecord& record) { return merge.apply(record); },
                                    [&merge](const MirrorChange& change) {
                                        // The object is there: the change comes from a record just
                                        // applied to this same entity and uuid, which made its
                                        // entry.
                                        return merge.object(change.entity, change.uuid)->values();
                                    },
                                    records);
    if (!result.saved)
        merge = before;
    return result;
}

MirrorImportResult MirrorImporter::apply(MirrorClocks& clocks, const QList<MirrorRecord>& records)
{
    const MirrorClocks before = clocks;
    QList<std::pair<QString, QString>> outlived;
    // The check comes before apply because it needs the deletion clock known until then. With a
    // deletion at 5 known, one arriving at 7 is news; when it is read again, 7 < 7 is false and
    // the object is not listed a second time.
    const auto merge = [&clocks, &outlived](const MirrorRecord& record) {
        // A deletion read again (a snapshot holds every one) is no news.
        const bool news = record.deleted && clocks.isPresent(record.entity, record.uuid) &&
                          clocks.deletionOf(record.entity, record.uuid) < record.clock;
        StoreResult<std::optional<MirrorChange>> change = clocks.apply(record);
        // Still present after a newer deletion, so some value was written later than that
        // deletion.
        if (news && clocks.isPresent(record.entity, record.uuid))
            outlived.append({record.entity, record.uuid});
        return change;
    };
    MirrorImportResult result = run(merge, [](const MirrorChange& change) { return change.values; }, records);
    if (!result.saved)
        clocks = before;
    else
        result.outlivedDeletions = std::move(outlived);
    return result;
}

MirrorImportResult MirrorImporter::run(const Merger& merge, const WholeValues& whole,
                                       const QList<MirrorRecord>& records)
{
    MirrorImportResult result;
    std::unique_ptr<ManagedObjectContext> context = m_container.newBackgroundContext();
    if (!context) {
        result.problems.append({QString(), 0, QStringLiteral("the store is not open")});
        result.saved = false;
        return result;
    }
    m_found.clear();
    m_stored.clear();
    // With 255 records each object is fetched on its own; from 256 on, lookUp reads an entity's
    // uuids once and searches them in memory.
    m_lookUpWhole = records.size() >= wholeLookupRecords;
    context->performAndWait([&] {
        context->setName(QStringLiteral("mirror"));
        context->setTransactionAuthor(m_author);
        for (const MirrorRecord& record : records) {
            if (!m_container.model().entity(record.entity)) {
                result.problems.append({record.uuid, 0, QStringLiteral("unknown entity, skipped")});
                continue;
            }
            const StoreResult<std::optional<MirrorChange>> change = merge(record);
            if (!change)
                result.problems.append({record.uuid, 0, change.error()});
            else if (change->has_value())
                applyChange(*context, **change, whole, result);
        }
        // Runs after the last record, so a partner that comes later in the batch than the object
        // naming it is found, and before the save, so links and objects are written together.
        linkPartners(*context);
        if (StoreStatus failed = context->save()) {
            result.problems.append({QString(), 0, failed->message});
            result.saved = false;
            result.changed = 0;
            context->rollback();
        }
    });
    m_found.clear(); // the objects go with the context
    m_stored.clear();
    return result;
}

void MirrorImporter::applyChange(ManagedObjectContext& context, const MirrorChange& change,
                                 const WholeValues& whole, MirrorImportResult& result)
{
    // Apart from deletions the store decides, not the kind: a missing object is inserted even for
    // an Update, and one already stored is overwritten even for an Insert.
    ManagedObject* object = find(context, change.entity, change.uuid);
    if (change.kind == MirrorChange::Kind::Delete) {
        if (object) {
            context.deleteObject(object);
            // The null entry keeps find from handing out the deleted object; a later record that
            // revives it in this batch inserts a new one.
            m_found.insert(key(change.entity, change.uuid), nullptr);
            ++result.changed;
        }
        return;
    }
    QVariantMap values = change.values;
    if (!object) {
        object = context.insertNewObject(change.entity);
        if (!object)
            return;
        // Set here because setValues skips the uuid attribute.
        object->setPrimitiveValue(m_uuidKey, change.uuid);
        m_found.insert(key(change.entity, change.uuid), object);
        // An update of an object this store never had brings the whole object.
        values = whole(change);
    }
    setValues(*object, change.uuid, values);
    ++result.changed;
}

ManagedObject* MirrorImporter::find(ManagedObjectContext& context, const QString& entity,
                                    const QString& uuid)
{
    const QString objectKey = key(entity, uuid);
    // A hit may be null, meaning known to be missing, so the iterator is tested and not the
    // pointer.
    if (const auto it = m_found.constFind(objectKey); it != m_found.constEnd())
        return *it;
    ManagedObject* object = lookUp(context, entity, uuid);
    m_found.insert(objectKey, object);
    return object;
}

ManagedObject* MirrorImporter::lookUp(ManagedObjectContext& context, const QString& entity, const QString& uuid)
{
    if (!m_lookUpWhole) {
        const auto found = context.fetch(
            FetchRequest(entity, Predicate::format(u"%K == %@", {m_uuidKey, uuid}), {}, 1));
        return found && !found->isEmpty() ? found->first() : nullptr;
    }
    auto stored = m_stored.find(entity);
    // Filled when the entity first comes up and not updated afterwards. Objects inserted or
    // deleted during the batch are answered from m_found, which find asks first.
    if (stored == m_stored.end()) {
        stored = m_stored.insert(entity, {});
        const auto rows = context.fetchValues(FetchRequest(entity), {m_uuidKey});
        for (const FetchedValues& row : rows.valueOr({}))
            stored->insert(row.values.value(0).toString(), row.objectID);
    }
    const auto id = stored->constFind(uuid);
    return id == stored->constEnd() ? nullptr : context.existingObject(*id);
}

void MirrorImporter::setValues(ManagedObject& object, const QString& uuid, const QVariantMap& values)
{
    const EntityDescription& entity = object.entity();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key() == m_uuidKey)
            continue;
        if (entity.attributeIndex(it.key()) >= 0) {
            object.setPrimitiveValue(it.key(), it.value());
            continue;
        }
        const int relationship = entity.relationshipIndex(it.key());
        // A newer value for the same relationship replaces the one still waiting. A null value
        // becomes an empty string, which linkPartners takes as clearing the link. To-many
        // relationships and unknown names are dropped.
        if (relationship >= 0 && !entity.relationships().at(relationship).toMany)
            m_pendingLinks.insert({entity.name(), uuid, it.key()}, it.value().toString());
    }
}

void MirrorImporter::linkPartners(ManagedObjectContext& context)
{
    for (auto it = m_pendingLinks.begin(); it != m_pendingLinks.end();) {
        ManagedObject* object = find(context, it.key().entity, it.key().uuid);
        if (!object) { // deleted meanwhile
            it = m_pendingLinks.erase(it);
            continue;
        }
        const EntityDescription& entity = object->entity();
        const int relationship = entity.relationshipIndex(it.key().key);
        // Null has two meanings here: with an empty value the link is to be cleared, otherwise the
        // partner is not in the store yet. The condition below tells them apart, and only the
        // second case stays queued for a later batch.
        ManagedObject* partner = it.value().isEmpty()
                                     ? nullptr
                                     : find(context, entity.destination(relationship)->name(), it.value());
        if (it.value().isEmpty() || partner) {
            if (object->toOne(it.key().key) != partner)
                object->setToOne(it.key().key, partner);
            it = m_pendingLinks.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Platform
