/*
 * Keeps one object's attribute values and relationship partners in memory, asking the context's
 * state to read them when they are first needed. A change passes through the same steps: the
 * stored value is read, its original is recorded once, the new value is set, and the context is
 * told. Relationship changes then update the partner's side through linkInverse() and
 * unlinkInverse(), which do not call back into the side that started the change. Work with
 * `record` false skips the originals and the context, but the inverse side still emits its
 * signals.
 */
#include "ManagedObject.h"

#include "ContextState.h"
#include "ManagedObjectContext.h"
#include "ValueComparison.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcStore, "quillet.store", QtWarningMsg)

namespace Platform {

ManagedObject::ManagedObject(const EntityDescription& entity, ManagedObjectContext* context)
    : m_entity(&entity), m_context(context)
{
    // Each relationship gets its slot here, unloaded or not, so later code can index m_relations
    // by relationship without checking its size.
    m_relations.resize(entity.relationships().size());
}

ManagedObject::~ManagedObject() = default;

ObjectID ManagedObject::objectID() const
{
    // An object without a context still gets an ID, with an empty store identifier.
    return ObjectID(m_context ? m_context->storeIdentifier() : QString(), m_entity->name(), m_key);
}

Guard ManagedObject::guard() const
{
    // The QPointer turns null when the object is destroyed, so isAlive() is asked only of an
    // object that still exists.
    return Guard([object = QPointer<const ManagedObject>(this)] { return object && object->isAlive(); });
}

QSet<QString> ManagedObject::changedKeys() const
{
    QSet<QString> keys;
    if (!m_originals)
        return keys;
    // Originals are keyed by combined property index, which is also the position in
    // propertyNames(). Nothing is compared with the current values here: a recorded property is
    // listed even if it was set back.
    const QStringList names = m_entity->propertyNames();
    for (auto it = m_originals->cbegin(); it != m_originals->cend(); ++it)
        keys.insert(names.at(it.key()));
    return keys;
}

// Must run before the property is overwritten, since it copies what the object holds at that
// moment.
void ManagedObject::recordOriginal(int property)
{
    if (!m_context)
        return;
    if (!m_originals)
        m_originals = std::make_unique<QHash<int, Original>>();
    // Only the first change since the originals were started is kept: going from 1 to 2 to 3
    // leaves 1 as the original.
    if (!m_originals->contains(property)) {
        Original original;
        const int attributes = int(m_entity->attributes().size());
        if (property < attributes)
            original.attribute = attributeValue(property);
        else
            original.relation = m_relations[property - attributes];
        m_originals->insert(property, original);
    }
    m_context->m_state->markChanged(this);
}

bool ManagedObject::holdsValue(int attribute) const
{
    // Small attributes arrive together, so one flag covers them; each large one has its own bit,
    // at its attribute index. Attribute 3 tests mask 8, and a large attribute therefore needs an
    // index below 64.
    return m_filled &&
           (!m_entity->attributes()[attribute].large || (m_largeLoaded & (quint64(1) << attribute)));
}

bool ManagedObject::holdsValue(QStringView key) const
{
    const int attribute = m_entity->attributeIndex(key);
    return attribute >= 0 && holdsValue(attribute);
}

const QVariant& ManagedObject::attributeValue(int attribute) const
{
    static const QVariant missing;
    // Reading fills a cache and does not count as a change, which is why a const object may do it.
    if (!holdsValue(attribute) && m_context)
        m_context->m_state->read(const_cast<ManagedObject*>(this), attribute);
    // Checked again because the read can fail; the caller then gets a reference to the shared
    // invalid variant. holdsValue() tells that case from a stored value that is missing.
    return holdsValue(attribute) ? m_values[attribute] : missing;
}

ManagedObject::Relation& ManagedObject::relation(int relationship) const
{
    auto* self = const_cast<ManagedObject*>(this);
    Relation& relation = self->m_relations[relationship];
    // A failed read leaves `loaded` false and the relation is returned all the same, so code that
    // changes it has to ask relationReady() first.
    if (!relation.loaded && m_context)
        m_context->m_state->loadRelation(self, relationship);
    return relation;
}

QVariant ManagedObject::primitiveValue(QStringView key) const
{
    const int index = m_entity->attributeIndex(key);
    return index < 0 ? QVariant() : attributeValue(index);
}

void ManagedObject::setPrimitiveValue(QStringView key, const QVariant& value)
{
    const int index = m_entity->attributeIndex(key);
    if (index < 0) {
        qCWarning(lcStore) << "no attribute" << key << "in" << m_entity->name();
        return;
    }
    // Reads the value if needed, so that the comparison and the recorded original both see what is
    // stored.
    const QVariant old = attributeValue(index);
    if (!holdsValue(index)) {
        // The stored value could not be read: a change now could not be undone.
        qCWarning(lcStore) << "cannot change" << key << "of" << m_entity->name()
                           << "whose values cannot be read";
        return;
    }
    // QVariant compares numbers of different types by value, so integer 1 equals double 1.0.
    // Testing the type first makes such a replacement count as a change.
    if (old.metaType() == value.metaType() && old == value)
        return;
    recordOriginal(index);
    m_values[index] = value;
    if (m_context)
        m_context->objectChanged(this, index);
}

int ManagedObject::relationshipOrWarn(QStringView key) const
{
    const int index = m_entity->relationshipIndex(key);
    if (index < 0)
        qCWarning(lcStore) << "no relationship" << key << "in" << m_entity->name();
    return index;
}

bool ManagedObject::canRelate(int relationship, const ManagedObject* target) const
{
    if (!target)
        return true;
    // Objects of two contexts never point at each other; the saved rows would name a partner
    // this context does not hold.
    if (target->m_context != m_context || &target->entity() != m_entity->destination(relationship)) {
        qCWarning(lcStore) << "refusing to relate" << m_entity->name()
                           << "to an object of another context or entity";
        return false;
    }
    return true;
}

ManagedObject* ManagedObject::toOne(QStringView key) const
{
    const int index = m_entity->relationshipIndex(key);
    // Getters answer an unknown key with null or an empty list and no warning, unlike the setters.
    return index < 0 ? nullptr : relation(index).one;
}

QList<ManagedObject*> ManagedObject::toMany(QStringView key) const
{
    const int index = m_entity->relationshipIndex(key);
    return index < 0 ? QList<ManagedObject*>() : relation(index).many;
}

void ManagedObject::setToOne(QStringView key, ManagedObject* target)
{
    const int index = relationshipOrWarn(key);
    if (index >= 0 && !m_entity->relationships()[index].toMany && canRelate(index, target))
        assignToOne(index, target, true);
}

void ManagedObject::setToMany(QStringView key, const QList<ManagedObject*>& targets)
{
    const int index = relationshipOrWarn(key);
    if (index < 0 || !m_entity->relationships()[index].toMany)
        return;
    // A copy, because eraseFromMany() changes the relation's own list during the loop.
    const QList<ManagedObject*> current = relation(index).many;
    for (ManagedObject* object : current)
        if (!targets.contains(object))
            eraseFromMany(index, object, true);
    // Partners that stay keep their place and new ones go to the end, so the order of `targets` is
    // not taken over: [A, B, C] set to [C, D, A] becomes [A, C, D]. Repeated targets are added
    // once.
    for (ManagedObject* object : targets)
        if (object && canRelate(index, object))
            insertIntoMany(index, object, true);
}

void ManagedObject::addToMany(QStringView key, ManagedObject* target)
{
    const int index = relationshipOrWarn(key);
    if (index >= 0 && target && m_entity->relationships()[index].toMany && canRelate(index, target))
        insertIntoMany(index, target, true);
}

void ManagedObject::removeFromMany(QStringView key, ManagedObject* target)
{
    const int index = relationshipOrWarn(key);
    if (index >= 0 && target && m_entity->relationships()[index].toMany)
        eraseFromMany(index, target, true);
}

bool ManagedObject::relationReady(int relationship, const Relation& relation) const
{
    if (relation.loaded || !m_context)
        return true;
    // The partners could not be read: a change now would lose the stored ones.
    qCWarning(lcStore) << "cannot change" << m_entity->relationships()[relationship].name << "of"
                       << m_entity->name() << "whose partners cannot be read";
    return false;
}

void ManagedObject::assignToOne(int relationship, ManagedObject* target, bool record)
{
    Relation& relation = this->relation(relationship);
    if (!relationReady(relationship, relation))
        return;
    ManagedObject* old = relation.one;
    // Setting the same partner again records nothing and leaves the inverse side alone.
    if (old == target)
        return;
    const int property = int(m_entity->attributes().size()) + relationship;
    if (record)
        recordOriginal(property);
    // This side is complete before either partner is touched. The old partner then lets go of this
    // object before the new one takes it.
    relation.one = target;
    if (record && m_context)
        m_context->objectChanged(this, property);
    const int inverse = m_entity->inverseIndex(relationship);
    if (old)
        old->unlinkInverse(inverse, this, record);
    if (target)
        target->linkInverse(inverse, this, record);
}

void ManagedObject::insertIntoMany(int relationship, ManagedObject* target, bool record)
{
    Relation& relation = this->relation(relationship);
    // A to-many list holds a partner once, so adding it again is not a change.
    if (!relationReady(relationship, relation) || relation.many.contains(target))
        return;
    const int property = int(m_entity->attributes().size()) + relationship;
    if (record)
        recordOriginal(property);
    relation.many.append(target);
    if (record && m_context)
        m_context->objectChanged(this, property);
    // When the inverse is to-one, the target also leaves its previous owner. If N is in F1's list
    // and is added to F2's, F2 appends N, N then points at F2, and F1 drops N through
    // unlinkInverse().
    target->linkInverse(m_entity->inverseIndex(relationship), this, record);
}

void ManagedObject::eraseFromMany(int relationship, ManagedObject* target, bool record)
{
    Relation& relation = this->relation(relationship);
    // Erasing an object that is not a partner ends here, before an original is recorded.
    if (!relationReady(relationship, relation) || !relation.many.contains(target))
        return;
    const int property = int(m_entity->attributes().size()) + relationship;
    if (record)
        recordOriginal(property);
    relation.many.removeAll(target);
    if (record && m_context)
        m_context->objectChanged(this, property);
    target->unlinkInverse(m_entity->inverseIndex(relationship), this, record);
}

void ManagedObject::linkInverse(int relationship, ManagedObject* partner, bool record)
{
    // A negative index means that the relationship has no inverse to keep in step.
    if (relationship < 0)
        return;
    const bool toMany = m_entity->relationships()[relationship].toMany;
    // A to-many side that is not in memory is not read for this: it is read with the change
    // when asked for. It is still marked changed, so that a join table is written.
    Relation& relation = toMany ? m_relations[relationship] : this->relation(relationship);
    const QString& name = m_entity->relationships()[relationship].name;
    const int property = int(m_entity->attributes().size()) + relationship;
    if (toMany) {
        // Membership is known only for a loaded list; an unloaded one goes on and is marked
        // changed even if the partner is already stored there.
        if (relation.loaded && relation.many.contains(partner))
            return;
        emit willChange(name);
        if (record)
            recordOriginal(property);
        if (relation.loaded)
            relation.many.append(partner);
    } else {
        // A to-one side is read first, unlike a to-many side, because the partner it gives up must
        // be told.
        ManagedObject* old = relation.one;
        if (old == partner)
            return;
        emit willChange(name);
        if (record)
            recordOriginal(property);
        relation.one = partner;
        if (old)
            old->unlinkInverse(m_entity->inverseIndex(relationship), this, record);
    }
    if (record && m_context)
        m_context->objectChanged(this, property);
    emit didChange(name);
}

void ManagedObject::unlinkInverse(int relationship, ManagedObject* partner, bool record)
{
    if (relationship < 0)
        return;
    const bool toMany = m_entity->relationships()[relationship].toMany;
    Relation& relation = toMany ? m_relations[relationship] : this->relation(relationship);
    // The link is already gone, or a to-one side points at someone else by now; clearing it would
    // break that newer link.
    if (relation.loaded && (toMany ? !relation.many.contains(partner) : relation.one != partner))
        return;
    // A to-one side still unloaded after the attempt to read it has no known partner, so it is
    // left as it is.
    if (!toMany && !relation.loaded)
        return;
    const QString& name = m_entity->relationships()[relationship].name;
    const int property = int(m_entity->attributes().size()) + relationship;
    emit willChange(name);
    if (record)
        recordOriginal(property);
    if (toMany)
        relation.many.removeAll(partner); // nothing when not in memory
    else
        relation.one = nullptr;
    if (record && m_context)
        m_context->objectChanged(this, property);
    emit didChange(name);
}

QVariant ManagedObject::value(QStringView key) const
{
    const int attribute = m_entity->attributeIndex(key);
    if (attribute >= 0)
        return attributeValue(attribute);
    const int relationship = m_entity->relationshipIndex(key);
    if (relationship < 0)
        return {};
    if (m_entity->relationships()[relationship].toMany)
        return QVariant::fromValue(relation(relationship).many);
    // An empty to-one relationship gives a valid variant holding a null pointer, whereas an
    // unknown key gives an invalid variant.
    return QVariant::fromValue(relation(relationship).one);
}

void ManagedObject::setValue(QStringView key, const QVariant& value)
{
    const QString name = key.toString();
    // The will/did pair surrounds each call, even when the setter refuses the value or finds it
    // equal.
    willChangeValue(name);
    const int relationship = m_entity->relationshipIndex(key);
    // Unknown keys take this branch too, and setPrimitiveValue() logs them.
    if (relationship < 0)
        setPrimitiveValue(key, value);
    else if (m_entity->relationships()[relationship].toMany)
        setToMany(key, value.value<QList<ManagedObject*>>());
    else
        setToOne(key, qobject_cast<ManagedObject*>(value.value<QObject*>()));
    didChangeValue(name);
}

std::optional<QString> ManagedObject::stringValue(QStringView key) const
{
    const QVariant value = primitiveValue(key);
    // The typed getters test the held type instead of converting: a number is not returned as
    // text, and a missing value gives nullopt, not an empty string.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

using ValueComparison::isIntegerKind;

std::optional<qint64> ManagedObject::integerValue(QStringView key) const
{
    const QVariant value = primitiveValue(key);
    if (isIntegerKind(value))
        return value.toLongLong();
    return std::nullopt;
}

std::optional<double> ManagedObject::doubleValue(QStringView key) const
{
    const QVariant value = primitiveValue(key);
    // Integers are accepted and widened, so 3 gives 3.0; beyond 2^53 a double cannot hold every
    // integer exactly.
    if (isIntegerKind(value) || value.metaType().id() == QMetaType::Double ||
        value.metaType().id() == QMetaType::Float)
        return value.toDouble();
    return std::nullopt;
}

std::optional<bool> ManagedObject::boolValue(QStringView key) const
{
    const QVariant value = primitiveValue(key);
    // Integers count as flags: 0 is false and any other number, such as 2, is true. A missing
    // value stays nullopt, so callers can choose their own default.
    if (value.metaType().id() == QMetaType::Bool || isIntegerKind(value))
        return value.toLongLong() != 0;
    return std::nullopt;
}

std::optional<QDateTime> ManagedObject::dateValue(QStringView key) const
{
    const QVariant value = primitiveValue(key);
    // A QDateTime that is held but invalid is treated as missing.
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return std::nullopt;
}

std::optional<QByteArray> ManagedObject::dataValue(QStringView key) const
{
    const QVariant value = primitiveValue(key);
    // An empty byte array is still a value and differs from nullopt.
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

// False means the key names no property. An attribute without a value returns true with an invalid
// scalar. Only the member of `out` that belongs to `kind` is set, so read `kind` first.
bool ManagedObject::valueForKey(QStringView key, KeyValue& out) const
{
    const int attribute = m_entity->attributeIndex(key);
    if (attribute >= 0) {
        out.kind = KeyValue::Kind::Scalar;
        out.scalar = attributeValue(attribute);
        return true;
    }
    const int relationship = m_entity->relationshipIndex(key);
    if (relationship < 0)
        return false;
    const Relation& relation = this->relation(relationship);
    if (m_entity->relationships()[relationship].toMany) {
        out.kind = KeyValue::Kind::Objects;
        // Cleared because the caller may pass the same `out` for several objects.
        out.objects.clear();
        for (const ManagedObject* object : relation.many)
            out.objects.append(object);
    } else {
        out.kind = KeyValue::Kind::Object;
        out.object = relation.one;
    }
    return true;
}

QVariant ManagedObject::identity() const
{
    // Holds the ID by value, so the result does not depend on the object staying in memory.
    return QVariant::fromValue(objectID());
}

} // namespace Platform
