#pragma once

// How the model maps onto SQLite tables; private to the store.
//
// Each entity is a table named after it, keyed by "Z_PK" (the object key as text), with one
// column per attribute and per to-one relationship (the partner's key). A to-many relationship
// whose inverse is to-one is read from that inverse's column; one whose inverse is to-many too
// lives in a join table of its own. The history lies in "Z_HISTORYTRANSACTION" and
// "Z_HISTORYCHANGE"; "Z_METADATA" holds the store's identifier.

#include "EntityDescription.h"
#include "ManagedObjectModel.h"
#include "StoreResult.h"

#include <QString>

namespace Platform {

class SqliteConnection;

namespace StoreSchema {

QString quoted(const QString& identifier);
QString table(const EntityDescription& entity);
// Whether this side of a many-to-many relationship owns the join table.
bool ownsJoinTable(const EntityDescription& entity, int relationship);
bool isManyToMany(const EntityDescription& entity, int relationship);
// The join table of a many-to-many relationship, whichever side asks; columns "source" (the
// owning side's key) and "target".
QString joinTable(const EntityDescription& entity, int relationship);

// Creates what is missing (tables, columns, indexes), and returns the store's identifier.
StoreResult<QString> prepare(SqliteConnection& connection, const ManagedObjectModel& model);

// Converts a stored value to the attribute's type; a value of another kind stays as it is, so
// that typed reads fall back.
QVariant fromStored(QVariant stored, AttributeType type);

} // namespace StoreSchema
} // namespace Platform
