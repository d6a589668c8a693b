/*
 * Settles each record against the clocks already held and reports the visible effect as an insert,
 * update, delete or nothing. apply compares the object's presence before and after the record, so
 * a record can alter the state without yielding a change. snapshot turns the state back into
 * records that apply accepts. m_objects and m_names share their keys and are filled together.
 */
#include "MirrorMerge.h"

#include <QMap>

#include <algorithm>

namespace Platform {

bool MirrorMerge::Object::isPresent() const
{
    // An object without attributes is absent, and a write with the same clock as the deletion
    // loses to it.
    return std::any_of(attributes.begin(), attributes.end(),
                       [this](const Attribute& attribute) { return attribute.clock > deletedAt; });
}

// Values older than the deletion are included, which is how a revived object comes back whole.
QVariantMap MirrorMerge::Object::values() const
{
    QVariantMap values;
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        values.insert(it.key(), it.value().value);
    return values;
}

QString MirrorMerge::key(const QString& entity, const QString& uuid)
{
    // The separator keeps pairs such as "ab", "c" and "a", "bc" apart.
    return entity + u'\n' + uuid;
}

StoreResult<std::optional<MirrorChange>> MirrorMerge::apply(const MirrorRecord& record)
{
    // Refused before the lookup below, which would create an entry.
    if (record.entity.isEmpty() || record.uuid.isEmpty() || record.clock.deviceId.isEmpty())
        return StoreError{QStringLiteral("record without entity, uuid or clock")};
    const QString objectKey = key(record.entity, record.uuid);
    // Creates the entry if needed, even for the deletion of an unknown object, so that an older
    // edit arriving later still loses to it.
    Object& object = m_objects[objectKey];
    m_names.insert(objectKey, {record.entity, record.uuid});
    const bool wasPresent = object.isPresent();

    QVariantMap changed;
    if (record.deleted) {
        object.deletedAt = std::max(object.deletedAt, record.clock);
    } else {
        for (auto it = record.attributes.begin(); it != record.attributes.end(); ++it) {
            Attribute& attribute = object.attributes[it.key()];
            // With clock 5 held, records at 4 and 5 are passed over, which makes a repeated record
            // harmless.
            if (record.clock <= attribute.clock)
                continue;
            // A null clock marks an attribute never written, so its first value counts as a change
            // even if that value is null. An equal value still moves the clock on.
            const bool differs = attribute.clock.isNull() || attribute.value != it.value();
            attribute = {it.value(), record.clock};
            if (differs)
                changed.insert(it.key(), it.value());
        }
    }

    const bool isPresent = object.isPresent();
    MirrorChange change{MirrorChange::Kind::Update, record.entity, record.uuid, {}};
    // Say name was written at 3, the object deleted at 5 and note written at 8: the insert carries
    // both name and note.
    if (isPresent && !wasPresent)
        change = {MirrorChange::Kind::Insert, record.entity, record.uuid, object.values()};
    else if (!isPresent && wasPresent)
        change.kind = MirrorChange::Kind::Delete;
    else if (isPresent && !changed.isEmpty())
        change.values = changed;
    else
        return std::optional<MirrorChange>();
    return std::optional<MirrorChange>(std::move(change));
}

const MirrorMerge::Object* MirrorMerge::object(const QString& entity, const QString& uuid) const
{
    const auto it = m_objects.constFind(key(entity, uuid));
    return it == m_objects.constEnd() ? nullptr : &*it;
}

QList<MirrorRecord> MirrorMerge::snapshot() const
{
    QList<MirrorRecord> records;
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        const auto& [entity, uuid] = m_names.value(it.key());
        // A record has one clock for all its attributes, so attributes written at 3, 3 and 7
        // become two records.
        QMap<MirrorClockTime, QVariantMap> byClock;
        for (auto attribute = it->attributes.begin(); attribute != it->attributes.end(); ++attribute)
            byClock[attribute->clock].insert(attribute.key(), attribute->value);
        for (auto group = byClock.begin(); group != byClock.end(); ++group)
            records.append({entity, uuid, group.value(), false, group.key()});
        // Kept for present objects too; otherwise older edits could win in the rebuilt state.
        if (!it->deletedAt.isNull())
            records.append({entity, uuid, {}, true, it->deletedAt});
    }
    return records;
}

} // namespace Platform
