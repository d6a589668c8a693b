/*
 * Collects the records of the other devices and moves a cursor forward per device. readMirror
 * picks the device folders, and DeviceReader walks each one's journals and snapshots in number
 * order through readFile. A file's records join the result only when the file is finished, so
 * records and cursor advance together.
 */
#include "MirrorReader.h"

#include <QDir>
#include <QFile>

namespace Platform {

namespace {

struct DeviceFiles {
    QMap<qint64, QString> journals;
    qint64 newestSnapshot = -1;
};

DeviceFiles listDevice(const QString& folder)
{
    DeviceFiles files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        // Journals count from 1, as 0 is the cursor of a device not read before. Other file names
        // give -1 and are ignored.
        if (const qint64 journal = MirrorFolder::journalNumber(name); journal > 0)
            files.journals.insert(journal, name);
        files.newestSnapshot = std::max(files.newestSnapshot, MirrorFolder::snapshotNumber(name));
    }
    return files;
}

// Read means the cursor may pass the file, even one skipped as too large; TryLater holds the
// cursor before it.
enum class FileOutcome { Read, TryLater };

class DeviceReader {
public:
    DeviceReader(const MirrorFolder& folder, QString device, MirrorReadResult& result)
        : m_folder(folder), m_device(std::move(device)), m_result(result), m_blobs(folder.blobAccess())
    {
    }

    // Returns the number of the last finished file. From 0 with snapshot 3 and journals 4 and 5:
    // journal 1 is missing, so snapshot 3 is read, then 4 and 5. Journal 6 is missing and 3 is not
    // above 5, so the result is 5.
    qint64 read(qint64 from)
    {
        const DeviceFiles files = listDevice(m_folder.path() + u'/' + m_device);
        qint64 position = from;
        for (;;) {
            QString name;
            qint64 next = position + 1;
            qint64 maxBytes = m_folder.limits().maxJournalBytes;
            if (files.journals.contains(next)) {
                name = files.journals.value(next);
            } else if (files.newestSnapshot > position) {
                next = files.newestSnapshot;
                name = MirrorFolder::snapshotName(next);
                maxBytes = m_folder.limits().maxSnapshotBytes;
            } else {
                return position; // nothing newer, or a journal still on its way
            }
            if (readFile(m_device + u'/' + name, maxBytes) == FileOutcome::TryLater)
                return position;
            position = next;
        }
    }

private:
    void report(const QString& file, int line, const QString& message)
    {
        m_result.problems.append({file, line, message});
    }

    FileOutcome readFile(const QString& relative, qint64 maxBytes)
    {
        QFile file(m_folder.path() + u'/' + relative);
        // Counts as read because a file never changes once written, so trying again would not help
        // and would block the device for good.
        if (file.size() > maxBytes) {
            report(relative, 0, QStringLiteral("file too large, skipped"));
            return FileOutcome::Read;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            report(relative, 0, file.errorString());
            return FileOutcome::TryLater;
        }
        // Held back until the file is through; on TryLater they are dropped, or the next read
        // would deliver them twice.
        QList<MirrorRecord> records;
        const qint64 maxLine = m_folder.limits().maxRecordBytes;
        for (int line = 1; !file.atEnd(); ++line) {
            // The slack leaves room for the line break after a record of the full size, so a
            // missing break before the end of the file means the line was cut.
            QByteArray bytes = file.readLine(maxLine + 2);
            if (bytes.endsWith('\n'))
                bytes.chop(1);
            else if (!file.atEnd()) {
                report(relative, line, QStringLiteral("record too large, skipped"));
                // Reads off the rest of the long line, so that the next pass starts at a record
                // and the line numbers stay right.
                while (!file.atEnd() && !file.readLine(maxLine + 2).endsWith('\n')) {
                }
                continue;
            }
            if (bytes.trimmed().isEmpty())
                continue;
            bool missingBlob = false;
            StoreResult<MirrorRecord> record = MirrorRecordCodec::decode(bytes, m_blobs, &missingBlob);
            // Checked before the plain error: a value still on its way must stop the whole file,
            // while a damaged record costs only itself.
            if (missingBlob) {
                report(relative, line, record.error());
                return FileOutcome::TryLater;
            }
            if (!record)
                report(relative, line, record.error());
            else
                records.append(std::move(record.value()));
        }
        // A failed read can end the loop just like the end of the file, so it is told apart before
        // any record is passed on.
        if (file.error() != QFileDevice::NoError) {
            report(relative, 0, file.errorString());
            return FileOutcome::TryLater;
        }
        m_result.records.append(records);
        return FileOutcome::Read;
    }

    const MirrorFolder& m_folder;
    QString m_device;
    MirrorReadResult& m_result;
    MirrorBlobAccess m_blobs;
};

} // namespace

MirrorReadResult readMirror(const MirrorFolder& folder, const MirrorCursor& cursor)
{
    MirrorReadResult result;
    // Starting from the old cursor keeps the positions of devices that are not visited this time.
    result.cursor = cursor;
    // Sorting by name makes the device limit pick the same folders on each read while the set of
    // folders is unchanged.
    const QStringList devices = QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                              QDir::Name);
    int seen = 0;
    for (const QString& device : devices) {
        if (device == folder.deviceId() || !MirrorFolder::isDeviceId(device))
            continue;
        // With a limit of 256 the 257th device is the first refused. The loop goes on so that each
        // further one is reported.
        if (++seen > folder.limits().maxDevices) {
            result.problems.append({device, 0, QStringLiteral("too many devices, skipped")});
            continue;
        }
        result.cursor[device] = DeviceReader(folder, device, result).read(cursor.value(device, 0));
    }
    return result;
}

} // namespace Platform
