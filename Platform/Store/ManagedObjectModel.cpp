/*
 * Resolves the relationships of a model once, at construction, so that an entity's destinations
 * and inverses can be reached by relationship index. Mismatches are gathered as text in m_error
 * and do not stop the construction.
 */
#include "ManagedObjectModel.h"

namespace Platform {

ManagedObjectModel::ManagedObjectModel(QString name, QList<EntityDescription> entities)
    : m_name(std::move(name)), m_entities(std::move(entities))
{
    for (EntityDescription& entity : m_entities) {
        // Objects keep one bit per large attribute.
        for (qsizetype a = 64; a < entity.m_attributes.size(); ++a)
            if (entity.m_attributes[a].large)
                m_error += QStringLiteral("%1.%2 is large but not among the first 64 attributes; ")
                               .arg(entity.name(), entity.m_attributes[a].name);
        for (const RelationshipDescription& relationship : entity.m_relationships) {
            const EntityDescription* destination = this->entity(relationship.destination);
            const int inverse = destination ? destination->relationshipIndex(relationship.inverse) : -1;
            if (inverse < 0 || destination->m_relationships.at(inverse).inverse != relationship.name ||
                destination->m_relationships.at(inverse).destination != entity.name()) {
                m_error +=
                    QStringLiteral("%1.%2 has no matching inverse; ").arg(entity.name(), relationship.name);
            }
            // Appended even after a mismatch, as null or -1 where nothing was found, so that
            // position r in both lists belongs to relationship r. The pointers lead into
            // m_entities, which therefore must not be resized or reallocated afterwards.
            entity.m_destinations.append(destination);
            entity.m_inverses.append(inverse);
        }
    }
}

const EntityDescription* ManagedObjectModel::entity(QStringView name) const
{
    for (const EntityDescription& entity : m_entities)
        if (entity.name() == name)
            return &entity;
    return nullptr;
}

} // namespace Platform
