/*
 * Finds an entity's properties by name in one numbering, attributes from 0 and relationships
 * straight after them, and splits that numbering into separate attribute and relationship indexes.
 */
#include "EntityDescription.h"

namespace Platform {

EntityDescription::EntityDescription(QString name, QList<AttributeDescription> attributes,
                                     QList<RelationshipDescription> relationships, Factory factory)
    : m_name(std::move(name)), m_attributes(std::move(attributes)), m_relationships(std::move(relationships)),
      m_factory(std::move(factory))
{
}

int EntityDescription::propertyIndex(QStringView key) const
{
    // Entities have a handful of properties: a scan is faster than hashing a copy of the key.
    for (int i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i].name == key)
            return i;
    for (int i = 0; i < m_relationships.size(); ++i)
        if (m_relationships[i].name == key)
            return int(m_attributes.size()) + i;
    return -1;
}

int EntityDescription::attributeIndex(QStringView key) const
{
    const int index = propertyIndex(key);
    // An unknown key's -1 is below the attribute count too, so it passes through unchanged.
    return index < m_attributes.size() ? index : -1;
}

int EntityDescription::relationshipIndex(QStringView key) const
{
    const int index = propertyIndex(key);
    // Takes the attributes off the combined index: with 3 attributes, property 4 is relationship
    // 1, while properties 0 to 2 and the unknown -1 give -1.
    return index < m_attributes.size() ? -1 : index - int(m_attributes.size());
}

QStringList EntityDescription::propertyNames() const
{
    // The order must match propertyIndex(), because a property's index is used to look up its name
    // in this list.
    QStringList names;
    for (const auto& attribute : m_attributes)
        names.append(attribute.name);
    for (const auto& relationship : m_relationships)
        names.append(relationship.name);
    return names;
}

} // namespace Platform
