/*
 * Brings a store's tables in line with the model and settles how tables and join tables are named.
 * prepare checks the names, then runs prepareEntity for each entity, prepareHistory and
 * storeIdentifier inside one transaction. The steps add only what is absent, so repeating them is
 * harmless, and columns the model no longer has stay in place. ownsJoinTable decides which side of
 * a relationship creates the join table, and joinTable leads the other side to the same name.
 * fromStored serves the way back, turning raw column values into the attribute's type.
 */
#include "StoreSchema.h"

#include "SqliteConnection.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

namespace Platform::StoreSchema {

namespace {

// The types match what SqliteConnection binds: Booleans as integers and dates as seconds in a
// REAL. An existing column keeps its declared type even when the attribute's type changes, because
// prepareEntity looks only at names.
QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String: return QStringLiteral("TEXT");
    case AttributeType::Boolean:
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64: return QStringLiteral("INTEGER");
    case AttributeType::Double:
    case AttributeType::Date: return QStringLiteral("REAL");
    case AttributeType::Binary: return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

// Expects a table name that is already quoted. Column 1 of each table_info row is the column's
// name.
StoreResult<QSet<QString>> existingColumns(SqliteConnection& connection, const QString& table)
{
    QSet<QString> names;
    // table_info cannot take a bound table name; the name comes from the model, never from data.
    if (auto failure = connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(table), {},
                                        [&](const QVariantList& row) { names.insert(row.value(1).toString()); }))
        return *failure;
    return names;
}

StoreStatus prepareEntity(SqliteConnection& connection, const EntityDescription& entity)
{
    const QString name = table(entity);
    // The table starts with its key alone and gains the rest through ALTER TABLE, so a new store
    // and one from an earlier model take the same path.
    if (auto failure = connection.run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Z_PK TEXT PRIMARY KEY)").arg(name)))
        return failure;
    auto columns = existingColumns(connection, name);
    if (!columns)
        return StoreError{columns.error()};
    // The set of columns is read once and not updated after an addition, so a property name may
    // occur only once in an entity; a second ALTER TABLE for it would fail.
    auto addColumn = [&](const QString& column, const QString& type) -> StoreStatus {
        if (columns->contains(column))
            return {};
        return connection.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(name, quoted(column), type));
    };
    for (const AttributeDescription& attribute : entity.attributes()) {
        if (auto failure = addColumn(attribute.name, columnType(attribute.type)))
            return failure;
        if (attribute.indexed)
            if (auto failure = connection.run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                                  .arg(quoted(entity.name() + u'_' + attribute.name), name,
                                                       quoted(attribute.name))))
                return failure;
    }
    for (int r = 0; r < entity.relationships().size(); ++r) {
        const RelationshipDescription& relationship = entity.relationships()[r];
        // A to-one relationship stores the partner's key in this table, and the index lets the
        // inverse find its rows by that key without a full scan. A to-many relationship with a
        // to-one inverse matches neither branch and creates nothing here.
        if (!relationship.toMany) {
            if (auto failure = addColumn(relationship.name, QStringLiteral("TEXT")))
                return failure;
            if (auto failure = connection.run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                                  .arg(quoted(entity.name() + u'_' + relationship.name), name,
                                                       quoted(relationship.name))))
                return failure;
        } else if (ownsJoinTable(entity, r)) {
            const QString join = joinTable(entity, r);
            // The primary key rules out duplicate pairs and also serves lookups by source. It
            // cannot serve lookups by target alone, hence the second index below.
            if (auto failure = connection.run(
                    QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (source TEXT NOT NULL, target TEXT NOT NULL, "
                                   "PRIMARY KEY (source, target))")
                        .arg(join)))
                return failure;
            if (auto failure = connection.run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (target)")
                                                  .arg(quoted(entity.name() + u'_' + relationship.name + QStringLiteral("_target")),
                                                       join)))
                return failure;
        }
    }
    return {};
}

StoreStatus prepareHistory(SqliteConnection& connection)
{
    // AUTOINCREMENT keeps SQLite from giving a deleted row's number to a later one, so numbers
    // keep rising even after old history is removed.
    if (auto failure = connection.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Z_HISTORYTRANSACTION (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, "
            "timestamp INTEGER NOT NULL, author TEXT, contextName TEXT)")))
        return failure;
    if (auto failure = connection.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Z_HISTORYCHANGE (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, "
            "transactionID INTEGER NOT NULL, entity TEXT NOT NULL, objectKey TEXT NOT NULL, changeType INTEGER NOT "
            "NULL, updatedProperties TEXT)")))
        return failure;
    return connection.run(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS Z_HISTORYCHANGE_transaction ON Z_HISTORYCHANGE (transactionID)"));
}

// Returns the identifier already stored, or makes and stores one. Being run inside prepare's write
// transaction, a second connection waits and then reads the first one's identifier instead of
// making its own.
StoreResult<QString> storeIdentifier(SqliteConnection& connection)
{
    if (auto failure = connection.run(
            QStringLiteral("CREATE TABLE IF NOT EXISTS Z_METADATA (key TEXT PRIMARY KEY, value)")))
        return *failure;
    auto stored = connection.scalar(QStringLiteral("SELECT value FROM Z_METADATA WHERE key = ?"),
                                    {QStringLiteral("identifier")});
    if (!stored)
        return StoreError{stored.error()};
    // A missing row, a NULL and a text that is no UUID all parse to a null UUID and lead to a new
    // identifier. The row may therefore exist already, which is why the insert below replaces.
    const QUuid existing = QUuid::fromString(stored->toString());
    if (!existing.isNull())
        return existing.toString(QUuid::WithoutBraces);
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (auto failure = connection.run(QStringLiteral("INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES (?, ?)"),
                                      {QStringLiteral("identifier"), made}))
        return *failure;
    return made;
}

} // namespace

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    // Doubling is how SQL escapes a quote inside a quoted identifier: a"b becomes "a""b".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString table(const EntityDescription& entity) { return quoted(entity.name()); }

bool isManyToMany(const EntityDescription& entity, int relationship)
{
    const EntityDescription* destination = entity.destination(relationship);
    const int inverse = entity.inverseIndex(relationship);
    // The checks run left to right: the destination and the inverse index are tested before they
    // are used to look up the other side.
    return entity.relationships()[relationship].toMany && destination && inverse >= 0
           && destination->relationships()[inverse].toMany;
}

bool ownsJoinTable(const EntityDescription& entity, int relationship)
{
    if (!isManyToMany(entity, relationship))
        return false;
    // Both sides compare the same two texts from opposite ends. For Note.tags and Tag.notes,
    // "Note.tags" sorts first, so Note gets true and Tag gets false. The comparison ignores the
    // locale, so the owner does not change between machines.
    const QString mine = entity.name() + u'.' + entity.relationships()[relationship].name;
    const RelationshipDescription& other = entity.destination(relationship)->relationships()[entity.inverseIndex(relationship)];
    return mine < entity.relationships()[relationship].destination + u'.' + other.name;
}

QString joinTable(const EntityDescription& entity, int relationship)
{
    if (ownsJoinTable(entity, relationship))
        return quoted(QStringLiteral("Z_%1_%2").arg(entity.name(), entity.relationships()[relationship].name));
    const EntityDescription* destination = entity.destination(relationship);
    // The other side is asked through the inverse. Tag.notes does not own the table, so the call
    // repeats for Note.tags, which does, and both get "Z_Note_tags".
    return joinTable(*destination, entity.inverseIndex(relationship));
}

StoreResult<QString> prepare(SqliteConnection& connection, const ManagedObjectModel& model)
{
    // Names must begin with a letter and go on with letters, digits or underscores: "title2"
    // passes, "2nd" and "_id" do not. This runs before the transaction, so a refused model changes
    // nothing in the store.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    for (const EntityDescription& entity : model.entities()) {
        const QStringList names = entity.propertyNames() << entity.name();
        for (const QString& name : names)
            if (!identifier.match(name).hasMatch())
                return StoreError{QStringLiteral("The model uses the name \"%1\", which is no identifier").arg(name)};
    }
    QString identifierText;
    // SQLite rolls back table changes like any others, so a failure halfway leaves the store as it
    // was.
    const StoreStatus status = connection.transaction([&]() -> StoreStatus {
        for (const EntityDescription& entity : model.entities())
            if (auto failure = prepareEntity(connection, entity))
                return failure;
        if (auto failure = prepareHistory(connection))
            return failure;
        auto id = storeIdentifier(connection);
        if (!id)
            return StoreError{id.error()};
        identifierText = *id;
        return {};
    });
    if (status)
        return *status;
    return identifierText;
}

QVariant fromStored(QVariant stored, AttributeType type)
{
    // NULL arrives as an invalid value, matches none of the kinds tested below and stays invalid,
    // so it does not turn into false or 1970.
    const int kind = stored.metaType().id();
    switch (type) {
    case AttributeType::Boolean:
        return kind == QMetaType::LongLong ? QVariant(stored.toLongLong() != 0) : stored;
    case AttributeType::Double: return kind == QMetaType::LongLong ? QVariant(stored.toDouble()) : stored;
    case AttributeType::Date:
        // Whole seconds may come back as an integer, so both kinds are accepted. Rounding is
        // needed because seconds times 1000 can land just under the whole millisecond, and cutting
        // it off would lose one.
        if (kind == QMetaType::LongLong || kind == QMetaType::Double)
            return QDateTime::fromMSecsSinceEpoch(qRound64(stored.toDouble() * 1000.0), Qt::UTC);
        return stored;
    default: return stored;
    }
}

} // namespace Platform::StoreSchema
