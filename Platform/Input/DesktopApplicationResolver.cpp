/*
 * Finds the desktop entry id for a window by matching its hints against an index of .desktop
 * files. resolve answers for the program's own process at once; otherwise it completes the hints
 * with the executable's name and consults the index, which is built on first need and kept between
 * calls. A miss rebuilds the index once and looks again. If that fails too, the first hint that is
 * not empty is returned, so a result need not name an installed entry.
 */
#include "DesktopApplicationResolver.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {

namespace {

struct DesktopEntry {
    QString wmClass;
    QString program;
};

// Only the two keys needed from the [Desktop Entry] group; the files are small.
DesktopEntry readEntry(const QString& path)
{
    DesktopEntry entry;
    QFile file(path);
    // A file that cannot be opened or exceeds 1 MiB gives an empty entry; buildIndex still lists
    // it by its id.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
        return entry;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as those for desktop actions, can carry their own Exec line,
            // which must not replace the main one.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line.startsWith(QLatin1String("StartupWMClass=")))
            entry.wmClass = line.mid(15).trimmed();
        else if (line.startsWith(QLatin1String("Exec="))) {
            // Keeps the first word without quotes, then drops the folder: "/usr/bin/foo" %U gives
            // foo.
            const QString command = line.mid(5).trimmed().section(u' ', 0, 0).remove(u'"');
            entry.program = QFileInfo(command).fileName();
        }
    }
    return entry;
}

} // namespace

DesktopApplicationResolver::DesktopApplicationResolver(QStringList applicationDirs)
    : m_dirs(std::move(applicationDirs))
{
}

QStringList DesktopApplicationResolver::standardApplicationDirs()
{
    return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("applications"),
                                     QStandardPaths::LocateDirectory);
}

QString DesktopApplicationResolver::executableOfProcess(qint64 pid)
{
    if (pid <= 0)
        return {};
    // The link names the running binary. If it cannot be read, the target and so the returned name
    // are empty.
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return QFileInfo(target).fileName();
}

void DesktopApplicationResolver::buildIndex()
{
    m_index = {};
    // Earlier folders win, so they are read last.
    for (auto dir = m_dirs.crbegin(); dir != m_dirs.crend(); ++dir) {
        QDirIterator it(*dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Below a folder, kde/org.foo.desktop loses its 8-character ending and becomes the id
            // kde-org.foo. The file name is taken before the slashes are replaced, and gives the
            // short keys org.foo and foo. The cut assumes a folder path without a trailing slash.
            QString id = path.mid(dir->size() + 1);
            id.chop(8);
            const QString fileName = id.section(u'/', -1);
            id.replace(u'/', u'-');
            const DesktopEntry entry = readEntry(path);
            // Ids and their last parts are keyed in lower case; window classes and programs keep
            // their case and must match exactly.
            m_index.byLowerId.insert(id.toLower(), id);
            m_index.byLowerLastPart.insert(fileName.toLower(), id);
            m_index.byLowerLastPart.insert(fileName.section(u'.', -1).toLower(), id);
            if (!entry.wmClass.isEmpty())
                m_index.byWmClass.insert(entry.wmClass, id);
            if (!entry.program.isEmpty())
                m_index.byProgram.insert(entry.program, id);
        }
    }
    m_indexed = true;
}

QString DesktopApplicationResolver::lookUp(const WindowApplicationHints& hints) const
{
    if (const QString id = m_index.byLowerId.value(hints.gtkApplicationId.toLower());
        !hints.gtkApplicationId.isEmpty() && !id.isEmpty())
        return id;
    // The class is tried in all three ways before the instance gets its turn. For each name a
    // declared window class beats a full id, which beats the last part of one.
    for (const QString& name : {hints.wmClass, hints.wmInstance}) {
        if (name.isEmpty())
            continue;
        if (const QString id = m_index.byWmClass.value(name); !id.isEmpty())
            return id;
        if (const QString id = m_index.byLowerId.value(name.toLower()); !id.isEmpty())
            return id;
        if (const QString id = m_index.byLowerLastPart.value(name.toLower()); !id.isEmpty())
            return id;
    }
    // The program name is the last resort, used when no window hint matched.
    if (!hints.executable.isEmpty())
        return m_index.byProgram.value(hints.executable);
    return {};
}

QString DesktopApplicationResolver::resolve(const WindowApplicationHints& given, const QString& ownId,
                                            qint64 ownPid)
{
    if (!ownId.isEmpty() && ownPid > 0 && given.pid == ownPid)
        return ownId;
    WindowApplicationHints hints = given;
    // A name supplied by the caller takes precedence over the one read from the process.
    if (hints.executable.isEmpty())
        hints.executable = executableOfProcess(hints.pid);
    if (!m_indexed)
        buildIndex();
    QString id = lookUp(hints);
    if (id.isEmpty()) {
        // An application installed since the index was built.
        buildIndex();
        id = lookUp(hints);
    }
    if (!id.isEmpty())
        return id;
    // These are raw hints in the order lookUp tries them, with their case unchanged.
    for (const QString& fallback :
         {hints.gtkApplicationId, hints.wmClass, hints.wmInstance, hints.executable})
        if (!fallback.isEmpty())
            return fallback;
    return {};
}

} // namespace Platform
