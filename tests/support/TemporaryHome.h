#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace QuilletTest {

// HOME pointed at a fresh empty folder while the object lives (the XDG folders are the test's
// already, so the Documents folder is the home's "Documents").
class TemporaryHome {
public:
    TemporaryHome() : m_saved(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(m_folder.path())); }
    ~TemporaryHome() { qputenv("HOME", m_saved); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return QDir(m_folder.path()).filePath(name); }
    // Makes the folder (and its parents) under the home and gives its path.
    QString folder(const QString& name) const
    {
        QDir().mkpath(filePath(name));
        return filePath(name);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_saved;
};

} // namespace QuilletTest
