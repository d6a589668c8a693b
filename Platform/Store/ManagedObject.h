#pragma once

#include "EntityDescription.h"
#include "ObjectID.h"
#include "Platform/Dispatch.h"
#include "PredicateSubject.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <memory>
#include <optional>

namespace Platform {

class ManagedObjectContext;
struct FaultBatch;

// One object of a context. Attributes are QVariants by key (an invalid value is a missing one);
// relationships are other objects of the same context, their inverses kept in step. Entity classes
// add typed accessors on top. The context owns its objects; an object that has been deleted and
// saved, or whose insertion was undone, stays in memory but is no longer alive.
//
// A fetched object starts as a fault: its attribute values are read from the store when one of
// them is first asked for (together with the other faults of the same fetch), its large values
// only when they are asked for. ManagedObjectContext::refreshObject turns it back into a fault.
class ManagedObject : public QObject, public PredicateSubject {
    Q_OBJECT
public:
    ManagedObject(const EntityDescription& entity, ManagedObjectContext* context);
    ~ManagedObject() override;

    const EntityDescription& entity() const { return *m_entity; }
    ObjectID objectID() const;
    // The owning context; null once the object is no longer alive.
    ManagedObjectContext* managedObjectContext() const { return m_context; }

    bool isInserted() const { return m_inserted; }
    bool isDeleted() const { return m_deleted; }
    bool isUpdated() const { return !m_inserted && !m_deleted && m_originals && !m_originals->isEmpty(); }
    bool hasChanges() const { return m_inserted || m_deleted || (m_originals && !m_originals->isEmpty()); }
    // Registered in a context and not deleted: safe for a delayed step to touch.
    bool isAlive() const { return m_context != nullptr && !m_deleted; }
    // A guard for Platform::Dispatch that follows isAlive().
    Guard guard() const;
    // Whether the attribute values have not been read yet (or were let go again).
    bool isFault() const { return !m_filled; }
    // Whether the attribute's value is in memory: reading it asks the store nothing.
    bool holdsValue(QStringView key) const;
    // The keys changed since the last save.
    QSet<QString> changedKeys() const;

    // Attributes, without change notifications. Setting records the change in the context.
    QVariant primitiveValue(QStringView key) const;
    void setPrimitiveValue(QStringView key, const QVariant& value);

    // Relationships, without notifications for this object's own key (the inverse side is
    // notified). Inverses are kept in step.
    ManagedObject* toOne(QStringView key) const;
    void setToOne(QStringView key, ManagedObject* target);
    QList<ManagedObject*> toMany(QStringView key) const;
    void setToMany(QStringView key, const QList<ManagedObject*>& targets);
    void addToMany(QStringView key, ManagedObject* target);
    void removeFromMany(QStringView key, ManagedObject* target);

    // Key-value access: any property, wrapped in will-change and did-change notifications. A
    // to-one value is a ManagedObject*, a to-many value a QList<ManagedObject*>.
    QVariant value(QStringView key) const;
    void setValue(QStringView key, const QVariant& value);

    void willChangeValue(const QString& key) { emit willChange(key); }
    void didChangeValue(const QString& key) { emit didChange(key); }

    // Typed reads: nothing when the value is missing or of another type.
    std::optional<QString> stringValue(QStringView key) const;
    std::optional<qint64> integerValue(QStringView key) const;
    std::optional<double> doubleValue(QStringView key) const;
    std::optional<bool> boolValue(QStringView key) const;
    std::optional<QDateTime> dateValue(QStringView key) const;
    std::optional<QByteArray> dataValue(QStringView key) const;

    // PredicateSubject
    bool valueForKey(QStringView key, KeyValue& out) const override;
    QVariant identity() const override;

protected:
    // Hooks for entity classes: after the object was inserted into a context, or loaded from the store.
    virtual void awakeFromInsert() {}
    virtual void awakeFromFetch() {}

signals:
    void willChange(const QString& key);
    void didChange(const QString& key);

private:
    friend class ManagedObjectContext;
    friend class ContextState;

    struct Relation {
        ManagedObject* one = nullptr;
        QList<ManagedObject*> many;
        bool loaded = false; // read from the store (or known, for new objects)
    };
    struct Original {
        QVariant attribute;
        Relation relation;
    };

    void recordOriginal(int property);
    // The value of an attribute, read from the store first when it is not in memory.
    const QVariant& attributeValue(int attribute) const;
    bool holdsValue(int attribute) const;
    // A relationship, read from the store first when it is not in memory.
    Relation& relation(int relationship) const;
    bool relationReady(int relationship, const Relation& relation) const;
    // Relationship edits at the level of one side; `record` is false for merges and rollbacks.
    void linkInverse(int relationship, ManagedObject* partner, bool record);
    void unlinkInverse(int relationship, ManagedObject* partner, bool record);
    void assignToOne(int relationship, ManagedObject* target, bool record);
    void insertIntoMany(int relationship, ManagedObject* target, bool record);
    void eraseFromMany(int relationship, ManagedObject* target, bool record);
    int relationshipOrWarn(QStringView key) const;
    bool canRelate(int relationship, const ManagedObject* target) const;

    const EntityDescription* m_entity;
    ManagedObjectContext* m_context;
    QUuid m_key;
    QList<QVariant> m_values; // empty while a fault
    QList<Relation> m_relations;
    std::unique_ptr<QHash<int, Original>> m_originals;
    // The fetch this fault came from: touching one fills its neighbours in the same query.
    std::shared_ptr<FaultBatch> m_batch;
    qsizetype m_batchIndex = 0;
    qsizetype m_slot = -1;
    qint64 m_rowid = 0;        // the row's place in the store, for store order; 0 until known
    quint64 m_largeLoaded = 0; // one bit per large attribute that is in memory
    bool m_filled = false;
    bool m_inserted = false;
    bool m_deleted = false;
};

} // namespace Platform

Q_DECLARE_METATYPE(QList<Platform::ManagedObject*>)
