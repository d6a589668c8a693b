#include "EntityDescription.h"

namespace Platform {

EntityDescription::EntityDescription(QString name, QList<AttributeDescription> attributes,
                                     QList<RelationshipDescription> relationships, Factory factory)
    : m_name(std::move(name)), m_attributes(std::move(attributes)), m_relationships(std::move(relationships)),
      m_factory(std::move(factory))
{
    for (int i = 0; i < m_attributes.size(); ++i)
        m_propertyIndex.insert(m_attributes[i].name, i);
    for (int i = 0; i < m_relationships.size(); ++i)
        m_propertyIndex.insert(m_relationships[i].name, int(m_attributes.size()) + i);
}

int EntityDescription::propertyIndex(QStringView key) const
{
    const auto found = m_propertyIndex.constFind(key.toString());
    return found == m_propertyIndex.cend() ? -1 : *found;
}

int EntityDescription::attributeIndex(QStringView key) const
{
    const int index = propertyIndex(key);
    return index < m_attributes.size() ? index : -1;
}

int EntityDescription::relationshipIndex(QStringView key) const
{
    const int index = propertyIndex(key);
    return index < m_attributes.size() ? -1 : index - int(m_attributes.size());
}

QStringList EntityDescription::propertyNames() const
{
    QStringList names;
    for (const auto& attribute : m_attributes)
        names.append(attribute.name);
    for (const auto& relationship : m_relationships)
        names.append(relationship.name);
    return names;
}

} // namespace Platform
