/*
 * Gives typed access to an App object, looks up its name, path and icon in the installed desktop
 * entries, and answers whether an application is excluded from expansion. One identifier can have
 * two objects, one for the global list and one for folder lists; fetchOrCreate() and
 * isOnExclusionList() both go through appsRequest() to keep them apart. Store errors are logged
 * and come back as null or nullopt. Nothing here saves the context.
 */
#include "JtApp.h"

#include "JtCategory.h"
#include "JtSnippet.h"
#include "ManagedObjectList.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Workspace/DesktopEntry.h"

#include <QCoreApplication>

namespace Quillet {

namespace {

constexpr qint64 globalListType = 0;
constexpr qint64 folderListType = 10;

// Both conditions are needed: an application that is only on a folder's list (type 10) must not
// count as globally excluded (type 0).
Platform::FetchRequest appsRequest(const QString& bundleIdentifier, qint64 type)
{
    return Platform::FetchRequest(
        QStringLiteral("App"),
        Platform::Predicate::format(u"(bundleID == %@) AND (type == %d)", {bundleIdentifier, type}));
}

} // namespace

JtApp::JtApp(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

std::optional<QString> JtApp::bundleID() const
{
    return stringValue(u"bundleID");
}
void JtApp::setBundleID(const QString& bundleID)
{
    setValue(u"bundleID", bundleID);
}
std::optional<QString> JtApp::storedName() const
{
    return stringValue(u"name");
}
void JtApp::setName(const QString& name)
{
    setValue(u"name", name);
}
std::optional<qint64> JtApp::type() const
{
    return integerValue(u"type");
}
void JtApp::setType(qint64 type)
{
    setValue(u"type", type);
}

// Not const, because a name found in the desktop entry is written to the object. Later calls
// return that text without a lookup, even after the application is removed.
QString JtApp::name()
{
    if (const auto stored = storedName())
        return *stored;
    const auto entry = bundleID() ? Platform::DesktopEntry::find(*bundleID()) : std::nullopt;
    if (entry && !entry->name.isEmpty()) {
        setName(entry->name);
        return entry->name;
    }
    // Left unstored so that a later call can still find the real name once the application is
    // installed.
    return QCoreApplication::translate("JtApp", "Unknown app - %1").arg(bundleID().value_or(QString()));
}

QString JtApp::url() const
{
    const auto entry = bundleID() ? Platform::DesktopEntry::find(*bundleID()) : std::nullopt;
    return entry ? entry->path : QString();
}

QIcon JtApp::icon() const
{
    const auto entry = bundleID() ? Platform::DesktopEntry::find(*bundleID()) : std::nullopt;
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!entry || entry->icon.isEmpty())
        return generic;
    // An absolute icon path is a file; anything else is a theme name.
    if (entry->icon.startsWith(QLatin1Char('/')))
        return QIcon(entry->icon);
    // The generic icon also steps in when the current theme has no icon of this name.
    return QIcon::fromTheme(entry->icon, generic);
}

QList<JtCategory*> JtApp::allowedCategories() const
{
    return objectsOfClass<JtCategory>(toMany(u"allowedCategories"));
}
QList<JtCategory*> JtApp::blockedCategories() const
{
    return objectsOfClass<JtCategory>(toMany(u"blockedCategories"));
}
QList<JtSnippet*> JtApp::allowedSnippets() const
{
    return objectsOfClass<JtSnippet>(toMany(u"allowedSnippets"));
}
QList<JtSnippet*> JtApp::blockedApps() const
{
    return objectsOfClass<JtSnippet>(toMany(u"blockedApps"));
}

std::optional<QString> JtApp::bundleIdentifierForAppName(const QString& name)
{
    const auto id = Platform::DesktopEntry::idForName(name);
    if (!id)
        Platform::Log::write(QStringLiteral("ERROR: #skgjlrj - Cannot find app path for ") + name);
    return id;
}

JtApp* JtApp::fetchOrCreate(const QString& bundleIdentifier, bool forFolder,
                            Platform::ManagedObjectContext* context)
{
    if (!context)
        return nullptr;
    const qint64 type = forFolder ? folderListType : globalListType;
    const auto found = context->fetch(appsRequest(bundleIdentifier, type));
    // A failed fetch must not go on to the insert, which could add a second object for an
    // application that already has one.
    if (!found) {
        Platform::Log::write(
            Platform::Log::format(u"ERROR: #3it4fu; Couldn't fetch App. %@", {found.error()}));
        return nullptr;
    }
    const auto apps = objectsOfClass<JtApp>(found.value());
    // The request asks for no order, so if duplicates exist it is not fixed which one is returned.
    if (!apps.isEmpty())
        return apps.first();
    auto* app = context->insertNew<JtApp>(QStringLiteral("App"));
    if (!app)
        return nullptr;
    app->setBundleID(bundleIdentifier);
    app->setType(type);
    return app;
}

bool JtApp::isBlocked(const QString& bundleIdentifier, Platform::ManagedObjectContext* context)
{
    // Answered before the store is asked, so it holds even without a context.
    if (bundleIdentifier == ownBundleIdentifier())
        return true;
    // The user listed applications for a reason (password managers, terminals): an unreadable
    // list blocks rather than expands.
    return isOnExclusionList(bundleIdentifier, context).value_or(true);
}

std::optional<bool> JtApp::isOnExclusionList(const QString& bundleIdentifier,
                                             Platform::ManagedObjectContext* context)
{
    if (!context)
        return std::nullopt;
    // Counting is enough for a yes or no and needs no App objects; duplicates still give a yes.
    const auto counted = context->count(appsRequest(bundleIdentifier, globalListType));
    if (!counted) {
        Platform::Log::write(
            Platform::Log::format(u"ERROR: #23854; Couldn't fetch App. %@", {counted.error()}));
        return std::nullopt;
    }
    return counted.value() > 0;
}

} // namespace Quillet
