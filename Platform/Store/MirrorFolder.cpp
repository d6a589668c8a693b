/*
 * Keeps the files of one device in a shared folder: numbered journals, snapshots that replace
 * them, and large values stored under their hash. Files are written through AtomicFile, which
 * fills a temporary file and renames it in commit(), so a reader sees the old file or the complete
 * new one. Numbers come from listing the device's folder in lastNumber(); appendJournal() takes
 * the next one, and writeSnapshot() removes what its snapshot covers once that is committed.
 * Because nothing but the folder holds the count, one writer at a time may work in a device
 * folder. Records become lines through encodeAll(), which stores values by way of blobAccess().
 */
#include "MirrorFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

const QString blobFolderName = QStringLiteral("blobs");

// Reads errno, so it has to be called before any other system call can change it.
QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// write() may take fewer bytes than asked: if 6 of 10 are accepted, the next round starts at 6
// with 4 left. An interrupted call is repeated; a result of 0 counts as failure, since looping on
// it might never end.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// A rename is an entry in the folder, so the folder needs its own fsync to survive a power loss. A
// failure is ignored because the file is already in place by then.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives -1 for names that do not match, which is below any real number and so drops out in
// std::max. Twelve digits always fit a qint64.
qint64 numberOf(const QString& fileName, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

const QRegularExpression& journalPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^journal-(\\d{12})\\.jsonl$"));
    return pattern;
}

const QRegularExpression& snapshotPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^snapshot-(\\d{12})\\.jsonl$"));
    return pattern;
}

// The text is joined to a folder path in load(), so slashes and dots must not pass. Only lower
// case matches, as toHex() writes it.
bool isHash(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

AtomicFile::AtomicFile(QString path, int mode) : m_path(std::move(path)), m_mode(mode) {}

// An open descriptor here means that commit() was not reached, so the temporary file is dropped.
// This is what cleans up after the early returns in the functions below.
AtomicFile::~AtomicFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_temporary).constData());
    }
}

StoreStatus AtomicFile::open()
{
    // The temporary file lies in the target's own folder because rename() is atomic only within
    // one file system.
    const QFileInfo info(m_path);
    // A leading dot and a suffix that no reader lists keep the half-written file out of sight.
    m_temporary = info.absolutePath() + QStringLiteral("/.%1.%2.tmp")
                                            .arg(info.fileName())
                                            .arg(QRandomGenerator::global()->generate64(), 0, 16);
    m_fd = ::open(QFile::encodeName(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  m_mode);
    if (m_fd < 0)
        return StoreError{systemError(QStringLiteral("cannot create"), m_temporary)};
    return std::nullopt;
}

// After a failure the file may hold part of the bytes; let the object go out of scope then instead
// of committing it.
StoreStatus AtomicFile::write(const QByteArray& bytes)
{
    if (m_fd < 0 || !writeAll(m_fd, bytes))
        return StoreError{systemError(QStringLiteral("cannot write"), m_temporary)};
    return std::nullopt;
}

StoreStatus AtomicFile::commit()
{
    if (m_fd < 0)
        return StoreError{QStringLiteral("cannot write %1: not open").arg(m_path)};
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. The message is built at once, as close() may change errno.
    const bool synced = ::fsync(m_fd) == 0;
    const QString error = synced ? QString() : systemError(QStringLiteral("cannot write"), m_temporary);
    ::close(m_fd);
    // Tells the destructor that nothing is left to close or unlink.
    m_fd = -1;
    const QByteArray temporary = QFile::encodeName(m_temporary);
    if (!synced || ::rename(temporary.constData(), QFile::encodeName(m_path).constData()) != 0) {
        const QString message = synced ? systemError(QStringLiteral("cannot rename"), m_path) : error;
        ::unlink(temporary.constData());
        return StoreError{message};
    }
    syncFolder(QFileInfo(m_path).absolutePath());
    return std::nullopt;
}

StoreStatus writeFileAtomically(const QString& path, const QByteArray& bytes, int mode)
{
    AtomicFile file(path, mode);
    if (StoreStatus failed = file.open())
        return failed;
    if (StoreStatus failed = file.write(bytes))
        return failed;
    return file.commit();
}

MirrorFolder::MirrorFolder(QString path, QString deviceId, MirrorLimits limits)
    : m_path(std::move(path)), m_deviceId(std::move(deviceId)), m_limits(limits)
{
}

// The id becomes a folder name next to the blob folder, so that name is refused, and so are
// slashes and a leading dot. The length is 1 to 64 characters.
bool MirrorFolder::isDeviceId(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$"));
    return text != blobFolderName && pattern.match(text).hasMatch();
}

// Padding to twelve digits makes the order by name the order by number: 5 gives
// journal-000000000005.jsonl. The width must agree with journalPattern().
QString MirrorFolder::journalName(qint64 number)
{
    return QStringLiteral("journal-%1.jsonl").arg(number, 12, 10, QLatin1Char('0'));
}

QString MirrorFolder::snapshotName(qint64 number)
{
    return QStringLiteral("snapshot-%1.jsonl").arg(number, 12, 10, QLatin1Char('0'));
}

qint64 MirrorFolder::journalNumber(const QString& fileName)
{
    return numberOf(fileName, journalPattern());
}

qint64 MirrorFolder::snapshotNumber(const QString& fileName)
{
    return numberOf(fileName, snapshotPattern());
}

QString MirrorFolder::deviceFolder() const
{
    return m_path + u'/' + m_deviceId;
}

// Creates the device folder if needed, so callers can write into it straight away. With journals 3
// and 4 and snapshot 2 the answer is 4; an empty folder gives 0, which makes the first journal
// number 1.
StoreResult<qint64> MirrorFolder::lastNumber() const
{
    if (!isDeviceId(m_deviceId))
        return StoreError{QStringLiteral("not a device id: %1").arg(m_deviceId)};
    if (!QDir().mkpath(deviceFolder()))
        return StoreError{QStringLiteral("cannot create %1").arg(deviceFolder())};
    qint64 last = 0;
    for (const QString& name : QDir(deviceFolder()).entryList(QDir::Files))
        last = std::max({last, journalNumber(name), snapshotNumber(name)});
    return last;
}

// One record that cannot be encoded fails the whole list. Values already stored as blobs by then
// stay in the folder.
StoreResult<QByteArray> MirrorFolder::encodeAll(const QList<MirrorRecord>& records) const
{
    const MirrorBlobAccess blobs = blobAccess();
    QByteArray bytes;
    for (const MirrorRecord& record : records) {
        StoreResult<QByteArray> line = MirrorRecordCodec::encode(record, blobs);
        if (!line)
            return StoreError{line.error()};
        bytes += *line;
        bytes += '\n';
    }
    return bytes;
}

StoreResult<MirrorFolder::Prepared> MirrorFolder::prepare(const QList<MirrorRecord>& records) const
{
    const StoreResult<qint64> last = lastNumber();
    if (!last)
        return StoreError{last.error()};
    StoreResult<QByteArray> bytes = encodeAll(records);
    if (!bytes)
        return StoreError{bytes.error()};
    return Prepared{*last, std::move(bytes.value())};
}

// An empty list still writes a file and uses up a number.
StoreResult<qint64> MirrorFolder::appendJournal(const QList<MirrorRecord>& records)
{
    const StoreResult<Prepared> prepared = prepare(records);
    if (!prepared)
        return StoreError{prepared.error()};
    const qint64 number = prepared->lastNumber + 1;
    const QString path = deviceFolder() + u'/' + journalName(number);
    if (StoreStatus failed = writeFileAtomically(path, prepared->bytes))
        return *failed;
    return number;
}

StoreStatus MirrorFolder::writeSnapshot(const QList<MirrorRecord>& records)
{
    return writeSnapshot([&records](const RecordSink& sink) { return sink(records); });
}

StoreStatus MirrorFolder::writeSnapshot(const std::function<StoreStatus(const RecordSink&)>& produce,
                                        bool beyondTheJournals)
{
    const StoreResult<qint64> lastOrError = lastNumber();
    if (!lastOrError)
        return StoreError{lastOrError.error()};
    // Read before the records are produced. If it is 7, the snapshot gets number 7, or 8 with
    // beyondTheJournals, and in both cases only journals up to 7 are removed below; one that is
    // added meanwhile as 8 stays.
    const qint64 last = *lastOrError;
    const QString name = snapshotName(beyondTheJournals ? last + 1 : last);
    AtomicFile file(deviceFolder() + u'/' + name);
    if (StoreStatus failed = file.open())
        return failed;
    // Each part is encoded and written as it comes, so the full text is never held in memory. If
    // producing fails, the earlier journals and snapshots remain untouched.
    const StoreStatus produced = produce([this, &file](const QList<MirrorRecord>& records) -> StoreStatus {
        StoreResult<QByteArray> bytes = encodeAll(records);
        if (!bytes)
            return StoreError{bytes.error()};
        return file.write(*bytes);
    });
    if (produced)
        return produced;
    if (StoreStatus failed = file.commit())
        return failed;
    // Only once the snapshot is safely in place may the files it stands in for go.
    QDir folder(deviceFolder());
    for (const QString& entry : folder.entryList(QDir::Files)) {
        const qint64 journal = journalNumber(entry);
        const qint64 snapshot = snapshotNumber(entry);
        // The snapshot's own name is spared, because it may equal that of the earlier snapshot it
        // has just replaced. A file that could not be removed matches again at the next snapshot.
        if ((journal >= 0 && journal <= last) || (snapshot >= 0 && entry != name))
            folder.remove(entry);
    }
    return std::nullopt;
}

MirrorBlobAccess MirrorFolder::blobAccess() const
{
    // The functions below capture copies and not `this`, so they may be used after the
    // MirrorFolder is gone.
    const QString folder = m_path + u'/' + blobFolderName;
    const qint64 maxBytes = m_limits.maxBlobBytes;
    MirrorBlobAccess access;
    // The name is the SHA-256 of the content, so equal values share one file.
    access.store = [folder](const QByteArray& bytes) -> StoreResult<QString> {
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const QString path = folder + u'/' + hash;
        if (QFileInfo(path).size() == bytes.size())
            return hash;
        if (!QDir().mkpath(folder))
            return StoreError{QStringLiteral("cannot create %1").arg(folder)};
        if (StoreStatus failed = writeFileAtomically(path, bytes))
            return *failed;
        return hash;
    };
    access.load = [folder, maxBytes](const QString& hash, qint64 size,
                                     bool* missing) -> StoreResult<QByteArray> {
        // The size limit is checked before the file is touched, so an oversized reference does not
        // lead to a large read.
        if (!isHash(hash) || size < 0 || size > maxBytes)
            return StoreError{QStringLiteral("malformed or oversized value reference")};
        QFile file(folder + u'/' + hash);
        if (!file.exists()) {
            // Set only when the file does not exist, and not reset otherwise, so the caller starts
            // it as false. That tells a value still on its way from a damaged one.
            if (missing)
                *missing = true;
            return StoreError{QStringLiteral("value %1 has not arrived").arg(hash)};
        }
        if (file.size() != size || !file.open(QIODevice::ReadOnly))
            return StoreError{QStringLiteral("value %1 is unreadable").arg(hash)};
        const QByteArray bytes = file.read(size);
        // The size can agree while the content differs, so the bytes are hashed again and compared
        // with their name.
        if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != hash.toLatin1())
            return StoreError{QStringLiteral("value %1 is damaged").arg(hash)};
        return bytes;
    };
    return access;
}

} // namespace Platform
