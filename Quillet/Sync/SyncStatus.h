#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Quillet {

// What the settings show of the mirror.
struct SyncStatus {
    QString folder;         // empty: off
    QDateTime lastSync;     // the last time the folder was read and written without a fault
    QStringList devices;    // the other devices whose files were seen
    QStringList errors;     // the latest few, newest last
    bool working = false;   // a run is under way
};

// Who tells the settings how the mirror is doing.
class SyncStatusSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual SyncStatus status() const = 0;

signals:
    void statusChanged();
};

} // namespace Quillet
