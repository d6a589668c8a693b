#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace Platform {

// Checks whether a newer version of the program exists; it never downloads or runs one.
// A background check tells only of a newer version; a check the user asked for tells every
// outcome. Main thread.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False while a check runs, and when no source of versions is configured.
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdatesInBackground() = 0;
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void updateAvailable(const QString& version, const QUrl& link, bool userInitiated);
    void upToDate(const QString& currentVersion);
    // Only for a check the user asked for; a background failure is logged.
    void checkFailed(const QString& message);
};

} // namespace Platform
