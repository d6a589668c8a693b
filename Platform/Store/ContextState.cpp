#include "ContextState.h"

#include "SqliteConnection.h"
#include "StoreCoordinator.h"
#include "StoreSchema.h"
#include "ValueComparison.h"

#include <algorithm>

namespace Platform {

ContextState::ContextState(ManagedObjectContext* owner, std::shared_ptr<StoreCoordinator> coordinator)
    : m_owner(owner), m_coordinator(std::move(coordinator))
{
}

ContextState::~ContextState() = default;

const QString& ContextState::storeIdentifier() const { return m_coordinator->storeIdentifier; }

StoreStatus ContextState::connect()
{
    if (m_connection)
        return {};
    auto connection = m_coordinator->connect();
    if (!connection)
        return StoreError{connection.error()};
    m_connection = *connection;
    return {};
}

StoreStatus ContextState::ensureLoaded()
{
    if (m_loaded)
        return {};
    if (auto failure = connect())
        return failure;
    if (auto failure = load())
        return failure;
    m_loaded = true;
    return {};
}

ManagedObject* ContextState::create(const EntityDescription& entity, const QUuid& key)
{
    ManagedObject* object = entity.factory() ? entity.factory()(entity, m_owner) : new ManagedObject(entity, m_owner);
    object->m_key = key;
    m_owned.emplace_back(object);
    return object;
}

void ContextState::registerObject(ManagedObject* object)
{
    EntityObjects& objects = m_objects[&object->entity()];
    object->m_slot = objects.members.size();
    objects.members.append(object);
    m_identity.insert(object->m_key, object);
}

void ContextState::unregister(ManagedObject* object)
{
    EntityObjects& objects = m_objects[&object->entity()];
    if (object->m_slot >= 0 && object->m_slot < objects.members.size() && objects.members[object->m_slot] == object) {
        objects.members[object->m_slot] = nullptr;
        ++objects.holes;
    }
    object->m_slot = -1;
    if (objects.holes > 64 && objects.holes * 2 > objects.members.size()) {
        objects.members.removeAll(nullptr);
        objects.holes = 0;
        for (qsizetype i = 0; i < objects.members.size(); ++i)
            objects.members[i]->m_slot = i;
    }
    m_identity.remove(object->m_key);
    const auto& attributes = object->entity().attributes();
    for (int a = 0; a < attributes.size(); ++a)
        if (attributes[a].indexed)
            index(object, a, object->m_values[a], false);
    m_inserted.remove(object);
    m_insertOrder.removeAll(object);
    m_deleted.remove(object);
    m_changed.remove(object);
    object->m_originals.reset();
    object->m_context = nullptr;
}

void ContextState::index(ManagedObject* object, int attribute, const QVariant& value, bool add)
{
    if (value.metaType().id() != QMetaType::QString)
        return;
    ValueIndex& values = m_indexes[&object->entity()][attribute];
    if (add)
        values.insert(value.toString(), object);
    else
        values.remove(value.toString(), object);
}

ManagedObject* ContextState::insert(const EntityDescription& entity)
{
    ManagedObject* object = create(entity, QUuid::createUuid());
    registerObject(object);
    object->m_inserted = true;
    m_inserted.insert(object);
    m_insertOrder.append(object);
    m_noticeInserted.append(object);
    return object;
}

void ContextState::markDeleted(ManagedObject* object)
{
    m_deleted.insert(object);
    m_noticeDeleted.append(object);
}

void ContextState::remove(ManagedObject* object)
{
    m_noticeInserted.removeAll(object);
    unregister(object);
}

void ContextState::changed(ManagedObject* object, int property, const QVariant& old)
{
    const int attributes = int(object->entity().attributes().size());
    if (property < attributes && object->entity().attributes()[property].indexed) {
        index(object, property, old, false);
        index(object, property, object->m_values[property], true);
    }
    if (object->m_inserted)
        return;
    auto found = m_noticeUpdated.find(object);
    if (found == m_noticeUpdated.end()) {
        found = m_noticeUpdated.insert(object, {});
        m_noticeUpdateOrder.append(object);
    }
    found->insert(object->entity().propertyNames().at(property));
}

ObjectsDidChange ContextState::takeNotification()
{
    ObjectsDidChange notice;
    for (ManagedObject* object : std::as_const(m_noticeInserted))
        if (object->m_context)
            notice.inserted.append(object);
    for (ManagedObject* object : std::as_const(m_noticeUpdateOrder))
        notice.updated.append({object, m_noticeUpdated.value(object)});
    notice.deleted = m_noticeDeleted;
    m_noticeInserted.clear();
    m_noticeDeleted.clear();
    m_noticeUpdated.clear();
    m_noticeUpdateOrder.clear();
    return notice;
}

QList<ManagedObject*> ContextState::updated() const
{
    QList<ManagedObject*> out;
    for (ManagedObject* object : m_changed)
        if (object->isUpdated())
            out.append(object);
    return out;
}

// Loading

StoreStatus ContextState::load()
{
    // Objects with to-one relationships, and their partners' keys in the order of the columns.
    QList<ManagedObject*> linked;
    QList<QUuid> keys;
    const StoreStatus status = m_connection->transaction(
        [&]() -> StoreStatus {
            // In the same read as the objects: every transaction up to it is in what was loaded.
            const auto newest = m_connection->scalar(QStringLiteral("SELECT MAX(Z_PK) FROM Z_HISTORYTRANSACTION"));
            if (!newest)
                return StoreError{newest.error()};
            m_historyNumberAtLoad = newest->toLongLong();
            for (const EntityDescription& entity : m_coordinator->model->entities())
                if (auto failure = loadEntity(entity, linked, keys))
                    return failure;
            return loadJoinTables();
        },
        false);
    if (status)
        return status;
    qsizetype next = 0;
    for (ManagedObject* object : std::as_const(linked)) {
        const auto& relationships = object->entity().relationships();
        for (int r = 0; r < relationships.size(); ++r) {
            if (relationships[r].toMany)
                continue;
            ManagedObject* target = m_identity.value(keys[next++]);
            if (!target || &target->entity() != object->entity().destination(r))
                continue;
            // Rows are read once each: no partner can be linked twice.
            object->m_relations[r].one = target;
            const int inverse = object->entity().inverseIndex(r);
            if (target->entity().relationships()[inverse].toMany)
                target->m_relations[inverse].many.append(object);
            else
                target->m_relations[inverse].one = object;
        }
    }
    for (const auto& owned : m_owned)
        owned->awakeFromFetch();
    return {};
}

StoreStatus ContextState::loadEntity(const EntityDescription& entity, QList<ManagedObject*>& linked, QList<QUuid>& keys)
{
    QStringList columns{QStringLiteral("Z_PK")};
    for (const auto& attribute : entity.attributes())
        columns.append(StoreSchema::quoted(attribute.name));
    int toOne = 0;
    for (const auto& relationship : entity.relationships())
        if (!relationship.toMany) {
            columns.append(StoreSchema::quoted(relationship.name));
            ++toOne;
        }
    auto rows = m_connection->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(StoreSchema::table(entity)));
    if (!rows)
        return StoreError{rows.error()};
    const qsizetype expected = rows->toLongLong();
    m_identity.reserve(m_identity.size() + expected);
    m_owned.reserve(m_owned.size() + size_t(expected));
    m_objects[&entity].members.reserve(expected);
    if (toOne > 0) {
        linked.reserve(linked.size() + expected);
        keys.reserve(keys.size() + expected * toOne);
    }
    const auto& attributes = entity.attributes();
    const int attributeCount = int(attributes.size());
    // The entity's indexes, looked up once for all rows.
    QList<ValueIndex*> indexes(attributeCount, nullptr);
    for (int a = 0; a < attributeCount; ++a)
        if (attributes[a].indexed)
            m_indexes[&entity][a].reserve(expected);
    for (int a = 0; a < attributeCount; ++a)
        if (attributes[a].indexed)
            indexes[a] = &m_indexes[&entity][a];
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns.join(u", "), StoreSchema::table(entity));
    return m_connection->query(sql, {}, [&](QVariantList& row) {
        const QUuid key = QUuid::fromString(row[0].toString());
        if (key.isNull() || m_identity.contains(key))
            return;
        ManagedObject* object = create(entity, key);
        for (int a = 0; a < attributeCount; ++a) {
            QVariant& value = object->m_values[a];
            value = StoreSchema::fromStored(std::move(row[1 + a]), attributes[a].type);
            if (indexes[a] && value.metaType().id() == QMetaType::QString)
                indexes[a]->insert(*static_cast<const QString*>(value.constData()), object);
        }
        registerObject(object);
        if (toOne > 0) {
            linked.append(object);
            for (int k = 0; k < toOne; ++k)
                keys.append(QUuid::fromString(row[1 + attributeCount + k].toString()));
        }
    });
}

StoreStatus ContextState::loadJoinTables()
{
    for (const EntityDescription& entity : m_coordinator->model->entities()) {
        for (int r = 0; r < entity.relationships().size(); ++r) {
            if (!StoreSchema::ownsJoinTable(entity, r))
                continue;
            const QString sql = QStringLiteral("SELECT source, target FROM %1 ORDER BY rowid").arg(StoreSchema::joinTable(entity, r));
            if (auto failure = m_connection->query(sql, {}, [&](const QVariantList& row) {
                    ManagedObject* source = m_identity.value(QUuid::fromString(row[0].toString()));
                    ManagedObject* target = m_identity.value(QUuid::fromString(row[1].toString()));
                    if (source && target && &source->entity() == &entity
                        && &target->entity() == entity.destination(r))
                        source->insertIntoMany(r, target, false);
                }))
                return failure;
        }
    }
    return {};
}

// Fetching

StoreStatus ContextState::validate(const FetchRequest& request, const EntityDescription& entity) const
{
    if (!request.predicate.isValid())
        return StoreError{request.predicate.error()};
    auto check = [&](const QStringList& path) -> StoreStatus {
        const EntityDescription* current = &entity;
        for (qsizetype i = 0; i < path.size(); ++i) {
            if (!current || current->propertyIndex(path[i]) < 0)
                return StoreError{QStringLiteral("keypath %1 not found in entity %2").arg(path.join(u'.'), entity.name())};
            const int relationship = current->relationshipIndex(path[i]);
            current = relationship >= 0 ? current->destination(relationship) : nullptr;
            if (!current && i + 1 < path.size())
                return StoreError{QStringLiteral("keypath %1 not found in entity %2").arg(path.join(u'.'), entity.name())};
        }
        return {};
    };
    for (const QStringList& path : request.predicate.keyPaths())
        if (auto failure = check(path))
            return failure;
    for (const SortDescriptor& descriptor : request.sortDescriptors)
        if (auto failure = check(descriptor.key.split(u'.')))
            return failure;
    return {};
}

QList<ManagedObject*> ContextState::candidates(const FetchRequest& request, const EntityDescription& entity)
{
    const auto indexes = m_indexes.constFind(&entity);
    if (indexes != m_indexes.cend()) {
        for (const auto& [key, value] : request.predicate.requiredEqualities()) {
            const int attribute = entity.attributeIndex(key);
            if (attribute < 0 || !entity.attributes()[attribute].indexed || value.metaType().id() != QMetaType::QString)
                continue;
            const ValueIndex values = indexes->value(attribute);
            QList<ManagedObject*> found = values.values(value.toString());
            // The index hands out the latest first; keep the order of the store.
            std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->m_slot < b->m_slot; });
            return found;
        }
    }
    return m_objects.value(&entity).members;
}

namespace {

QVariant sortValue(const ManagedObject* object, const QStringList& path)
{
    const ManagedObject* current = object;
    for (qsizetype i = 0; i + 1 < path.size() && current; ++i)
        current = current->toOne(path[i]);
    return current ? current->primitiveValue(path.last()) : QVariant();
}

int compareForSort(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    return ValueComparison::order(a, b).value_or(0);
}

} // namespace

StoreResult<QList<ManagedObject*>> ContextState::fetch(const FetchRequest& request, bool countOnly, qsizetype* count)
{
    const EntityDescription* entity = m_coordinator->model->entity(request.entityName);
    if (!entity)
        return StoreError{QStringLiteral("There is no entity named \"%1\"").arg(request.entityName)};
    if (auto failure = validate(request, *entity))
        return *failure;
    if (auto failure = ensureLoaded())
        return *failure;
    const bool limitWhileScanning = request.sortDescriptors.isEmpty() && request.fetchLimit > 0;
    QList<ManagedObject*> matches;
    qsizetype matched = 0;
    for (ManagedObject* object : candidates(request, *entity)) {
        if (!object || object->m_deleted || !request.predicate.evaluate(*object))
            continue;
        ++matched;
        if (!countOnly)
            matches.append(object);
        if (limitWhileScanning && matched >= request.fetchLimit)
            break;
    }
    if (count)
        *count = request.fetchLimit > 0 ? std::min(matched, request.fetchLimit) : matched;
    if (countOnly)
        return matches;
    if (!request.sortDescriptors.isEmpty()) {
        QList<QStringList> paths;
        for (const SortDescriptor& descriptor : request.sortDescriptors)
            paths.append(descriptor.key.split(u'.'));
        std::stable_sort(matches.begin(), matches.end(), [&](const ManagedObject* a, const ManagedObject* b) {
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const int order = compareForSort(sortValue(a, paths[i]), sortValue(b, paths[i]));
                if (order != 0)
                    return request.sortDescriptors[i].ascending ? order < 0 : order > 0;
            }
            return false;
        });
    }
    if (request.fetchLimit > 0 && matches.size() > request.fetchLimit)
        matches.resize(request.fetchLimit);
    return matches;
}

} // namespace Platform
