#pragma once

#include "Platform/Store/ManagedObject.h"

#include <QList>

namespace Quillet {

// The members of a to-many relationship as objects of their entity class.
template <typename T>
QList<T*> objectsOfClass(const QList<Platform::ManagedObject*>& objects)
{
    QList<T*> out;
    out.reserve(objects.size());
    for (Platform::ManagedObject* object : objects)
        if (T* typed = qobject_cast<T*>(object))
            out.append(typed);
    return out;
}

} // namespace Quillet
