#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

// The few keys of an installed application's desktop entry that lists of applications show.
// The desktop-file id ("org.gnome.TextEditor.desktop" without ".desktop", sub-folders joined
// with "-") names the application everywhere the other platform uses a bundle identifier.
struct DesktopEntry {
    QString id;
    QString path;
    QString name;
    QString icon;
    // NoDisplay, Hidden or not of Type=Application: not offered in lists of applications.
    bool hidden = false;

    // The entry of the id in the XDG data folders ($XDG_DATA_HOME first); nothing when no such
    // application is installed or its file cannot be read. Nothing is run.
    static std::optional<DesktopEntry> find(const QString& id);
    // The id of the installed application with that name (the entry's Name, or its file name).
    static std::optional<QString> idForName(const QString& name);
    // Parses the [Desktop Entry] group of a file of at most 1 MiB.
    static std::optional<DesktopEntry> read(const QString& path, const QString& id);
    // Every installed application that lists offer, each id once (the first data folder
    // wins), sorted by name.
    static QList<DesktopEntry> installedApplications();
    // The folders searched, in order: each data folder's "applications".
    static QStringList applicationFolders();
};

} // namespace Platform
