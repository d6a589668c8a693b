#pragma once

#include "ObjectID.h"
#include "Predicate.h"
#include "SortDescriptor.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace Platform {

// What to fetch from a context: the objects of one entity that meet the predicate, in the order
// of the sort descriptors (key paths; nil sorts first), at most fetchLimit of them (0: all).
struct FetchRequest {
    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    qsizetype fetchLimit = 0;

    FetchRequest() = default;
    explicit FetchRequest(QString entity, Predicate condition = {}, QList<SortDescriptor> order = {},
                          qsizetype limit = 0)
        : entityName(std::move(entity)), predicate(std::move(condition)), sortDescriptors(std::move(order)),
          fetchLimit(limit)
    {
    }
};

// The values of a few attributes of one object, read without making the object.
struct FetchedValues {
    ObjectID objectID;
    QVariantList values; // in the order asked for; invalid = missing
};

} // namespace Platform
