#pragma once

#include <QString>

namespace Platform {
class Defaults;
class LoginItem;
class ManagedObjectContext;
} // namespace Platform

namespace Quillet {

class PersistenceController;

// The one-time repairs of libraries written by older versions, and the purge of snippets that
// have lain in the trash for 30 days. Main thread, on the view context.
class DataRepairs {
public:
    // `loginItem` may be null: launch at login is then left alone.
    DataRepairs(PersistenceController& persistence, Platform::Defaults& userDefaults,
                Platform::LoginItem* loginItem);

    // Both repairs, then a save of what they changed.
    void runDataMigrations();
    void migrateToVersion23();
    void migrateToVersion300();
    void purgeTrash();

    static inline const QString emptyAbbreviationsFlag = QStringLiteral("HasMigratedToVersion23");
    static inline const QString foldersFlag = QStringLiteral("HasMigratedToVersion300g");
    // Where older versions kept their launch-at-login switch.
    static inline const QString olderLaunchAtLoginKey = QStringLiteral("LaunchAtLogin");

private:
    PersistenceController& m_persistence;
    Platform::Defaults& m_userDefaults;
    Platform::LoginItem* m_loginItem;
};

} // namespace Quillet
