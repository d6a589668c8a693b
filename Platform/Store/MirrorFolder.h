#pragma once

#include "MirrorRecord.h"
#include "StoreResult.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace Platform {

// Bounds on what is read from a folder that other machines write.
struct MirrorLimits {
    qint64 maxJournalBytes = 64LL * 1024 * 1024;
    qint64 maxSnapshotBytes = 1024LL * 1024 * 1024;
    qint64 maxRecordBytes = 4LL * 1024 * 1024;
    qint64 maxBlobBytes = 256LL * 1024 * 1024;
    int maxDevices = 256;
};

// The folder a sync engine replicates. Each device writes only below a folder named after its
// id: numbered journal files, and snapshots that stand in for the journals they cover. Every
// file appears whole or not at all (written under a temporary name, synced, renamed), and is
// never changed again. Values of blob size live once under "blobs", named by their hash.
class MirrorFolder {
public:
    MirrorFolder(QString path, QString deviceId, MirrorLimits limits = {});

    // Writes the records as this device's next journal file; returns its number.
    StoreResult<qint64> appendJournal(const QList<MirrorRecord>& records);
    // Writes the whole library as a snapshot covering every journal written so far, then
    // drops those journals and older snapshots of this device.
    StoreStatus writeSnapshot(const QList<MirrorRecord>& records);
    // The same with records handed over a part at a time, so that a large library is never in
    // memory whole as records and as bytes: `produce` calls the sink with each part.
    using RecordSink = std::function<StoreStatus(const QList<MirrorRecord>&)>;
    // `beyondTheJournals`: the snapshot holds more than the journals (the whole library when the
    // folder is first chosen), so it takes a number no reader has reached yet, and a reader that
    // has read every journal still reads it.
    StoreStatus writeSnapshot(const std::function<StoreStatus(const RecordSink&)>& produce,
                              bool beyondTheJournals = false);

    const QString& path() const { return m_path; }
    const QString& deviceId() const { return m_deviceId; }
    const MirrorLimits& limits() const { return m_limits; }
    MirrorBlobAccess blobAccess() const;

    static bool isDeviceId(const QString& text);
    static QString journalName(qint64 number);
    static QString snapshotName(qint64 number);
    // The number of a journal or snapshot file name, or -1.
    static qint64 journalNumber(const QString& fileName);
    static qint64 snapshotNumber(const QString& fileName);

private:
    QString deviceFolder() const;
    StoreResult<qint64> lastNumber() const;
    StoreResult<QByteArray> encodeAll(const QList<MirrorRecord>& records) const;
    struct Prepared {
        qint64 lastNumber = 0;
        QByteArray bytes;
    };
    StoreResult<Prepared> prepare(const QList<MirrorRecord>& records) const;

    QString m_path;
    QString m_deviceId;
    MirrorLimits m_limits;
};

// A file that readers see either as it was or with all of the new bytes: written under a hidden
// temporary name beside it, synced and renamed by commit(); dropped when not committed. `mode`
// 0600 for a file only this user may read.
class AtomicFile {
public:
    explicit AtomicFile(QString path, int mode = 0644);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    StoreStatus open();
    StoreStatus write(const QByteArray& bytes);
    StoreStatus commit();

private:
    QString m_path;
    QString m_temporary;
    int m_mode;
    int m_fd = -1;
};

StoreStatus writeFileAtomically(const QString& path, const QByteArray& bytes, int mode = 0644);

} // namespace Platform
