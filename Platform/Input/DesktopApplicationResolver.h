#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace Platform {

// What a window says about the application that made it.
struct WindowApplicationHints {
    QString gtkApplicationId; // _GTK_APPLICATION_ID
    QString wmInstance;       // WM_CLASS, first part
    QString wmClass;          // WM_CLASS, second part
    qint64 pid = 0;           // _NET_WM_PID
    QString executable;       // the file name of the process's program, when known
};

// Turns window hints into a desktop-file id ("org.gnome.TextEditor", "firefox-esr"), which
// stands for an application everywhere (exclusion lists, folder rules). It tries the
// application id, then the window class (against StartupWMClass and the file names), then the
// program; failing all of them it answers the best hint it has.
class DesktopApplicationResolver {
public:
    // `applicationDirs` are the "applications" folders of the XDG data dirs, earlier ones first.
    explicit DesktopApplicationResolver(QStringList applicationDirs = standardApplicationDirs());

    static QStringList standardApplicationDirs();
    // The program of a running process (/proc/PID/exe), or empty.
    static QString executableOfProcess(qint64 pid);

    // `ownId`/`ownPid`: this program's id, answered for its own windows.
    QString resolve(const WindowApplicationHints& hints, const QString& ownId = {}, qint64 ownPid = 0);

private:
    struct Index {
        QHash<QString, QString> byLowerId; // id in lower case → id
        QHash<QString, QString>
            byLowerLastPart; // "texteditor", "konsole" → "org.gnome.TextEditor", "kde-konsole"
        QHash<QString, QString> byWmClass; // StartupWMClass → id
        QHash<QString, QString> byProgram; // Exec's program file name → id
    };
    void buildIndex();
    QString lookUp(const WindowApplicationHints& hints) const;

    QStringList m_dirs;
    Index m_index;
    bool m_indexed = false;
};

} // namespace Platform
