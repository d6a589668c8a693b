#pragma once

#include "Platform/Store/ObjectID.h"
#include "Platform/Store/StoreResult.h"

#include <QList>
#include <QString>
#include <memory>

namespace Platform {
class Defaults;
class LoginItem;
class ManagedObjectContext;
} // namespace Platform

namespace Quillet {

class PersistenceController;

// The one-time repairs of libraries written by older versions, and the purge of snippets that
// have lain in the trash for 30 days. Main thread, on the view context; the launch's repairs
// look for the snippets to repair on a worker.
class DataRepairs {
public:
    // `loginItem` may be null: launch at login is then left alone.
    DataRepairs(PersistenceController& persistence, Platform::Defaults& userDefaults,
                Platform::LoginItem* loginItem);

    ~DataRepairs();

    // Both repairs, then a save of what they changed. The snippets to repair are looked for
    // on a worker when the store allows it: the repairs follow a moment later.
    void runDataMigrations();
    void migrateToVersion23();
    void migrateToVersion300();
    void purgeTrash();

    static inline const QString emptyAbbreviationsFlag = QStringLiteral("HasMigratedToVersion23");
    static inline const QString foldersFlag = QStringLiteral("HasMigratedToVersion300g");
    // Where older versions kept their launch-at-login switch.
    static inline const QString olderLaunchAtLoginKey = QStringLiteral("LaunchAtLogin");

private:
    using Found = Platform::StoreResult<QList<Platform::ObjectID>>;
    void migrateToVersion23(const Found& found);
    void migrateToVersion300(const Found& orphans);
    void runDataMigrations(const Found& emptyAbbreviations, const Found& orphans);

    PersistenceController& m_persistence;
    Platform::Defaults& m_userDefaults;
    Platform::LoginItem* m_loginItem;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Quillet
