#pragma once

#include <QDateTime>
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

} // namespace Quillet
