/*
 * Runs SQL on one SQLite handle and reports failures as values instead of throwing. Work passes
 * through query, which fetches a compiled statement from prepared, binds the values, steps through
 * the rows and hands each to the handler; run and scalar are thin forms of it, and transaction
 * brackets the caller's work with run. Compiled statements stay cached under their SQL text until
 * the connection is destroyed, so anything that varies belongs in the bindings. The handle is
 * opened without SQLite's own mutex, so two threads must not use one connection at the same time.
 */
#include "SqliteConnection.h"

#include "Platform/Paths.h"
#include "SqlPredicate.h"
#include "ValueComparison.h"

#include <QDateTime>
#include <sqlite3.h>

namespace Platform {

namespace {

int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // Nil has to be caught first: the conversions below would turn it into 0 or an empty text
    // instead of NULL.
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index);
    if (ValueComparison::isIntegerKind(value) || value.metaType().id() == QMetaType::Bool)
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QDateTime:
        // Dates are stored as seconds since 1970 with a fraction, so 1500 ms becomes 1.5.
        // StoreSchema::fromStored multiplies by 1000 again; the two must change together.
        return sqlite3_bind_double(statement, index, double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0);
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The local buffer is
        // destroyed on return, well before the statement is stepped.
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

QVariant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return {};
    }
}

// The store holds the user's own texts. SQLite gives its journal files the mode of the store,
// so a store made 0600 before SQLite first opens it keeps all of them private; files of an
// older version, made 0644, are tightened.
void makeStoreFilesPrivate(const QString& path, bool create)
{
    // An empty path or ":memory:" opens a database with no named file, so there is no mode to set.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("file:")))
        return;
    Paths::ensurePrivateFile(path, create);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        Paths::ensurePrivateFile(path + QLatin1String(suffix), false);
}

} // namespace

StoreResult<std::shared_ptr<SqliteConnection>> SqliteConnection::open(const QString& path, bool create,
                                                                      int busyTimeoutMs)
{
    makeStoreFilesPrivate(path, create);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is read before the handle is closed, because it belongs to the handle.
        // SQLite usually supplies a handle even when opening fails, and that handle must be closed
        // too; closing null does nothing.
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return StoreError{QStringLiteral("The store at %1 could not be opened: %2").arg(path, message)};
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    if (SqlPredicate::registerFunctions(db) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return StoreError{QStringLiteral("The store at %1 could not be opened: %2").arg(path, message)};
    }
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(db, busyTimeoutMs));
}

SqliteConnection::~SqliteConnection()
{
    // Statements go before the handle: sqlite3_close_v2 keeps a connection with unfinalized
    // statements alive, and with it the open file.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

StoreError SqliteConnection::error(const QString& what) const
{
    // SQLite reports only its latest failure, so this must be called before any other call on the
    // handle.
    const int code = sqlite3_extended_errcode(m_db);
    // The low byte of an extended code is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff gives 5, which is SQLITE_BUSY.
    return StoreError{
        QStringLiteral("%1: %2 (code %3)").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))).arg(code),
        (code & 0xff) == SQLITE_BUSY};
}

StoreResult<sqlite3_stmt*> SqliteConnection::prepared(const QString& sql)
{
    // The returned statement stays owned by the cache; callers reset it but never finalize it.
    if (sqlite3_stmt* cached = m_statements.value(sql))
        return cached;
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK)
        return error(QStringLiteral("The store could not prepare a statement"));
    m_statements.insert(sql, statement);
    return statement;
}

StoreStatus SqliteConnection::query(const QString& sql, const QVariantList& bindings,
                                    const RowHandler& handler)
{
    auto statement = prepared(sql);
    if (!statement)
        return StoreError{statement.error()};
    sqlite3_stmt* s = *statement;
    // A cached statement may still carry the state of its last use. For the same reason a handler
    // must not run the same SQL text on this connection, as that would restart the statement being
    // stepped here.
    sqlite3_reset(s);
    // A reset keeps the old bindings. Clearing them makes a parameter without a value NULL rather
    // than whatever the previous call bound.
    sqlite3_clear_bindings(s);
    for (int i = 0; i < bindings.size(); ++i) {
        if (bindValue(s, i + 1, bindings[i]) != SQLITE_OK)
            return error(QStringLiteral("The store could not bind a value"));
    }
    const int columns = sqlite3_column_count(s);
    QVariantList row;
    row.resize(columns);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (!handler)
            continue;
        // Each column is written anew for each row, which is what lets a handler move values out
        // of the shared list.
        for (int c = 0; c < columns; ++c)
            row[c] = columnValue(s, c);
        handler(row);
    }
    StoreStatus status;
    if (rc != SQLITE_DONE)
        status = error(QStringLiteral("The store could not be read or written"));
    // Until the reset, a statement that stopped early can hold its locks. The error was taken
    // above, before this call.
    sqlite3_reset(s);
    return status;
}

StoreStatus SqliteConnection::run(const QString& sql, const QVariantList& bindings)
{
    return query(sql, bindings, {});
}

StoreResult<QVariant> SqliteConnection::scalar(const QString& sql, const QVariantList& bindings)
{
    // Stays invalid when there is no row, which looks the same as a stored NULL. With several rows
    // the last one wins.
    QVariant value;
    if (auto failure = query(sql, bindings, [&](const QVariantList& row) { value = row.value(0); }))
        return *failure;
    return value;
}

StoreStatus SqliteConnection::transaction(const std::function<StoreStatus()>& work, bool write,
                                          std::optional<int> writerWaitMs)
{
    if (writerWaitMs)
        sqlite3_busy_timeout(m_db, *writerWaitMs);
    // IMMEDIATE takes the write lock here, so waiting for another writer happens before any work
    // is done. The special timeout covers just this statement and is put back even when it fails.
    StoreStatus begun = run(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    if (writerWaitMs)
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    // Nothing was begun, so nothing is rolled back. A call made inside another transaction ends
    // here and leaves the outer one open.
    if (begun)
        return begun;
    StoreStatus status = work();
    if (!status)
        status = run(QStringLiteral("COMMIT"));
    // Also reached when COMMIT fails, since a busy COMMIT leaves the transaction open. The result
    // is ignored so that the first failure is the one reported.
    if (status)
        run(QStringLiteral("ROLLBACK"));
    return status;
}

} // namespace Platform
