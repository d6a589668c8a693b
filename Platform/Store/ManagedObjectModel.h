#pragma once

#include "EntityDescription.h"
#include "StoreResult.h"

#include <QList>
#include <QString>

namespace Platform {

// The entities of a store. Every relationship names an inverse that names it back.
class ManagedObjectModel {
public:
    ManagedObjectModel(QString name, QList<EntityDescription> entities);
    ManagedObjectModel(const ManagedObjectModel&) = delete;
    ManagedObjectModel& operator=(const ManagedObjectModel&) = delete;

    const QString& name() const { return m_name; }
    const QList<EntityDescription>& entities() const { return m_entities; }
    const EntityDescription* entity(QStringView name) const;

    // Empty when the model is sound; otherwise what is wrong with it.
    const QString& error() const { return m_error; }

private:
    QString m_name;
    QList<EntityDescription> m_entities;
    QString m_error;
};

} // namespace Platform
