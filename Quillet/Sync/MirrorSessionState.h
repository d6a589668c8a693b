#pragma once

#include "Platform/Store/MirrorClock.h"
#include "Platform/Store/MirrorClocks.h"
#include "Platform/Store/MirrorReader.h"
#include "Platform/Store/StoreResult.h"

#include <QString>
#include <QStringList>

namespace Quillet {

// What the mirror of one library remembers between launches, kept in the program's own data
// folder (never in the synced folder): the device id made once for this library, where its
// clock stands, what it has read of the other devices and exported of its own history, and the
// clocks of the merge (no values: those are in the store).
struct MirrorSessionState {
    QString deviceId;
    QString storeIdentifier;
    QString folder;
    Platform::MirrorCursor cursor;
    qint64 lastExportedNumber = 0;
    bool needsFullExport = true;
    Platform::MirrorClockTime lastClock;
    Platform::MirrorClocks clocks;

    // A fresh state for the library: a new device id, nothing read, everything to export.
    static MirrorSessionState fresh(const QString& storeIdentifier);
    // The state kept in `folder` for the library; a missing, damaged or foreign one is rebuilt
    // fresh (keeping the device id when only the merge clocks are damaged), and what was wrong
    // goes to `problem`.
    static MirrorSessionState load(const QString& folder, const QString& storeIdentifier, QString* problem);
    // Writes the clocks, then the state that refers to them, each atomically and private.
    Platform::StoreStatus save(const QString& folder) const;

    static QString stateFileName() { return QStringLiteral("state.json"); }
    static QString clocksFileName() { return QStringLiteral("clocks.bin"); }
};

} // namespace Quillet
