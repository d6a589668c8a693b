/*
 * Copies a database file and its two side files to a new place so that a failure leaves no
 * half-made store. Each file is first written under a temporary name and forced to disk; renaming
 * starts once all copies are complete. An error at either stage removes the temporary files, and a
 * failed rename also takes back the side files.
 */
#include "OlderStoreCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Quillet {

namespace {

// The order matters: the empty suffix, which is the main file, must stay last, because the
// renaming follows this list.
const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QString()};
const QString partial = QStringLiteral(".copying");

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Copies one file and makes sure it is on the disk before it is renamed.
QString copyDurably(const QString& from, const QString& to)
{
    QFile source(from);
    if (!QFileInfo(from).isFile() || !source.open(QIODevice::ReadOnly))
        return QStringLiteral("The file %1 could not be read").arg(from);
    // A leftover file is emptied, a symbolic link at the target name is refused, and the copy is
    // readable and writable by its owner alone.
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return systemError(QStringLiteral("Cannot create"), to);
    QString error;
    while (error.isEmpty() && !source.atEnd()) {
        // One mebibyte at a time, so a large store is not held in memory.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            error = QStringLiteral("The file %1 could not be read: %2").arg(from, source.errorString());
            break;
        }
        qsizetype written = 0;
        // A write may take fewer bytes than offered, so the loop goes on from where it stopped. An
        // interrupted call is simply repeated.
        while (written < chunk.size()) {
            const ssize_t n = ::write(fd, chunk.constData() + written, size_t(chunk.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = systemError(QStringLiteral("Cannot write"), to);
                break;
            }
            written += n;
        }
    }
    if (error.isEmpty() && ::fsync(fd) != 0)
        error = systemError(QStringLiteral("Cannot write"), to);
    ::close(fd);
    return error;
}

void removeTemporaries(const QString& to)
{
    for (const QString& suffix : suffixes)
        QFile::remove(to + suffix + partial);
}

} // namespace

QString copyStoreFiles(const QString& from, const QString& to)
{
    // Clears what an earlier, interrupted copy may have left.
    removeTemporaries(to);
    QStringList copied;
    for (const QString& suffix : suffixes) {
        // A missing side file is normal and skipped; a missing main file goes on to copyDurably,
        // which reports it.
        if (!suffix.isEmpty() && !QFileInfo::exists(from + suffix))
            continue;
        const QString error = copyDurably(from + suffix, to + suffix + partial);
        if (!error.isEmpty()) {
            removeTemporaries(to);
            return error;
        }
        copied.append(suffix);
    }
    // The log files first: the main file appears last, so a store never exists without them.
    for (const QString& suffix : std::as_const(copied)) {
        if (std::rename(QFile::encodeName(to + suffix + partial).constData(), QFile::encodeName(to + suffix).constData())
            != 0) {
            // The text is made before the clean-up, whose own calls could change errno.
            const QString error = systemError(QStringLiteral("Cannot rename"), to + suffix + partial);
            removeTemporaries(to);
            for (const QString& placed : std::as_const(copied))
                if (!placed.isEmpty() && placed != suffix)
                    QFile::remove(to + placed);
            return error;
        }
    }
    return {};
}

} // namespace Quillet
