#pragma once

#include "Platform/PropertyList/PropertyList.h"

#include <utility>

namespace Platform {

// The contents of a property-list value; the readers build them directly.
struct PropertyList::Node {
    Type type = Type::None;
    bool boolean = false;
    qint64 integer = 0;
    double real = 0;
    QString string;
    QByteArray data;
    QDateTime date;
    QList<PropertyList> items;                        // an array's items, a dictionary's values
    QStringList keys;                                 // a dictionary's keys, parallel to items

    static PropertyList make(Node node) { return PropertyList(std::make_shared<Node>(std::move(node))); }
};

} // namespace Platform
