/*
 * Moves the store's whole folder to the Desktop in a fixed order: check the key, ask, save, fold
 * the journal in, move, reveal, quit. Each step before the move can still stop with the folder
 * where it was, apart from the checkpoint, whose result is not used. The move first tries a rename
 * and falls back on copying with a checksum comparison. The helpers report trouble as a text, and
 * an empty text means success.
 */
#include "LocalDataBackup.h"

#include "Platform/Log.h"
#include "Quillet/Library/PersistenceController.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace Quillet {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("LocalDataBackup", text); }

// An empty array means that the file could not be opened or read. A file of zero bytes still has a
// 32-byte SHA-256 digest, so the two cases stay apart.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

// The time is converted first, so the fixed " +0000" is true: 14:05:09 at two hours ahead of UTC
// becomes "12:05:09 +0000".
QString LocalDataBackup::backupName(const QDateTime& now)
{
    return QStringLiteral("Quillet Local Data Backup - ")
           + now.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

LocalDataBackup::Outcome LocalDataBackup::run(const QDateTime& now)
{
    // A missing callback counts as a key that is not held, so the move never starts by default.
    if (!m_services.altKeyHeld || !m_services.altKeyHeld()) {
        if (m_services.beep)
            m_services.beep();
        Platform::Log::write(QStringLiteral("Trying to delete local databse without holding the option key"));
        return Outcome::altKeyNotHeld;
    }
    if (m_services.storeFile.isEmpty() || m_services.desktopFolder.isEmpty())
        return fail(tr("The library's folder or the Desktop folder is not known."));
    const QString source = QFileInfo(m_services.storeFile).absolutePath();
    const QString destination = QDir(m_services.desktopFolder).filePath(backupName(now));
    if (!m_services.confirm || !m_services.confirm(destination))
        return Outcome::declined;
    if (!m_services.persistence.save())
        return fail(tr("The library could not be saved, so it was not moved."));
    // Must follow the save, so that what the save has just written is folded into the store file
    // as well.
    checkpoint(m_services.storeFile);
    QDir().mkpath(m_services.desktopFolder);
    if (const QString error = moveFolder(source, destination); !error.isEmpty()) {
        Platform::Log::write(QStringLiteral("ERROR: #rrvwvj - ") + destination);
        return fail(error);
    }
    if (m_services.reveal)
        m_services.reveal(destination);
    if (m_services.quitWithoutSaving)
        m_services.quitWithoutSaving();
    return Outcome::moved;
}

LocalDataBackup::Outcome LocalDataBackup::fail(const QString& message)
{
    if (m_services.tellFailure)
        m_services.tellFailure(message);
    return Outcome::failed;
}

void LocalDataBackup::checkpoint(const QString& storeFile)
{
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &connection, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        // Lets the checkpoint wait up to 2000 ms for other connections instead of giving up at the
        // first lock.
        sqlite3_busy_timeout(connection, 2000);
        // Busy readers leave frames in the journal; the journal moves along with the store.
        sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed on both
    // paths; closing null does nothing.
    sqlite3_close(connection);
}

QString LocalDataBackup::moveFolder(const QString& source, const QString& destination)
{
    if (QFileInfo::exists(destination))
        return tr("“%1” already exists.").arg(destination);
    // A rename fails across file systems, for example when the Desktop is on another disk. Any
    // failed rename leads to the copy.
    if (QDir().rename(source, destination))
        return {};
    return copyVerifyAndDelete(source, destination);
}

QString LocalDataBackup::copyVerifyAndDelete(const QString& source, const QString& destination)
{
    // Checked here too because undo deletes the whole destination, which must therefore be a
    // folder that this call made.
    if (QFileInfo::exists(destination))
        return tr("“%1” already exists.").arg(destination);
    const QDir from(source);
    QStringList files;
    QDirIterator walk(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(from.relativeFilePath(walk.next()));
    const auto undo = [&destination](const QString& message) {
        QDir(destination).removeRecursively();
        return message;
    };
    const QDir to(destination);
    for (const QString& file : std::as_const(files)) {
        const QString target = to.filePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(from.filePath(file), target))
            return undo(tr("“%1” could not be copied to the Desktop.").arg(file));
        // Without the empty check, two unreadable files would compare as equal and the original
        // would be removed.
        const QByteArray original = digest(from.filePath(file));
        if (original.isEmpty() || original != digest(target))
            return undo(tr("The copy of “%1” differs from the original.").arg(file));
    }
    // From here on there is no undo: a failed removal may have left the source incomplete, and the
    // verified copy is then the only full one.
    if (!QDir(source).removeRecursively())
        return tr("The library was copied to “%1”, but its old folder could not be removed.").arg(destination);
    return {};
}

} // namespace Quillet
