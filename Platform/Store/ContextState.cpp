#include "ContextState.h"

#include "PredicateNode.h"
#include "SqliteConnection.h"
#include "StoreCoordinator.h"
#include "StoreSchema.h"
#include "ValueComparison.h"

#include <QLoggingCategory>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace Platform {

ContextState::ContextState(ManagedObjectContext* owner, std::shared_ptr<StoreCoordinator> coordinator)
    : m_owner(owner), m_coordinator(std::move(coordinator))
{
}

ContextState::~ContextState() = default;

const QString& ContextState::storeIdentifier() const
{
    return m_coordinator->storeIdentifier;
}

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
    ManagedObject* object =
        entity.factory() ? entity.factory()(entity, m_owner) : new ManagedObject(entity, m_owner);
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
    if (object->m_slot >= 0 && object->m_slot < objects.members.size() &&
        objects.members[object->m_slot] == object) {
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
    object->m_batch.reset();
    m_inserted.remove(object);
    m_insertOrder.removeAll(object);
    m_deleted.remove(object);
    m_changed.remove(object);
    object->m_originals.reset();
    object->m_context = nullptr;
}

ManagedObject* ContextState::insert(const EntityDescription& entity)
{
    ManagedObject* object = create(entity, QUuid::createUuid());
    object->m_values.resize(entity.attributes().size());
    object->m_filled = true;
    object->m_largeLoaded = ~quint64(0);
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

void ContextState::changed(ManagedObject* object, int property)
{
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

// Loading: one object per row with its relationships; the values stay in the store until asked for.

StoreStatus ContextState::load()
{
    // Objects with to-one relationships, and their partners' keys in the order of the columns.
    QList<ManagedObject*> linked;
    QList<QUuid> keys;
    const StoreStatus status = m_connection->transaction(
        [&]() -> StoreStatus {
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
    return {};
}

StoreStatus ContextState::loadEntity(const EntityDescription& entity, QList<ManagedObject*>& linked,
                                     QList<QUuid>& keys)
{
    QStringList columns{QStringLiteral("Z_PK")};
    int toOne = 0;
    for (const auto& relationship : entity.relationships())
        if (!relationship.toMany) {
            columns.append(StoreSchema::quoted(relationship.name));
            ++toOne;
        }
    auto rows =
        m_connection->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(StoreSchema::table(entity)));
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
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                            .arg(columns.join(u", "), StoreSchema::table(entity));
    return m_connection->query(sql, {}, [&](QVariantList& row) {
        const QUuid key = QUuid::fromString(row[0].toString());
        if (key.isNull() || m_identity.contains(key))
            return;
        ManagedObject* object = create(entity, key);
        registerObject(object);
        if (toOne > 0) {
            linked.append(object);
            for (int k = 0; k < toOne; ++k)
                keys.append(QUuid::fromString(row[1 + k].toString()));
        }
    });
}

// Faults

namespace {

constexpr qsizetype pageSize = 256;

bool isLarge(const EntityDescription& entity, int attribute)
{
    return entity.attributes()[attribute].large;
}

QList<int> smallAttributes(const EntityDescription& entity)
{
    QList<int> out;
    for (int a = 0; a < entity.attributes().size(); ++a)
        if (!isLarge(entity, a))
            out.append(a);
    return out;
}

QString columnList(const EntityDescription& entity, const QList<int>& attributes)
{
    QStringList columns{QStringLiteral("Z_PK")};
    for (int a : attributes)
        columns.append(StoreSchema::quoted(entity.attributes()[a].name));
    return columns.join(u", ");
}

// Keys are our own UUID texts, safe to write into a JSON array that is bound as one value.
QString keyArray(const QList<ManagedObject*>& objects)
{
    QString json = QStringLiteral("[");
    for (const ManagedObject* object : objects) {
        if (json.size() > 1)
            json += u',';
        json += u'"' + object->objectID().key().toString(QUuid::WithoutBraces) + u'"';
    }
    return json + u']';
}

} // namespace

void ContextState::fillFrom(ManagedObject* object, const QVariantList& row, const QList<int>& small,
                            const QList<int>& large)
{
    const auto& attributes = object->entity().attributes();
    qsizetype column = 1;
    if (!object->m_filled) {
        object->m_values.resize(attributes.size());
        for (int a : small)
            object->m_values[a] = StoreSchema::fromStored(row[column++], attributes[a].type);
        object->m_filled = true;
        object->m_batch.reset();
    } else {
        column += small.size();
    }
    for (int a : large) {
        const quint64 bit = quint64(1) << a;
        if (!(object->m_largeLoaded & bit)) {
            object->m_values[a] = StoreSchema::fromStored(row[column], attributes[a].type);
            object->m_largeLoaded |= bit;
        }
        ++column;
    }
}

void ContextState::read(ManagedObject* object, int attribute)
{
    if (!m_connection || object->m_context != m_owner)
        return;
    if (!object->m_filled)
        fillPage(object);
    if (object->m_filled && attribute >= 0 && isLarge(object->entity(), attribute) &&
        !(object->m_largeLoaded & (quint64(1) << attribute)))
        loadLarge(object, attribute);
}

void ContextState::fillPage(ManagedObject* object)
{
    const EntityDescription& entity = object->entity();
    const QList<ManagedObject*>& members =
        object->m_batch ? object->m_batch->members : m_objects[&entity].members;
    const qsizetype at = object->m_batch ? object->m_batchIndex : object->m_slot;
    QList<ManagedObject*> page;
    if (at >= 0 && at < members.size() && members[at] == object) {
        const qsizetype start = at - at % pageSize;
        for (qsizetype i = start; i < std::min(members.size(), start + pageSize); ++i) {
            ManagedObject* member = members[i];
            if (member && !member->m_filled && member->m_context == m_owner && &member->entity() == &entity)
                page.append(member);
        }
    } else {
        page.append(object);
    }
    const QList<int> small = smallAttributes(entity);
    QList<ManagedObject*> filled;
    filled.reserve(page.size());
    const StoreStatus status =
        m_connection->query(QStringLiteral("SELECT %1 FROM %2 WHERE Z_PK IN (SELECT value FROM json_each(?))")
                                .arg(columnList(entity, small), StoreSchema::table(entity)),
                            {keyArray(page)}, [&](const QVariantList& row) {
                                ManagedObject* member =
                                    m_identity.value(QUuid::fromString(row[0].toString()));
                                if (member && !member->m_filled && &member->entity() == &entity) {
                                    fillFrom(member, row, small, {});
                                    filled.append(member);
                                }
                            });
    if (status) {
        qCWarning(lcStore) << "could not read the values of" << entity.name() << status->message;
        return;
    }
    // A row that is gone (deleted elsewhere, not merged yet) reads as missing values.
    for (ManagedObject* member : std::as_const(page)) {
        if (!member->m_filled) {
            member->m_values.resize(entity.attributes().size());
            member->m_filled = true;
            member->m_largeLoaded = ~quint64(0);
            member->m_batch.reset();
        }
    }
    for (ManagedObject* member : std::as_const(filled))
        member->awakeFromFetch();
}

void ContextState::loadLarge(ManagedObject* object, int attribute)
{
    const AttributeDescription& description = object->entity().attributes()[attribute];
    QVariant value;
    const StoreStatus status = m_connection->query(
        QStringLiteral("SELECT %1 FROM %2 WHERE Z_PK = ?")
            .arg(StoreSchema::quoted(description.name), StoreSchema::table(object->entity())),
        {object->m_key.toString(QUuid::WithoutBraces)},
        [&](QVariantList& row) { value = StoreSchema::fromStored(std::move(row[0]), description.type); });
    if (status) {
        qCWarning(lcStore) << "could not read" << description.name << "of" << object->entity().name()
                           << status->message;
        return;
    }
    object->m_values[attribute] = std::move(value);
    object->m_largeLoaded |= quint64(1) << attribute;
}

StoreStatus ContextState::fillAll(const EntityDescription& entity, const QList<int>& large)
{
    const QList<int> small = smallAttributes(entity);
    QList<int> columns = small;
    columns.append(large);
    QList<ManagedObject*> filled;
    if (auto failure = m_connection->query(
            QStringLiteral("SELECT %1 FROM %2").arg(columnList(entity, columns), StoreSchema::table(entity)),
            {}, [&](const QVariantList& row) {
                ManagedObject* object = m_identity.value(QUuid::fromString(row[0].toString()));
                if (!object || &object->entity() != &entity || object->m_inserted)
                    return;
                if (!object->m_filled)
                    filled.append(object);
                fillFrom(object, row, small, large);
            }))
        return failure;
    for (ManagedObject* object : std::as_const(filled))
        object->awakeFromFetch();
    return {};
}

bool ContextState::refresh(ManagedObject* object)
{
    if (object->hasChanges())
        return false;
    object->m_values = QList<QVariant>();
    object->m_filled = false;
    object->m_largeLoaded = 0;
    object->m_batch.reset();
    return true;
}

StoreStatus ContextState::loadJoinTables()
{
    for (const EntityDescription& entity : m_coordinator->model->entities()) {
        for (int r = 0; r < entity.relationships().size(); ++r) {
            if (!StoreSchema::ownsJoinTable(entity, r))
                continue;
            const QString sql = QStringLiteral("SELECT source, target FROM %1 ORDER BY rowid")
                                    .arg(StoreSchema::joinTable(entity, r));
            if (auto failure = m_connection->query(sql, {}, [&](const QVariantList& row) {
                    ManagedObject* source = m_identity.value(QUuid::fromString(row[0].toString()));
                    ManagedObject* target = m_identity.value(QUuid::fromString(row[1].toString()));
                    if (source && target && &source->entity() == &entity &&
                        &target->entity() == entity.destination(r))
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
                return StoreError{
                    QStringLiteral("keypath %1 not found in entity %2").arg(path.join(u'.'), entity.name())};
            const int relationship = current->relationshipIndex(path[i]);
            current = relationship >= 0 ? current->destination(relationship) : nullptr;
            if (!current && i + 1 < path.size())
                return StoreError{
                    QStringLiteral("keypath %1 not found in entity %2").arg(path.join(u'.'), entity.name())};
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

QList<ManagedObject*> ContextState::pendingCandidates(const EntityDescription& entity,
                                                      const Predicate& predicate) const
{
    QList<ManagedObject*> out;
    QSet<ManagedObject*> seen;
    auto add = [&](ManagedObject* object) {
        if (object && &object->entity() == &entity && !seen.contains(object)) {
            seen.insert(object);
            out.append(object);
        }
    };
    for (ManagedObject* object : m_insertOrder)
        add(object);
    for (ManagedObject* object : m_changed)
        add(object);
    bool throughRelationships = false;
    for (const QStringList& path : predicate.keyPaths())
        throughRelationships = throughRelationships || path.size() > 1;
    if (!throughRelationships)
        return out;
    // A partner's change decides the match of an object whose own row is unchanged.
    for (const QSet<ManagedObject*>* changes : {&m_inserted, &m_changed}) {
        for (ManagedObject* object : *changes) {
            const auto& relationships = object->entity().relationships();
            for (int r = 0; r < relationships.size(); ++r) {
                if (object->entity().destination(r) != &entity)
                    continue;
                add(object->m_relations[r].one);
                for (ManagedObject* partner : object->m_relations[r].many)
                    add(partner);
            }
        }
    }
    return out;
}

StoreStatus ContextState::fetchFromStore(const FetchRequest& request, const EntityDescription& entity,
                                         const SqlPredicate::Translation& sql, bool countOnly,
                                         QList<ManagedObject*>& matches, qsizetype& matched)
{
    const QList<ManagedObject*> pending = pendingCandidates(entity, request.predicate);
    QList<ManagedObject*> decidedHere = pending;
    for (ManagedObject* object : m_deleted)
        if (&object->entity() == &entity)
            decidedHere.append(object);
    const QString from =
        QStringLiteral("FROM %1 t0%2 WHERE %3").arg(StoreSchema::table(entity), sql.joins, sql.condition);
    if (countOnly) {
        QVariantList bindings = sql.bindings;
        bindings.append(keyArray(decidedHere));
        auto counted = m_connection->scalar(
            QStringLiteral("SELECT COUNT(*) %1 AND t0.Z_PK NOT IN (SELECT value FROM json_each(?))")
                .arg(from),
            bindings);
        if (!counted)
            return StoreError{counted.error()};
        matched = counted->toLongLong();
    } else {
        const QSet<ManagedObject*> skip(decidedHere.cbegin(), decidedHere.cend());
        if (auto failure = m_connection->query(
                QStringLiteral("SELECT t0.Z_PK ") + from, sql.bindings, [&](const QVariantList& row) {
                    // A row whose insertion was not merged here stays unseen.
                    ManagedObject* object = m_identity.value(QUuid::fromString(row[0].toString()));
                    if (object && &object->entity() == &entity && !skip.contains(object))
                        matches.append(object);
                }))
            return failure;
    }
    for (ManagedObject* object : pending) {
        if (object->m_deleted || object->m_context != m_owner || !request.predicate.evaluate(*object))
            continue;
        if (countOnly)
            ++matched;
        else
            matches.append(object);
    }
    if (!countOnly) {
        std::sort(matches.begin(), matches.end(), [](auto* a, auto* b) { return a->m_slot < b->m_slot; });
        matched = matches.size();
    }
    return {};
}

namespace {

QList<int> largeAttributesNamed(const EntityDescription& entity, const Predicate& predicate)
{
    QList<int> out;
    for (const QStringList& path : predicate.keyPaths()) {
        const int attribute = path.size() == 1 ? entity.attributeIndex(path.front()) : -1;
        if (attribute >= 0 && entity.attributes()[attribute].large && !out.contains(attribute))
            out.append(attribute);
    }
    return out;
}

} // namespace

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

StoreResult<QList<ManagedObject*>> ContextState::fetch(const FetchRequest& request, bool countOnly,
                                                       qsizetype* count)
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
    const bool everything =
        request.predicate.isValid() && request.predicate.node().kind == PredicateNode::Kind::True;
    std::optional<SqlPredicate::Translation> sql;
    if (!everything)
        sql = SqlPredicate::translate(request.predicate, *entity);
    if (sql) {
        if (auto failure = fetchFromStore(request, *entity, *sql, countOnly, matches, matched))
            return *failure;
    } else {
        // What SQL cannot decide is decided here, on values read in one pass.
        if (!everything)
            if (auto failure = fillAll(*entity, largeAttributesNamed(*entity, request.predicate)))
                return *failure;
        const QList<ManagedObject*> members = m_objects.value(entity).members;
        for (ManagedObject* object : members) {
            if (!object || object->m_deleted || (!everything && !request.predicate.evaluate(*object)))
                continue;
            ++matched;
            if (!countOnly)
                matches.append(object);
            if (limitWhileScanning && matched >= request.fetchLimit)
                break;
        }
    }
    if (count)
        *count = request.fetchLimit > 0 ? std::min(matched, request.fetchLimit) : matched;
    if (countOnly)
        return matches;
    // The faults of this fetch fill together, a page at a time.
    std::shared_ptr<FaultBatch> batch;
    for (ManagedObject* object : std::as_const(matches)) {
        if (object->m_filled)
            continue;
        if (!batch)
            batch = std::make_shared<FaultBatch>();
        object->m_batch = batch;
        object->m_batchIndex = batch->members.size();
        batch->members.append(object);
    }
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
