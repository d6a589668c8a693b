#include "Paths.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Paths {

namespace {

const QString programFolderName = QStringLiteral("Quillet");

QString privateSubfolder(const QString& base, const QString& name)
{
    if (base.isEmpty())
        return {};
    const QString path = QDir(base).filePath(name);
    return ensurePrivateFolder(path) ? path : QString();
}

QString fileIn(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

} // namespace

bool ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &info) != 0)
            return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        qCWarning(lcPlatform) << "refusing a folder that is not a private folder of this user:" << path;
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

bool ensurePrivateFile(const QString& path, bool create)
{
    // No descriptor is opened on a file that exists: closing one would drop the POSIX locks
    // that SQLite holds on its files in this process.
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT || !create)
            return false;
        const int descriptor =
            ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0)
            ::close(descriptor);
        if (::lstat(native.constData(), &info) != 0) {
            qCWarning(lcPlatform) << "cannot make a private file:" << path << ::strerror(errno);
            return false;
        }
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        qCWarning(lcPlatform) << "refusing a file that is not a private file of this user:" << path;
        return false;
    }
    if ((info.st_mode & 0777) != 0600 && ::chmod(native.constData(), 0600) != 0) {
        qCWarning(lcPlatform) << "cannot make a file private:" << path << ::strerror(errno);
        return false;
    }
    return true;
}

QString dataFolder()
{
    return privateSubfolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                            programFolderName);
}

QString configFolder()
{
    return privateSubfolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                            programFolderName);
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString path = privateSubfolder(runtime, programFolderName);
        if (!path.isEmpty())
            return path;
    }
    return privateSubfolder(QDir::tempPath(), QStringLiteral("quillet-%1").arg(::getuid()));
}

QString storeFile() { return fileIn(dataFolder(), QStringLiteral("private.sqlite")); }
QString legacyStoreFile() { return fileIn(dataFolder(), QStringLiteral("Quillets.sqlite")); }
QString logFile() { return fileIn(dataFolder(), QStringLiteral("Quillet.log")); }
QString customSoundsFolder() { return privateSubfolder(dataFolder(), QStringLiteral("Custom Sounds")); }
QString standardDefaultsFile() { return fileIn(configFolder(), QStringLiteral("Quillet.conf")); }
QString groupDefaultsFile() { return fileIn(configFolder(), QStringLiteral("group.conf")); }

} // namespace Platform::Paths
