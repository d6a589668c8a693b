#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace Platform {

class ManagedObject;
class ManagedObjectContext;

enum class AttributeType { String, Boolean, Integer16, Integer32, Integer64, Double, Date, Binary };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
    // Gets an SQLite index, for look-ups and counts that must not scan.
    bool indexed = false;
    // Texts, archives, images: read only when the object's value is asked for, and let go again
    // when the object is turned back into a fault, so that fetched objects stay small.
    bool large = false;
};

struct RelationshipDescription {
    QString name;
    QString destination; // entity name
    QString inverse;     // relationship name in the destination
    bool toMany = false;
};

// One entity of a model: its attributes and relationships (properties, in this order) and the
// class that represents its objects.
class EntityDescription {
public:
    using Factory = std::function<ManagedObject*(const EntityDescription&, ManagedObjectContext*)>;

    EntityDescription(QString name, QList<AttributeDescription> attributes,
                      QList<RelationshipDescription> relationships, Factory factory = {});

    const QString& name() const { return m_name; }
    const QList<AttributeDescription>& attributes() const { return m_attributes; }
    const QList<RelationshipDescription>& relationships() const { return m_relationships; }
    const Factory& factory() const { return m_factory; }

    // Attributes first, then relationships; -1 when the entity has no such property.
    int propertyIndex(QStringView key) const;
    int attributeIndex(QStringView key) const;
    int relationshipIndex(QStringView key) const;
    QStringList propertyNames() const;

    // Filled in by the model: the destination entity and the inverse's index there.
    const EntityDescription* destination(int relationship) const { return m_destinations.at(relationship); }
    int inverseIndex(int relationship) const { return m_inverses.at(relationship); }

private:
    friend class ManagedObjectModel;

    QString m_name;
    QList<AttributeDescription> m_attributes;
    QList<RelationshipDescription> m_relationships;
    Factory m_factory;
    QList<const EntityDescription*> m_destinations;
    QList<int> m_inverses;
};

} // namespace Platform
