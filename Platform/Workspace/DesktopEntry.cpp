/*
 * Finds and reads the desktop entries of installed applications. find() goes from an id to a file
 * by building candidate paths, while idForName() and installedApplications() walk all folders
 * through scanEntryFiles() and derive ids from paths. All three parse with read(). The order of
 * applicationFolders() decides which file wins when an id occurs more than once.
 */
#include "DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace Platform {

namespace {

constexpr qint64 maximumFileSize = 1024 * 1024;
// Bounds one whole scan, all folders together.
constexpr int maximumEntriesScanned = 20000;

// An id becomes part of a file path, so it must be a plain file name.
bool validId(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QChar(0)) && id != QStringLiteral(".")
           && id != QStringLiteral("..");
}

} // namespace

QStringList DesktopEntry::applicationFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(QDir(data).filePath(QStringLiteral("applications")));
    return folders;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QString& id)
{
    QFile file(path);
    // A missing file has size 0 and passes the first test, then fails to open.
    if (file.size() > maximumFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString localeName = QLocale().name();
    // For the locale "de_DE" this is "de".
    const QString language = localeName.section(QLatin1Char('_'), 0, 0);
    DesktopEntry entry{id, path, {}, {}};
    QString localizedName, languageName;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        // Other groups may repeat the same keys: a Name under "[Desktop Action new]" must not
        // replace the application's own.
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1), blank ones included, and lines with an empty key (0).
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // A repeated key overwrites the earlier value, but `hidden` is only ever set, so one key
        // that hides the entry is enough.
        if (key == QStringLiteral("Name"))
            entry.name = value;
        else if (key == QStringLiteral("Name[") + localeName + QLatin1Char(']'))
            localizedName = value;
        else if (key == QStringLiteral("Name[") + language + QLatin1Char(']'))
            languageName = value;
        else if (key == QStringLiteral("Icon"))
            entry.icon = value;
        else if ((key == QStringLiteral("NoDisplay") || key == QStringLiteral("Hidden")) && value == QStringLiteral("true"))
            entry.hidden = true;
        else if (key == QStringLiteral("Type") && value != QStringLiteral("Application"))
            entry.hidden = true;
    }
    // The full locale beats the bare language, which beats the plain Name, wherever each stands in
    // the file. With none of them the name stays empty, and callers have to cope with that.
    if (!localizedName.isEmpty())
        entry.name = localizedName;
    else if (!languageName.isEmpty())
        entry.name = languageName;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::find(const QString& id)
{
    if (!validId(id))
        return std::nullopt;
    // "a-b-c" may live at a/b-c.desktop; try the flat name first, then the sub-folders.
    QStringList candidates{id + QStringLiteral(".desktop")};
    const QStringList parts = id.split(QLatin1Char('-'));
    // A folder part of "." or ".." would lead out of the applications folder.
    const bool safeParts = std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        // An empty part in front, as in "-a", would give the absolute path "/a.desktop". Ids with
        // such parts are looked up by their flat name only.
        return part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral("..");
    });
    // For "a-b-c" this adds "a/b-c.desktop" and then "a/b/c.desktop".
    for (qsizetype i = 1; safeParts && i < parts.size(); ++i)
        candidates.append(parts.mid(0, i).join(QLatin1Char('/')) + QLatin1Char('/')
                          + parts.mid(i).join(QLatin1Char('-')) + QStringLiteral(".desktop"));
    for (const QString& folder : applicationFolders())
        for (const QString& candidate : candidates) {
            const QString path = QDir(folder).filePath(candidate);
            // The first file found settles the search: if it cannot be read, the result is empty
            // and later folders are not tried.
            if (QFileInfo(path).isFile())
                return read(path, id);
        }
    return std::nullopt;
}

namespace {

// Calls `visit` with the path and id of every entry file, folder after folder, until it
// answers true or the scan reaches its bound.
void scanEntryFiles(const std::function<bool(const QString& path, const QString& id)>& visit)
{
    int scanned = 0;
    for (const QString& folder : DesktopEntry::applicationFolders()) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext() && scanned++ < maximumEntriesScanned) {
            const QString path = files.next();
            // The reverse of the lookup in find(): "a/b-c.desktop" loses the 8 characters of
            // ".desktop" and becomes "a-b-c".
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (visit(path, id))
                return;
        }
    }
}

} // namespace

// Takes the first match in scan order, so a matching Name in an earlier folder wins over a
// matching id in a later one. Hidden entries count too, and the name must match exactly as read()
// localized it.
std::optional<QString> DesktopEntry::idForName(const QString& name)
{
    QString wanted = name;
    if (wanted.endsWith(QStringLiteral(".desktop")))
        wanted.chop(8);
    std::optional<QString> found;
    scanEntryFiles([&](const QString& path, const QString& id) {
        // When the id already matches, the file need not be opened.
        const auto entry = id == wanted ? std::nullopt : read(path, id);
        if (id == wanted || (entry && entry->name == wanted))
            found = id;
        return found.has_value();
    });
    return found;
}

QList<DesktopEntry> DesktopEntry::installedApplications()
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    scanEntryFiles([&](const QString& path, const QString& id) {
        // An entry of an earlier folder hides the same id further down, hidden or not.
        if (!validId(id) || seen.contains(id))
            return false;
        // Marked before reading, so that an unreadable file also hides later ones with its id.
        seen.insert(id);
        const auto entry = read(path, id);
        // An entry without a name is listed under its id.
        if (entry && !entry->hidden)
            entries.append(entry->name.isEmpty() ? DesktopEntry{id, path, id, entry->icon} : *entry);
        return false;
    });
    std::sort(entries.begin(), entries.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return entries;
}

} // namespace Platform
