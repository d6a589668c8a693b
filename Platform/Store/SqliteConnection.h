#pragma once

// A connection to the store file; private to the store.

#include "StoreResult.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace Platform {

class SqliteConnection {
public:
    // Opens `path`; creates the file only when `create` is set. Every value is bound, never
    // written into the SQL text.
    static StoreResult<std::shared_ptr<SqliteConnection>> open(const QString& path, bool create, int busyTimeoutMs);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Values come back by their storage class: qint64, double, QString, QByteArray, or invalid for NULL.
    // The handler may move values out of the row.
    using RowHandler = std::function<void(QVariantList& row)>;
    StoreStatus run(const QString& sql, const QVariantList& bindings = {});
    StoreStatus query(const QString& sql, const QVariantList& bindings, const RowHandler& handler);
    StoreResult<QVariant> scalar(const QString& sql, const QVariantList& bindings = {});

    // BEGIN IMMEDIATE … COMMIT; a failed step rolls the transaction back. A write waits for
    // another connection's write up to the connection's busy timeout, or up to
    // `writerWaitMs` when given.
    StoreStatus transaction(const std::function<StoreStatus()>& work, bool write = true,
                            std::optional<int> writerWaitMs = std::nullopt);

private:
    SqliteConnection(sqlite3* db, int busyTimeoutMs) : m_db(db), m_busyTimeoutMs(busyTimeoutMs) {}
    StoreResult<sqlite3_stmt*> prepared(const QString& sql);
    StoreError error(const QString& what) const;

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 0;
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace Platform
