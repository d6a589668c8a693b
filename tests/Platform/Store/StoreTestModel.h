/*
 * Describes a three-entity model and opens a container over it on a database file. open() joins
 * the two: it passes model() to the container and loads the store at the path given, by default
 * storePath(). No test framework is included, so an ordinary program can use it as well as a test.
 */
#pragma once

// A small model for the store's tests: folders hold items, items carry tags.
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/PersistentContainer.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>

namespace StoreTest {

// Built on the first call and shared by every container after that; it is const, so no user can
// change it for another.
inline std::shared_ptr<const Platform::ManagedObjectModel> model()
{
    using namespace Platform;
    // Each relationship names its target and its inverse, and the inverse has to be declared on
    // the other entity pointing back. The last flag marks to-many: an item has one folder and many
    // tags, while `items` is to-many on both other sides.
    static const auto shared = std::make_shared<const ManagedObjectModel>(
        QStringLiteral("Test"),
        QList<EntityDescription>{
            EntityDescription(QStringLiteral("Item"),
                              {{QStringLiteral("name"), AttributeType::String, true},
                               {QStringLiteral("note"), AttributeType::String},
                               {QStringLiteral("rank"), AttributeType::Integer64},
                               {QStringLiteral("price"), AttributeType::Double},
                               {QStringLiteral("flag"), AttributeType::Boolean},
                               {QStringLiteral("created"), AttributeType::Date},
                               {QStringLiteral("data"), AttributeType::Binary, false, true}},
                              {{QStringLiteral("folder"), QStringLiteral("Folder"), QStringLiteral("items"), false},
                               {QStringLiteral("tags"), QStringLiteral("Tag"), QStringLiteral("items"), true}}),
            EntityDescription(QStringLiteral("Folder"),
                              {{QStringLiteral("title"), AttributeType::String},
                               {QStringLiteral("kind"), AttributeType::Integer16}},
                              {{QStringLiteral("items"), QStringLiteral("Item"), QStringLiteral("folder"), true}}),
            EntityDescription(QStringLiteral("Tag"), {{QStringLiteral("label"), AttributeType::String}},
                              {{QStringLiteral("items"), QStringLiteral("Item"), QStringLiteral("tags"), true}}),
        });
    return shared;
}

// Gives the same file on each call as long as Qt reports the same data location. That lets a test
// save, call open() again and read its rows back.
inline QString storePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("test.sqlite"));
}

// A container over `path` with its store loaded; null (and a test failure) when it cannot load.
inline std::unique_ptr<Platform::PersistentContainer> open(const QString& path = storePath(),
                                                          bool remoteChanges = false)
{
    // SQLite can create a missing file but not a missing directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto container = std::make_unique<Platform::PersistentContainer>(QStringLiteral("Test"), model());
    Platform::StoreDescription description;
    description.path = path;
    description.remoteChangeNotifications = remoteChanges;
    // The result holds a failure only if loading went wrong. Its message goes to the log and the
    // container is destroyed, so callers have to check for null.
    if (auto failure = container->loadPersistentStore(description)) {
        qWarning("%s", qPrintable(failure->message));
        return nullptr;
    }
    return container;
}

} // namespace StoreTest
