#pragma once

#include "Platform/Store/ManagedObject.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <optional>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtCategory;
class JtSnippet;

// An object of the entity "App": an application known by its bundle identifier (on Linux, its
// desktop-file id).
class JtApp : public Platform::ManagedObject {
    Q_OBJECT
public:
    // The program's own id: nothing ever expands in it.
    static QString ownBundleIdentifier() { return QStringLiteral("org.quillet.Quillet"); }

    JtApp(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context);

    std::optional<QString> bundleID() const;
    void setBundleID(const QString& bundleID);
    std::optional<QString> storedName() const;
    void setName(const QString& name);
    // The stored name; else the installed application's name (then stored); else "Unknown
    // app - <id>", not stored.
    QString name();
    // The desktop entry file of the installed application; empty when there is none.
    QString url() const;
    QIcon icon() const;
    // 0: on the global list of applications in which nothing expands; 10: on a folder's list.
    std::optional<qint64> type() const;
    void setType(qint64 type);

    QList<JtCategory*> allowedCategories() const;
    QList<JtCategory*> blockedCategories() const;
    QList<JtSnippet*> allowedSnippets() const;
    QList<JtSnippet*> blockedApps() const;

    static std::optional<QString> bundleIdentifierForAppName(const QString& name);
    static JtApp* fetchOrCreate(const QString& bundleIdentifier, bool forFolder,
                                Platform::ManagedObjectContext* context);
    // Whether nothing may expand in the application: the program itself, or an application
    // on the global list. When the list cannot be read the answer is true.
    static bool isBlocked(const QString& bundleIdentifier, Platform::ManagedObjectContext* context);
    // Whether the application is on the global list; nothing (logged) when the list cannot be
    // read, so that a caller keeping the answer can tell a failure from a "no".
    static std::optional<bool> isOnExclusionList(const QString& bundleIdentifier,
                                                 Platform::ManagedObjectContext* context);
};

} // namespace Quillet
