#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace Quillet {

class PersistenceController;

// "Delete local data": moves the folder that holds the library's store to the Desktop under a
// dated name and ends the program, which then starts with an empty library. Nothing is deleted
// before a verified copy exists. Main thread.
class LocalDataBackup {
public:
    struct Services {
        PersistenceController& persistence;
        QString storeFile;
        QString desktopFolder;
        std::function<bool()> altKeyHeld;
        // Asks the user; false keeps everything as it is.
        std::function<bool(const QString& destination)> confirm;
        std::function<void(const QString& message)> tellFailure;
        std::function<void()> beep;
        std::function<void(const QString& destination)> reveal;
        // Ends the program without saving the library again: it is no longer where it was.
        std::function<void()> quitWithoutSaving;
    };
    enum class Outcome { altKeyNotHeld, declined, moved, failed };

    explicit LocalDataBackup(Services services) : m_services(std::move(services)) {}

    Outcome run(const QDateTime& now);

    // "Quillet Local Data Backup - " and the date and time in UTC.
    static QString backupName(const QDateTime& now);
    // Renames the folder, or, across file systems, copies it, compares every file and only then
    // removes the original. An empty text on success, else what went wrong (nothing moved).
    static QString moveFolder(const QString& source, const QString& destination);
    static QString copyVerifyAndDelete(const QString& source, const QString& destination);
    // Writes the store's journal into the store file, so that the file alone holds the library.
    static void checkpoint(const QString& storeFile);

private:
    Outcome fail(const QString& message);

    Services m_services;
};

} // namespace Quillet
