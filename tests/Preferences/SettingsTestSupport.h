/*
 * Gives a test two temporary INI files, each opened as a Platform::Defaults, and builds a settings
 * controller over the pair. A test changes values through the controller or the Defaults, then
 * reads the files back from disk as text or raw bytes.
 */
#pragma once

#include "Quillet/Preferences/SettingsController.h"

#include "Platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace QuilletTest {

// A preferences object over two INI files of its own.
class SettingsFiles {
public:
    QString standardPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("Quillet.conf")); }
    QString groupPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("group.conf")); }

    Platform::Defaults& standard() { return m_standard; }
    Platform::Defaults& group() { return m_group; }

    std::unique_ptr<Quillet::SettingsController> makeController()
    {
        return std::make_unique<Quillet::SettingsController>(m_standard, &m_group);
    }

    // The stored text of a key as another reader of the file sees it.
    QString storedText(const QString& key, bool inGroup = false) const
    {
        QSettings file(inGroup ? groupPath() : standardPath(), QSettings::IniFormat);
        // The marker tells an absent key from one stored with an empty value.
        return file.contains(key) ? file.value(key).toString() : QStringLiteral("<missing>");
    }
    QByteArray bytes(bool inGroup = false) const
    {
        QFile file(inGroup ? groupPath() : standardPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Must stay above the two Defaults: their initialisers call the path functions, which read
    // this folder.
    QTemporaryDir m_dir;
    Platform::Defaults m_standard{standardPath()};
    Platform::Defaults m_group{groupPath()};
};

} // namespace QuilletTest
