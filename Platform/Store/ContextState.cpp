/*
 * Keeps one in-memory object per stored row and reads that row's values from SQLite when they are
 * first needed. A fetch checks its key paths, connects on first use, lets SQL or memory decide the
 * matches and returns objects that may still be unfilled. A later access goes through read(),
 * which fills a page of neighbours from the same fetch in one query. Unsaved inserts, changes and
 * deletions outrank the stored rows, so queries leave those keys out and test the objects in
 * memory instead. The identity map, the per-entity lists and the slot numbers must stay in step,
 * which registerObject() and unregister() see to.
 */
#include "ContextState.h"

#include "PredicateNode.h"
#include "SqliteConnection.h"
#include "StoreCoordinator.h"
#include "StoreSchema.h"
#include "ValueComparison.h"

#include <QLoggingCategory>
#include <algorithm>
#include <limits>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace Platform {

// Opens nothing: the connection is made by connect(), which ensureLoaded() calls before the first
// fetch.
ContextState::ContextState(ManagedObjectContext* owner, std::shared_ptr<StoreCoordinator> coordinator)
    : m_owner(owner), m_coordinator(std::move(coordinator))
{
}

ContextState::~ContextState() = default;

const QString& ContextState::storeIdentifier() const
{
    return m_coordinator->storeIdentifier;
}

// Can be called repeatedly, since an existing connection is kept. An empty StoreStatus means
// success, so a status that tests true holds an error; the callers' `if (auto failure = ...)`
// relies on this.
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

// Does its work once per context. If connecting or the query fails, m_loaded stays false and the
// next fetch tries again.
StoreStatus ContextState::ensureLoaded()
{
    if (m_loaded)
        return {};
    if (auto failure = connect())
        return failure;
    // Read before any row: every object this context reads from now on holds this transaction
    // and all before it.
    const auto newest = m_connection->scalar(QStringLiteral("SELECT MAX(Z_PK) FROM Z_HISTORYTRANSACTION"));
    if (!newest)
        return StoreError{newest.error()};
    // MAX over an empty table is NULL, which converts to 0, so a store without history starts at
    // number 0.
    m_historyNumberAtLoad = newest->toLongLong();
    m_loaded = true;
    return {};
}

// Makes the object and hands it to m_owned, but leaves it out of the identity map and the entity
// list. Callers set what they know about the row first and then call registerObject().
ManagedObject* ContextState::create(const EntityDescription& entity, const QUuid& key)
{
    ManagedObject* object =
        entity.factory() ? entity.factory()(entity, m_owner) : new ManagedObject(entity, m_owner);
    object->m_key = key;
    m_owned.emplace_back(object);
    return object;
}

// Makes the object findable by key and by position. The slot is the list size before the append,
// so it is the object's own index: with 5 members the new one gets slot 5. neighbours() and
// unregister() use it to reach the object without a search.
void ContextState::registerObject(ManagedObject* object)
{
    EntityObjects& objects = m_objects[&object->entity()];
    object->m_slot = objects.members.size();
    objects.members.append(object);
    m_identity.insert(object->m_key, object);
}

// Detaches an object from the lookup structures and from the sets of pending work. m_owned is not
// touched, so the object is not freed here; its null m_context is what tells other code that it
// has left the context.
void ContextState::unregister(ManagedObject* object)
{
    EntityObjects& objects = m_objects[&object->entity()];
    // The list entry is checked against the object itself, so a stale slot cannot clear another
    // object's place. Writing a null instead of erasing keeps the slots of the later members
    // right; code that walks the list has to skip or strip these nulls.
    if (object->m_slot >= 0 && object->m_slot < objects.members.size() &&
        objects.members[object->m_slot] == object) {
        objects.members[object->m_slot] = nullptr;
        ++objects.holes;
    }
    object->m_slot = -1;
    // Holes are squeezed out when there are more than 64 and they make up more than half the list.
    // With 130 entries, 65 holes are left alone (130 is not above 130), while 66 trigger the
    // compaction. Renumbering must follow at once because the survivors have moved; their relative
    // order stays the same, which sortInStoreOrder() relies on for new objects.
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

// A new object has no row to read, so it is marked as filled, with its large values and
// relationships loaded as well. Without these marks the first access would query the store for a
// key it does not hold.
ManagedObject* ContextState::insert(const EntityDescription& entity)
{
    ManagedObject* object = create(entity, QUuid::createUuid());
    object->m_values.resize(entity.attributes().size());
    object->m_filled = true;
    // One bit per attribute index; all bits set means that no large value is left to load.
    object->m_largeLoaded = ~quint64(0);
    for (auto& relation : object->m_relations)
        relation.loaded = true;
    registerObject(object);
    object->m_inserted = true;
    m_inserted.insert(object);
    m_insertOrder.append(object);
    m_noticeInserted.append(object);
    return object;
}

// The object stays registered. Fetches still need its key to keep the stored row out of their
// results for as long as it is in m_deleted.
void ContextState::markDeleted(ManagedObject* object)
{
    m_deleted.insert(object);
    m_noticeDeleted.append(object);
}

// Takes an object out without announcing a deletion, and drops a pending insert notice so that
// listeners do not hear of an object that is already gone.
void ContextState::remove(ManagedObject* object)
{
    m_noticeInserted.removeAll(object);
    unregister(object);
}

// Collects property names per object for the next notification. An inserted object is passed over
// because the notice already lists it as new. Names go into a set, so setting one property twice
// reports it once.
void ContextState::changed(ManagedObject* object, int property)
{
    if (object->m_inserted)
        return;
    auto found = m_noticeUpdated.find(object);
    // The hash has no useful order, so the separate list remembers which object changed first.
    if (found == m_noticeUpdated.end()) {
        found = m_noticeUpdated.insert(object, {});
        m_noticeUpdateOrder.append(object);
    }
    found->insert(object->entity().propertyNames().at(property));
}

// Hands over what has gathered since the last call and empties the collections, so a second call
// straight after gives an empty notice.
ObjectsDidChange ContextState::takeNotification()
{
    ObjectsDidChange notice;
    // Objects that unregister() has detached have a null context and are left out.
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

// m_changed can hold objects that do not count as updated, hence the test on each. The result
// follows the set's order, which is unspecified.
QList<ManagedObject*> ContextState::updated() const
{
    QList<ManagedObject*> out;
    for (ManagedObject* object : m_changed)
        if (object->isUpdated())
            out.append(object);
    return out;
}

// Objects are made when a fetch, a relationship or a merge first names their row.

ManagedObject* ContextState::objectFor(const EntityDescription& entity, const QUuid& key, qint64 rowid)
{
    // An outer join without a partner gives NULL, whose text parses to a null QUuid. Returning
    // nullptr here is how that becomes an empty to-one relationship.
    if (key.isNull())
        return nullptr;
    if (ManagedObject* known = m_identity.value(key)) {
        // A key that is already in use by another entity gives nothing rather than an object of
        // the wrong type.
        if (&known->entity() != &entity)
            return nullptr;
        // A rowid of 0 stands for "not known yet". An object that was made in this context picks
        // up its real rowid here when its row is first met.
        if (known->m_rowid == 0)
            known->m_rowid = rowid;
        return known;
    }
    ManagedObject* object = create(entity, key);
    object->m_rowid = rowid;
    registerObject(object);
    return object;
}

// Asks memory first and queries just for the rowid when the key is unknown, which needs an open
// connection. A failed query and a missing row look the same to the caller: both give nullptr.
ManagedObject* ContextState::storedObject(const EntityDescription& entity, const QUuid& key)
{
    if (ManagedObject* known = m_identity.value(key))
        return &known->entity() == &entity ? known : nullptr;
    auto rowid = m_connection->scalar(
        QStringLiteral("SELECT rowid FROM %1 WHERE Z_PK = ?").arg(StoreSchema::table(entity)),
        {key.toString(QUuid::WithoutBraces)});
    if (!rowid || !rowid->isValid())
        return nullptr;
    return objectFor(entity, key, rowid->toLongLong());
}

namespace {

// Number of list positions that are read together. A larger page means fewer queries but more
// values read that may not be used.
constexpr qsizetype pageSize = 256;

// Large attributes are left out of the page reads and loaded one attribute at a time by
// loadLarge().
bool isLarge(const EntityDescription& entity, int attribute)
{
    return entity.attributes()[attribute].large;
}

// The indexes come out in ascending order. The same list is given to fillSelect() and fillFrom(),
// so that order decides which column holds which value.
QList<int> smallAttributes(const EntityDescription& entity)
{
    QList<int> out;
    for (int a = 0; a < entity.attributes().size(); ++a)
        if (!isLarge(entity, a))
            out.append(a);
    return out;
}

// The key, the row id, the attributes, then per to-one relationship the partner's key and row id
// (NULL when the stored key names no row).
QString fillSelect(const EntityDescription& entity, const QList<int>& attributes)
{
    // fillFrom() counts through these columns by position, so a change in the order here has to be
    // made there too. With two small attributes, one large and one to-one relationship the row is:
    // 0 key, 1 rowid, 2 and 3 small, 4 large, 5 and 6 the partner.
    QStringList columns{QStringLiteral("t0.Z_PK"), QStringLiteral("t0.rowid")};
    for (int a : attributes)
        columns.append(QStringLiteral("t0.") + StoreSchema::quoted(entity.attributes()[a].name));
    QString joins;
    for (int r = 0; r < entity.relationships().size(); ++r) {
        if (entity.relationships()[r].toMany)
            continue;
        // The relationship index in the alias keeps two relationships to the same table apart, for
        // example p0 and p2.
        const QString alias = QStringLiteral("p%1").arg(r);
        columns << alias + QStringLiteral(".Z_PK") << alias + QStringLiteral(".rowid");
        joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.Z_PK = t0.%3")
                     .arg(StoreSchema::table(*entity.destination(r)), alias,
                          StoreSchema::quoted(entity.relationships()[r].name));
    }
    return QStringLiteral("SELECT %1 FROM %2 t0%3")
        .arg(columns.join(u", "), StoreSchema::table(entity), joins);
}

// Keys are our own UUID texts, safe to write into a JSON array that is bound as one value.
QString keyArray(const QList<ManagedObject*>& objects)
{
    // An empty list gives "[]", for which the IN test matches no row. Since the list is a single
    // bound value, the statement text is the same for 1 key or 256.
    QString json = QStringLiteral("[");
    for (const ManagedObject* object : objects) {
        // A length above 1 means that something follows the opening bracket, so the first key gets
        // no comma before it.
        if (json.size() > 1)
            json += u',';
        json += u'"' + object->objectID().key().toString(QUuid::WithoutBraces) + u'"';
    }
    return json + u']';
}

// Z_PK is compared as text, so the key has to be written in the stored form; with braces it would
// match no row.
QString keyText(const QUuid& key)
{
    return key.toString(QUuid::WithoutBraces);
}

} // namespace

// Returns a copy without the holes that unregister() leaves. An unknown entity name gives an empty
// list.
QList<ManagedObject*> ContextState::registered(const QString& entityName) const
{
    const EntityDescription* entity = m_coordinator->model->entity(entityName);
    QList<ManagedObject*> members = entity ? m_objects.value(entity).members : QList<ManagedObject*>();
    members.removeAll(nullptr);
    return members;
}

void ContextState::sortInStoreOrder(QList<ManagedObject*>& objects)
{
    // Rows by their place in the store, then the new objects in the order they were made.
    auto place = [](const ManagedObject* object) {
        // Objects without a rowid get the largest number and so come last, ordered among
        // themselves by slot. Rowids 7, none and 3 come out as 3, 7, none.
        return std::pair(object->m_rowid > 0 ? object->m_rowid : std::numeric_limits<qint64>::max(),
                         object->m_slot);
    };
    std::sort(objects.begin(), objects.end(),
              [&](const ManagedObject* a, const ManagedObject* b) { return place(a) < place(b); });
}

// Works out a to-many side in two steps: the partners the store lists, then corrections from
// partners whose own side is in memory. An error is reported through `status` together with an
// empty list, so callers must look at `status` before they use the result.
QList<ManagedObject*> ContextState::storedPartners(ManagedObject* object, int relationship,
                                                   StoreStatus& status)
{
    const EntityDescription& entity = object->entity();
    const EntityDescription& destination = *entity.destination(relationship);
    const int inverse = entity.inverseIndex(relationship);
    QList<ManagedObject*> partners;
    // An inserted object has no row that others could refer to, so its partners come from memory
    // alone.
    if (!object->m_inserted) {
        QString sql;
        if (StoreSchema::isManyToMany(entity, relationship)) {
            // The join table has one column per side. If this entity owns it, its key is in
            // "source" and the partner's in "target"; from the other side the two swap, so one
            // query serves both directions.
            const bool owns = StoreSchema::ownsJoinTable(entity, relationship);
            sql = QStringLiteral("SELECT d.Z_PK, d.rowid FROM %1 j JOIN %2 d ON d.Z_PK = j.%3 WHERE j.%4 = ? "
                                 "ORDER BY j.rowid")
                      .arg(StoreSchema::joinTable(entity, relationship), StoreSchema::table(destination),
                           owns ? u"target" : u"source", owns ? u"source" : u"target");
        } else {
            // For a one-to-many relationship the partner's row holds this object's key, in the
            // column of the inverse relationship.
            sql = QStringLiteral("SELECT Z_PK, rowid FROM %1 WHERE %2 = ? ORDER BY rowid")
                      .arg(StoreSchema::table(destination),
                           StoreSchema::quoted(destination.relationships()[inverse].name));
        }
        status = m_connection->query(sql, {keyText(object->m_key)}, [&](const QVariantList& row) {
            if (ManagedObject* partner =
                    objectFor(destination, QUuid::fromString(row[0].toString()), row[1].toLongLong()))
                partners.append(partner);
        });
        if (status)
            return {};
    }
    // A partner whose side is in memory decides: it holds changes the store does not have yet.
    auto pointsHere = [&](const ManagedObject* partner) {
        // The inverse is either a list that must contain this object or a single pointer that must
        // equal it. The answer means something just for a partner whose inverse is loaded, and
        // both uses below test that first.
        const ManagedObject::Relation& back = partner->m_relations[inverse];
        return destination.relationships()[inverse].toMany ? back.many.contains(object) : back.one == object;
    };
    // Drops partners that are deleted or that have moved elsewhere without being saved. A partner
    // whose side is not loaded keeps the store's answer.
    partners.removeIf([&](const ManagedObject* partner) {
        return partner->m_deleted || (partner->m_relations[inverse].loaded && !pointsHere(partner));
    });
    // Adds partners that point here in memory while the store does not know it yet. The test
    // against `partners` stops one that the query already returned from being listed twice.
    for (const QSet<ManagedObject*>* changes : {&m_inserted, &m_changed})
        for (ManagedObject* partner : *changes)
            if (&partner->entity() == &destination && !partner->m_deleted &&
                partner->m_relations[inverse].loaded && pointsHere(partner) && !partners.contains(partner))
                partners.append(partner);
    return partners;
}

// Loads a relationship on first use and does nothing for one that is loaded or for an object
// outside this context.
void ContextState::loadRelation(ManagedObject* object, int relationship)
{
    ManagedObject::Relation& relation = object->m_relations[relationship];
    if (!m_connection || object->m_context != m_owner || relation.loaded)
        return;
    if (!object->entity().relationships()[relationship].toMany) {
        // -1 names no attribute, so read() fills the page and skips the large-value step.
        read(object, -1); // a to-one partner comes with the values
        return;
    }
    StoreStatus status;
    QList<ManagedObject*> partners = storedPartners(object, relationship, status);
    if (status) {
        qCWarning(lcStore) << "could not read" << object->entity().relationships()[relationship].name << "of"
                           << object->entity().name() << status->message;
        // `loaded` stays false after an error, so the next access tries again instead of showing
        // an empty list as the truth.
        return;
    }
    relation.many = std::move(partners);
    relation.loaded = true;
}

// Copies a row into an object without overwriting anything it already has, so unsaved values
// survive when a later query returns the same row. `small` and `large` must be the lists the
// SELECT was built from, in the same order.
void ContextState::fillFrom(ManagedObject* object, const QVariantList& row, const QList<int>& small,
                            const QList<int>& large)
{
    const EntityDescription& entity = object->entity();
    const auto& attributes = entity.attributes();
    if (object->m_rowid == 0)
        object->m_rowid = row[1].toLongLong();
    qsizetype column = 2;
    if (!object->m_filled) {
        object->m_values.resize(attributes.size());
        for (int a : small)
            object->m_values[a] = StoreSchema::fromStored(row[column++], attributes[a].type);
        object->m_filled = true;
    } else {
        // Columns of values that are already present still have to be stepped over, or the large
        // values and partners would be read from the wrong positions.
        column += small.size();
    }
    for (int a : large) {
        // Attribute 3 is bit 8. The bits are separate from m_filled because an object can hold its
        // small values while large ones are still in the store.
        const quint64 bit = quint64(1) << a;
        if (!(object->m_largeLoaded & bit)) {
            object->m_values[a] = StoreSchema::fromStored(row[column], attributes[a].type);
            object->m_largeLoaded |= bit;
        }
        ++column;
    }
    for (int r = 0; r < entity.relationships().size(); ++r) {
        if (entity.relationships()[r].toMany)
            continue;
        ManagedObject::Relation& relation = object->m_relations[r];
        if (!relation.loaded) {
            // The partner's own side, when in memory, already lists this object (or will read it).
            relation.one = objectFor(*entity.destination(r), QUuid::fromString(row[column].toString()),
                                     row[column + 1].toLongLong());
            relation.loaded = true;
        }
        // Moves past the partner's key and rowid whether or not they were used.
        column += 2;
    }
}

// The entry point for lazy access. Small values and to-one partners come with the page; a large
// value is a second step, taken when that attribute is asked for. Objects of another context, or
// detached ones, are left as they are.
void ContextState::read(ManagedObject* object, int attribute)
{
    if (!m_connection || object->m_context != m_owner)
        return;
    if (!object->m_filled)
        fillPage(object);
    // m_filled is tested again because the page read may have failed, and a large value is not
    // loaded into an object without its value list.
    if (object->m_filled && attribute >= 0 && isLarge(object->entity(), attribute) &&
        !(object->m_largeLoaded & (quint64(1) << attribute)))
        loadLarge(object, attribute);
}

// Picks the objects worth reading together with this one. Pages have fixed bounds: index 300 gives
// 300 - 300 % 256 = 256, so positions 256 to 511 are considered, and `wanted` then drops those
// that already have the value.
QList<ManagedObject*> ContextState::neighbours(ManagedObject* object,
                                               const std::function<bool(const ManagedObject*)>& wanted)
{
    // The page of its fetch, or of the objects made in the same order, that holds the object.
    const EntityDescription& entity = object->entity();
    const QList<ManagedObject*>& members =
        object->m_batch ? object->m_batch->members : m_objects[&entity].members;
    const qsizetype at = object->m_batch ? object->m_batchIndex : object->m_slot;
    QList<ManagedObject*> page;
    // If the list no longer holds the object at its recorded position, it is read alone.
    if (at < 0 || at >= members.size() || members[at] != object)
        return {object};
    const qsizetype start = at - at % pageSize;
    for (qsizetype i = start; i < std::min(members.size(), start + pageSize); ++i) {
        ManagedObject* member = members[i];
        // A batch outlives changes to the context, so its members may have been detached since the
        // fetch; the list of the entity may contain nulls.
        if (member && member->m_context == m_owner && &member->entity() == &entity && wanted(member))
            page.append(member);
    }
    return page;
}

// Fills the object and its unfilled neighbours. Afterwards the object counts as filled unless the
// query failed, even if its row no longer exists.
void ContextState::fillPage(ManagedObject* object)
{
    const EntityDescription& entity = object->entity();
    // A fetch of most of the entity's objects, read one after the other: one pass over the table
    // is cheaper than a query per page.
    if (object->m_batch && object->m_batch->members.size() > 4 * pageSize &&
        object->m_batch->members.size() * 4 > m_objects.value(&entity).members.size()) {
        if (auto failure = fillAll(entity, {}, false))
            qCWarning(lcStore) << "could not read the values of" << entity.name() << failure->message;
        // An object that is still unfilled after the pass had no row, or the pass failed; the page
        // read below settles both cases.
        if (object->m_filled)
            return;
    }
    const QList<ManagedObject*> page =
        neighbours(object, [](const ManagedObject* member) { return !member->m_filled; });
    const QList<int> small = smallAttributes(entity);
    QList<ManagedObject*> filled;
    filled.reserve(page.size());
    const StoreStatus status = m_connection->query(
        fillSelect(entity, small) + QStringLiteral(" WHERE t0.Z_PK IN (SELECT value FROM json_each(?))"),
        {keyArray(page)}, [&](const QVariantList& row) {
            // The row is matched by key, as the query returns rows in an order of its own and may
            // return fewer than were asked for.
            ManagedObject* member = m_identity.value(QUuid::fromString(row[0].toString()));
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
            // Marking the object as filled with empty values stops each later access from
            // repeating a query that finds nothing.
            member->m_values.resize(entity.attributes().size());
            member->m_filled = true;
            member->m_largeLoaded = ~quint64(0);
            member->m_batch.reset();
            for (int r = 0; r < entity.relationships().size(); ++r)
                if (!entity.relationships()[r].toMany)
                    member->m_relations[r].loaded = true;
        }
    }
    // Runs after the query has ended, so awakeFromFetch() can read other objects of the page and
    // finds them filled. Objects without a row are not in `filled` and are not told.
    for (ManagedObject* member : std::as_const(filled))
        member->awakeFromFetch();
}

// Loads one large attribute for the object and, if it came from a fetch, for the filled neighbours
// that lack it. An object without a batch is read alone, so that one access does not pull in large
// values of unrelated objects.
void ContextState::loadLarge(ManagedObject* object, int attribute)
{
    // The same value of the object's neighbours in its fetch comes along: lists read them in turn.
    const AttributeDescription& description = object->entity().attributes()[attribute];
    const quint64 bit = quint64(1) << attribute;
    const QList<ManagedObject*> page =
        object->m_batch ? neighbours(object,
                                     [bit](const ManagedObject* member) {
                                         return member->m_filled && !(member->m_largeLoaded & bit);
                                     })
                        : QList<ManagedObject*>{object};
    QList<ManagedObject*> read;
    const StoreStatus status = m_connection->query(
        QStringLiteral("SELECT Z_PK, %1 FROM %2 WHERE Z_PK IN (SELECT value FROM json_each(?))")
            .arg(StoreSchema::quoted(description.name), StoreSchema::table(object->entity())),
        {keyArray(page)}, [&](QVariantList& row) {
            ManagedObject* member = m_identity.value(QUuid::fromString(row[0].toString()));
            if (member && &member->entity() == &object->entity() && member->m_filled &&
                !(member->m_largeLoaded & bit)) {
                // The value is moved out of the row, which spares a copy of what may be a big blob
                // or text; the row is not used again.
                member->m_values[attribute] = StoreSchema::fromStored(std::move(row[1]), description.type);
                member->m_largeLoaded |= bit;
            }
        });
    if (status) {
        qCWarning(lcStore) << "could not read" << description.name << "of" << object->entity().name()
                           << status->message;
        return;
    }
    for (ManagedObject* member : page)
        member->m_largeLoaded |= bit; // a row that is gone reads as missing
}

// Reads the whole table in one query. With `makeObjects` each row gets an object; without it the
// pass fills registered objects that are still empty and ignores the other rows.
StoreStatus ContextState::fillAll(const EntityDescription& entity, const QList<int>& large, bool makeObjects)
{
    const QList<int> small = smallAttributes(entity);
    QList<int> columns = small;
    columns.append(large);
    QList<ManagedObject*> filled;
    if (auto failure = m_connection->query(fillSelect(entity, columns), {}, [&](const QVariantList& row) {
            const QUuid key = QUuid::fromString(row[0].toString());
            ManagedObject* object =
                makeObjects ? objectFor(entity, key, row[1].toLongLong()) : m_identity.value(key);
            // With `makeObjects`, filled objects are let through because they may still lack the
            // large values asked for; fillFrom() leaves what they have alone.
            if (!object || object->m_inserted || &object->entity() != &entity ||
                (!makeObjects && object->m_filled))
                return;
            // Noted before fillFrom() sets m_filled, since afterwards a newly filled object could
            // not be told from an old one.
            if (!object->m_filled)
                filled.append(object);
            fillFrom(object, row, small, large);
        }))
        return failure;
    for (ManagedObject* object : std::as_const(filled))
        object->awakeFromFetch();
    return {};
}

// Drops the values so that the next access reads them again. An object with unsaved changes is
// refused with false, because its changes would be lost. Leaving the batch makes the next read use
// the entity list for its page and lets the batch go once no member holds it.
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
            // A relationship leads on to its destination, while an attribute sets `current` to
            // null and must be the last step. For "author.name", `author` leads to its entity and
            // `name` ends the path; "name.author" fails at its first step, as an attribute has
            // nothing behind it.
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

// Lists the objects whose match must be decided in memory because the stored row, or a row it
// refers to, may be out of date. fetchFromStore() and fetchValues() leave these keys out of the
// SQL result and evaluate the predicate on the objects.
QList<ManagedObject*> ContextState::pendingCandidates(const EntityDescription& entity,
                                                      const Predicate& predicate)
{
    if (m_changed.isEmpty() && m_inserted.isEmpty())
        return {};
    QList<ManagedObject*> out;
    QSet<ManagedObject*> seen;
    // Takes objects of the fetched entity and takes each once, though it may be reached through
    // several partners.
    auto add = [&](ManagedObject* object) {
        if (object && &object->entity() == &entity && !seen.contains(object)) {
            seen.insert(object);
            out.append(object);
        }
    };
    for (ManagedObject* object : std::as_const(m_insertOrder))
        add(object);
    for (ManagedObject* object : std::as_const(m_changed))
        add(object);
    bool throughRelationships = false;
    for (const QStringList& path : predicate.keyPaths())
        throughRelationships = throughRelationships || path.size() > 1;
    if (!throughRelationships)
        return out;
    // A partner's change decides the match of an object whose own row is unchanged.
    QList<ManagedObject*> changed(m_changed.cbegin(), m_changed.cend());
    changed.append(m_insertOrder);
    for (ManagedObject* object : std::as_const(changed)) {
        const auto& relationships = object->entity().relationships();
        for (int r = 0; r < relationships.size(); ++r) {
            if (object->entity().destination(r) != &entity || object->m_deleted)
                continue;
            const ManagedObject::Relation& relation = object->relation(r);
            add(relation.one);
            for (ManagedObject* partner : relation.many)
                add(partner);
        }
    }
    return out;
}

namespace {

// A stored row as a predicate sees it: the attributes it names, read for it alone.
class RowSubject final : public PredicateSubject {
public:
    RowSubject(const EntityDescription& entity, QList<int> attributes, QString store)
        : m_entity(entity), m_attributes(std::move(attributes)), m_store(std::move(store))
    {
    }
    // The row is borrowed from the query callback and is valid just for that call, so setRow() has
    // to come before each evaluation.
    void setRow(QVariantList* row, const QUuid& key)
    {
        m_row = row;
        m_key = key;
    }
    bool valueForKey(QStringView key, KeyValue& out) const override
    {
        for (qsizetype i = 0; i < m_attributes.size(); ++i) {
            const AttributeDescription& attribute = m_entity.attributes()[m_attributes[i]];
            if (attribute.name == key) {
                out.kind = KeyValue::Kind::Scalar;
                // Columns 0 and 1 are the key and the rowid, so the attribute at position i of the
                // list is in column 2 + i.
                out.scalar = StoreSchema::fromStored((*m_row)[2 + i], attribute.type);
                return true;
            }
        }
        return false;
    }
    QVariant identity() const override
    {
        return QVariant::fromValue(ObjectID(m_store, m_entity.name(), m_key));
    }

private:
    const EntityDescription& m_entity;
    QList<int> m_attributes;
    QString m_store;
    QVariantList* m_row = nullptr;
    QUuid m_key;
};

} // namespace

// With `rowAttributes`, the predicate is evaluated on those values of every row instead.
StoreStatus ContextState::fetchFromStore(const FetchRequest& request, const EntityDescription& entity,
                                         const SqlPredicate::Translation& sql, bool countOnly,
                                         QList<ManagedObject*>& matches, qsizetype& matched,
                                         const QList<int>* rowAttributes)
{
    const QList<ManagedObject*> pending = pendingCandidates(entity, request.predicate);
    // Deleted objects join the keys to leave out but not `pending`, so their rows vanish from the
    // result without being evaluated.
    QList<ManagedObject*> decidedHere = pending;
    for (ManagedObject* object : std::as_const(m_deleted))
        if (&object->entity() == &entity)
            decidedHere.append(object);
    const QString from =
        QStringLiteral("FROM %1 t0%2 WHERE %3").arg(StoreSchema::table(entity), sql.joins, sql.condition);
    // Without an order of its own, the first rows in store order are all a limit needs (with room
    // for the rows decided here).
    // (The limit is bound, so that the statement is prepared once.)
    QString limit;
    QVariantList limitBinding;
    // A sorted fetch must see each match before it can cut, unless it just counts. With
    // `rowAttributes` the SQL does not filter, so a limit would cut off rows before the predicate
    // has judged them.
    if (request.fetchLimit > 0 && (countOnly || request.sortDescriptors.isEmpty()) && !rowAttributes) {
        limit = QStringLiteral(" ORDER BY t0.rowid LIMIT ?");
        // With a limit of 10 and 3 objects decided here, 13 rows are read: even if 3 of them are
        // skipped, 10 are left.
        limitBinding.append(qint64(request.fetchLimit + decidedHere.size()));
    }
    if (countOnly && !rowAttributes) {
        // The bindings follow the order of the placeholders in the text: the condition's own, then
        // the key array, then the limit. The limit sits inside the inner SELECT because outside it
        // would apply to the single row that COUNT returns.
        QVariantList bindings = sql.bindings;
        bindings.append(keyArray(decidedHere));
        bindings.append(limitBinding);
        auto counted = m_connection->scalar(
            QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT 1 %1 AND t0.Z_PK NOT IN (SELECT value FROM json_each(?))%2)")
                .arg(from, limit),
            bindings);
        if (!counted)
            return StoreError{counted.error()};
        matched = counted->toLongLong();
    } else {
        QSet<QUuid> skip;
        for (const ManagedObject* object : std::as_const(decidedHere))
            skip.insert(object->m_key);
        QString columns = QStringLiteral("SELECT t0.Z_PK, t0.rowid");
        RowSubject subject(entity, rowAttributes ? *rowAttributes : QList<int>(), storeIdentifier());
        for (int attribute : rowAttributes ? *rowAttributes : QList<int>())
            columns += QStringLiteral(", t0.") + StoreSchema::quoted(entity.attributes()[attribute].name);
        if (auto failure = m_connection->query(
                columns + u' ' + from + limit, sql.bindings + limitBinding, [&](QVariantList& row) {
                    // Rows of pending and deleted objects are passed over; their stored values no
                    // longer count.
                    const QUuid key = QUuid::fromString(row[0].toString());
                    if (skip.contains(key))
                        return;
                    if (rowAttributes) {
                        subject.setRow(&row, key);
                        if (!request.predicate.evaluate(subject))
                            return;
                        if (countOnly) {
                            ++matched;
                            return;
                        }
                    }
                    // Makes an unfilled object from the key and rowid. Its values are read when
                    // something asks for them.
                    if (ManagedObject* object = objectFor(entity, key, row[1].toLongLong()))
                        matches.append(object);
                }))
            return failure;
    }
    // The predicate is evaluated on the object's current values, so a changed object can enter or
    // leave the result regardless of its stored row.
    for (ManagedObject* object : pending) {
        if (object->m_deleted || object->m_context != m_owner || !request.predicate.evaluate(*object))
            continue;
        if (countOnly)
            ++matched;
        else
            matches.append(object);
    }
    if (!countOnly) {
        // Pending objects were appended at the end; sorting puts the changed ones back among the
        // rows by rowid and leaves new ones last.
        sortInStoreOrder(matches);
        matched = matches.size();
    }
    return {};
}

namespace {

// The attributes the predicate names, when it names nothing else (no relationships).
QList<int> attributesNamed(const EntityDescription& entity, const Predicate& predicate)
{
    // An empty result has two meanings: the predicate names nothing, or it names something that is
    // not a plain attribute. fetch() treats both alike and evaluates on whole objects.
    QList<int> out;
    for (const QStringList& path : predicate.keyPaths()) {
        const int attribute = path.size() == 1 ? entity.attributeIndex(path.front()) : -1;
        if (attribute < 0)
            return {};
        if (!out.contains(attribute))
            out.append(attribute);
    }
    return out;
}

QList<int> largeAttributesNamed(const EntityDescription& entity, const Predicate& predicate)
{
    // Unlike attributesNamed(), this skips paths through relationships and keeps going, as it just
    // picks the large columns that fillAll() should bring along.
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

// Follows the to-one steps and reads the last name from the object at the end. A missing partner
// on the way gives an invalid value, which compareForSort() places first.
QVariant sortValue(const ManagedObject* object, const QStringList& path)
{
    const ManagedObject* current = object;
    for (qsizetype i = 0; i + 1 < path.size() && current; ++i)
        current = current->toOne(path[i]);
    return current ? current->primitiveValue(path.last()) : QVariant();
}

int compareForSort(const QVariant& a, const QVariant& b)
{
    // A missing value is less than a present one (0 - 1 = -1), and two missing values are equal.
    // Values that ValueComparison cannot order count as equal too.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    return ValueComparison::order(a, b).value_or(0);
}

} // namespace

// Takes one of three routes: SQL decides the predicate; or the named attributes are read for each
// row and tested here; or the table is loaded into objects that are tested one by one. The later
// ones cost more, so they are used when the earlier cannot do it. Batching, sorting and the limit
// then work the same for all three.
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
    std::optional<SqlPredicate::Translation> sql = SqlPredicate::translate(request.predicate, *entity);
    if (sql) {
        if (auto failure = fetchFromStore(request, *entity, *sql, countOnly, matches, matched))
            return *failure;
    } else if (const QList<int> named = attributesNamed(*entity, request.predicate); !named.isEmpty()) {
        // What SQL cannot decide is decided here, on the values the predicate names.
        const SqlPredicate::Translation everyRow{QString(), QStringLiteral("1"), {}};
        if (auto failure = fetchFromStore(request, *entity, everyRow, countOnly, matches, matched, &named))
            return *failure;
        // The rows were read without a limit, so the surplus is cut here, after fetchFromStore()
        // has put them in store order.
        if (limitWhileScanning && matches.size() > request.fetchLimit)
            matches.resize(request.fetchLimit);
    } else {
        // Key paths through relationships: on every row's object, its values read in one pass.
        if (auto failure = fillAll(*entity, largeAttributesNamed(*entity, request.predicate), true))
            return *failure;
        // Taken after fillAll(), which registers an object for each row, and taken as a copy,
        // since evaluating a path can register more objects while the loop runs. New objects are
        // in the list as well, so no separate pass over pending ones is needed.
        QList<ManagedObject*> members = m_objects.value(entity).members;
        members.removeAll(nullptr);
        sortInStoreOrder(members);
        for (ManagedObject* object : std::as_const(members)) {
            if (object->m_deleted || !request.predicate.evaluate(*object))
                continue;
            ++matched;
            if (!countOnly)
                matches.append(object);
            // Stopping early gives the right objects because the members are already in store
            // order.
            if (limitWhileScanning && matched >= request.fetchLimit)
                break;
        }
    }
    // The scan can count past the limit, for instance when pending objects are added to the stored
    // rows, so the number is capped: 12 matches with a limit of 10 report 10.
    if (count)
        *count = request.fetchLimit > 0 ? std::min(matched, request.fetchLimit) : matched;
    if (countOnly)
        return matches;
    // The objects of this fetch read their values (and large ones) together, a page at a time.
    if (matches.size() > 1) {
        // Set up before the sort, because the sort keys are the first values read and would
        // otherwise be paged by the entity list. A later fetch replaces an object's batch with its
        // own.
        auto batch = std::make_shared<FaultBatch>();
        batch->members.reserve(matches.size());
        for (ManagedObject* object : std::as_const(matches)) {
            // Objects with nothing left to read stay out, so the index counts batch members and
            // not matches: if the first of three matches is complete, the second gets index 0.
            if (object->m_inserted || (object->m_filled && object->m_largeLoaded == ~quint64(0)))
                continue;
            object->m_batch = batch;
            object->m_batchIndex = batch->members.size();
            batch->members.append(object);
        }
    }
    if (!request.sortDescriptors.isEmpty()) {
        // Sorting reads every fault; the keys are read once per object, not per comparison.
        QList<QStringList> paths;
        for (const SortDescriptor& descriptor : request.sortDescriptors)
            paths.append(descriptor.key.split(u'.'));
        QList<qsizetype> order(matches.size());
        QList<QVariant> keys;
        keys.reserve(matches.size() * paths.size());
        // Keys go into one flat list, object after object. With 2 sort paths, the keys of object 3
        // are at 6 and 7. Sorting positions instead of pointers keeps the link between an object
        // and its keys.
        for (qsizetype m = 0; m < matches.size(); ++m) {
            order[m] = m;
            for (const QStringList& path : std::as_const(paths))
                keys.append(sortValue(matches[m], path));
        }
        // Later descriptors decide just where earlier ones tie, and a full tie keeps store order
        // because the sort is stable. Descending order turns the whole comparison round, so
        // missing values come last there.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const int result = compareForSort(keys[a * paths.size() + i], keys[b * paths.size() + i]);
                if (result != 0)
                    return request.sortDescriptors[i].ascending ? result < 0 : result > 0;
            }
            return false;
        });
        QList<ManagedObject*> sorted;
        sorted.reserve(matches.size());
        for (qsizetype m : std::as_const(order))
            sorted.append(matches[m]);
        matches = std::move(sorted);
    }
    // A sorted fetch can be cut just now, when the order is known. An unsorted one may also be
    // over the limit after pending objects were added.
    if (request.fetchLimit > 0 && matches.size() > request.fetchLimit)
        matches.resize(request.fetchLimit);
    return matches;
}

// Returns plain values. When SQL can decide the predicate and no order is asked for, stored rows
// are turned into results without making objects; otherwise it goes through fetch() and reads the
// values from there.
StoreResult<QList<FetchedValues>> ContextState::fetchValues(const FetchRequest& request,
                                                            const QStringList& attributes)
{
    const EntityDescription* entity = m_coordinator->model->entity(request.entityName);
    if (!entity)
        return StoreError{QStringLiteral("There is no entity named \"%1\"").arg(request.entityName)};
    // Attributes as they are; a to-one relationship as its partner's key (a QUuid), which is
    // encoded as -1 - relationship.
    QList<int> indexes;
    for (const QString& name : attributes) {
        const int attribute = entity->attributeIndex(name);
        const int relationship = attribute < 0 ? entity->relationshipIndex(name) : -1;
        // A to-many relationship has no single value to return, so it is refused like an unknown
        // name.
        if (attribute < 0 && (relationship < 0 || entity->relationships()[relationship].toMany))
            return StoreError{
                QStringLiteral("There is no attribute %1 in entity %2").arg(name, entity->name())};
        // Attributes stay at 0 and above while relationships go below zero: relationship 0 becomes
        // -1 and 2 becomes -3. The same formula decodes it, as -1 - (-3) = 2.
        indexes.append(attribute >= 0 ? attribute : -1 - relationship);
    }
    // Builds from an object what the query below builds from a row: same order of values, partner
    // as a key, and an invalid value for no partner.
    auto fromObject = [&](const ManagedObject* object) {
        FetchedValues fetched{object->objectID(), {}};
        for (int index : std::as_const(indexes)) {
            if (index >= 0) {
                fetched.values.append(object->attributeValue(index));
            } else {
                const ManagedObject* partner = object->toOne(entity->relationships()[-1 - index].name);
                fetched.values.append(partner ? QVariant(partner->objectID().key()) : QVariant());
            }
        }
        return fetched;
    };
    std::optional<SqlPredicate::Translation> sql = SqlPredicate::translate(request.predicate, *entity);
    if (!sql || !request.sortDescriptors.isEmpty()) {
        // Orders and predicates that only memory can decide: from the objects.
        auto objects = fetch(request, false, nullptr);
        if (!objects)
            return StoreError{objects.error()};
        QList<FetchedValues> out;
        for (const ManagedObject* object : *objects)
            out.append(fromObject(object));
        return out;
    }
    if (auto failure = validate(request, *entity))
        return *failure;
    if (auto failure = ensureLoaded())
        return *failure;
    const QList<ManagedObject*> pending = pendingCandidates(*entity, request.predicate);
    // Keys whose stored rows must not be used: pending objects, which are evaluated further down,
    // and deleted ones, which drop out.
    QSet<QUuid> decidedHere;
    for (const ManagedObject* object : pending)
        decidedHere.insert(object->m_key);
    for (const ManagedObject* object : std::as_const(m_deleted))
        if (&object->entity() == entity)
            decidedHere.insert(object->m_key);
    // The requested value at position i ends up in column 2 + i, for attributes and partner keys
    // alike, because one column is added per entry of `indexes`.
    QStringList columns{QStringLiteral("t0.Z_PK"), QStringLiteral("t0.rowid")};
    QString partnerJoins;
    for (int index : std::as_const(indexes)) {
        if (index >= 0) {
            columns.append(QStringLiteral("t0.") + StoreSchema::quoted(entity->attributes()[index].name));
            continue;
        }
        // The partner's own key, so that a key naming no row reads as none.
        const int relationship = -1 - index;
        const QString alias = QStringLiteral("v%1").arg(relationship);
        columns.append(alias + QStringLiteral(".Z_PK"));
        partnerJoins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.Z_PK = t0.%3")
                            .arg(StoreSchema::table(*entity->destination(relationship)), alias,
                                 StoreSchema::quoted(entity->relationships()[relationship].name));
    }
    QString sqlText =
        QStringLiteral("SELECT %1 FROM %2 t0%3%4 WHERE %5")
            .arg(columns.join(u", "), StoreSchema::table(*entity), sql->joins, partnerJoins, sql->condition);
    QVariantList bindings = sql->bindings;
    if (request.fetchLimit > 0) {
        sqlText += QStringLiteral(" ORDER BY t0.rowid LIMIT ?");
        // Leaves room for rows that the callback skips: with a limit of 5 and 2 keys decided here,
        // 7 rows are asked for.
        bindings.append(qint64(request.fetchLimit + decidedHere.size()));
    }
    // Rows in store order, then the new objects that match.
    QList<std::pair<std::pair<qint64, qsizetype>, FetchedValues>> found;
    if (auto failure = m_connection->query(sqlText, bindings, [&](QVariantList& row) {
            const QUuid key = QUuid::fromString(row[0].toString());
            if (key.isNull() || decidedHere.contains(key))
                return;
            FetchedValues fetched{ObjectID(storeIdentifier(), entity->name(), key), {}};
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                if (indexes[i] < 0) {
                    // The outer join gives NULL when there is no partner, and the result then
                    // holds an invalid value instead of a null key.
                    const QUuid partner = row[2 + i].isNull() ? QUuid() : QUuid::fromString(row[2 + i].toString());
                    fetched.values.append(partner.isNull() ? QVariant() : QVariant(partner));
                } else {
                    fetched.values.append(
                        StoreSchema::fromStored(std::move(row[2 + i]), entity->attributes()[indexes[i]].type));
                }
            }
            // Paired with its place in the store, so that rows and pending objects can be put in
            // one order afterwards.
            found.append({{row[1].toLongLong(), 0}, std::move(fetched)});
        }))
        return *failure;
    // A changed object keeps the place of its rowid, and a new one gets the largest number and so
    // follows the rows. With rows 4 and 9 and a changed object of rowid 6, the order is 4, 6, 9.
    for (ManagedObject* object : pending)
        if (!object->m_deleted && object->m_context == m_owner && request.predicate.evaluate(*object))
            found.append(
                {{object->m_rowid > 0 ? object->m_rowid : std::numeric_limits<qint64>::max(), object->m_slot},
                 fromObject(object)});
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<FetchedValues> out;
    out.reserve(found.size());
    for (auto& [place, fetched] : found) {
        // The limit is applied after the merge, because a pending object with a low rowid can push
        // a later row out of the result.
        if (request.fetchLimit > 0 && out.size() >= request.fetchLimit)
            break;
        out.append(std::move(fetched));
    }
    return out;
}

} // namespace Platform
