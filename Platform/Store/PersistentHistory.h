#pragma once

#include "ObjectID.h"
#include "Predicate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

enum class ChangeType { Insert = 0, Update = 1, Delete = 2 };

// What one save did to one object.
struct ObjectChange {
    ObjectID objectID;
    ChangeType changeType = ChangeType::Update;
    QStringList updatedProperties; // for updates: the names of the changed properties
};

// One save: written to the store's history in the same transaction as the save itself, and
// handed to the other contexts of the process as the did-save notification.
struct HistoryTransaction {
    qint64 number = 0; // 0 for a did-save notification of a store without history
    QDateTime timestamp;
    QString author;
    QString contextName;
    QList<ObjectChange> changes;
};

// History after a point in time, optionally only the transactions that meet a predicate on the
// keys "author", "contextName" and "timestamp".
struct HistoryRequest {
    QDateTime after; // invalid: from the beginning
    Predicate predicate;
    // Only transactions whose number is larger (0: any). Numbers grow with every save, so a
    // reader that resumes by number never skips a transaction that shares its time stamp.
    qint64 afterNumber = 0;
};

} // namespace Platform
