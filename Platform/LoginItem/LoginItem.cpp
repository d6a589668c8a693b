#include "LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Platform {

AutostartLoginItem::AutostartLoginItem(QString desktopFileId, QString command)
    : m_desktopFileId(std::move(desktopFileId)), m_command(std::move(command))
{
}

QString AutostartLoginItem::entryPath() const
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString()
                            : QDir(config).filePath(QStringLiteral("autostart/") + m_desktopFileId +
                                                    QStringLiteral(".desktop"));
}

bool AutostartLoginItem::isEnabled() const
{
    const QString path = entryPath();
    return !path.isEmpty() && QFile::exists(path);
}

Status AutostartLoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (path.isEmpty())
        return Status::failure(QStringLiteral("There is no configuration folder for the autostart entry."));
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path))
            return Status::failure(QStringLiteral("The autostart entry could not be removed: ") + path);
        return Status::success();
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Status::failure(QStringLiteral("The autostart folder could not be made."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    file.write("[Desktop Entry]\nType=Application\nName=Quillet\nExec=" + m_command.toUtf8() +
               "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    if (!file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace Platform
