/*
 * Opens one SQLite store and hands out the contexts that work on it. loadPersistentStore() checks
 * the model and the file, then fills a coordinator with the path, identifier and settings, which
 * the view context and the background contexts share. connect() opens a further connection from
 * those settings. Until a load has succeeded there is no coordinator, and the other calls answer
 * with null, an empty text or nothing.
 */
#include "PersistentContainer.h"

#include "RemoteChangeWatcher.h"
#include "SqliteConnection.h"
#include "StoreCoordinator.h"
#include "StoreSchema.h"

#include <QFileInfo>

namespace Platform {

StoreResult<std::shared_ptr<SqliteConnection>> StoreCoordinator::connect() const
{
    auto connection = SqliteConnection::open(path, false, busyTimeoutMs);
    if (!connection)
        return connection;
    // Every commit reaches the disk before save() returns.
    if (auto failure = (*connection)->run(QStringLiteral("PRAGMA synchronous = FULL")))
        return *failure;
    return connection;
}

PersistentContainer::PersistentContainer(QString name, std::shared_ptr<const ManagedObjectModel> model, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_model(std::move(model))
{
}

// The watcher goes first, while this object is still whole, because its callback emits a signal on
// it.
PersistentContainer::~PersistentContainer()
{
    m_watcher.reset();
    m_viewContext.reset();
}

QString PersistentContainer::storeIdentifier() const
{
    return m_coordinator ? m_coordinator->storeIdentifier : QString();
}

StoreStatus PersistentContainer::loadPersistentStore(const StoreDescription& description)
{
    if (m_coordinator)
        return StoreError{QStringLiteral("The store is already loaded")};
    if (!m_model->error().isEmpty())
        return StoreError{QStringLiteral("The model \"%1\" is not sound: %2").arg(m_model->name(), m_model->error())};
    const bool exists = QFileInfo::exists(description.path);
    auto opened = SqliteConnection::open(description.path, !exists, description.busyTimeoutMs);
    if (!opened)
        return StoreError{opened.error()};
    std::shared_ptr<SqliteConnection> connection = *opened;
    auto mode = connection->scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode || mode->toString().compare(u"wal", Qt::CaseInsensitive) != 0)
        return StoreError{QStringLiteral("The store at %1 is damaged or is no store: %2")
                              .arg(description.path, mode ? QStringLiteral("it cannot use a write-ahead log") : mode.error())};
    auto identifier = StoreSchema::prepare(*connection, *m_model);
    if (!identifier)
        return StoreError{QStringLiteral("The store at %1 could not be read: %2").arg(description.path, identifier.error())};

    auto coordinator = std::make_shared<StoreCoordinator>();
    coordinator->model = m_model;
    coordinator->path = description.path;
    coordinator->storeIdentifier = *identifier;
    coordinator->historyTracking = description.persistentHistoryTracking;
    coordinator->busyTimeoutMs = description.busyTimeoutMs;
    // Set once the checks above have passed: a failed load leaves the container unloaded, and it
    // can be tried again.
    m_coordinator = coordinator;
    m_viewContext.reset(new ManagedObjectContext(ManagedObjectContext::ConcurrencyType::MainQueue, m_coordinator));
    if (description.remoteChangeNotifications)
        m_watcher = std::make_unique<RemoteChangeWatcher>(connection, this, [this] { emit remoteChange(); });
    return {};
}

std::unique_ptr<ManagedObjectContext> PersistentContainer::newBackgroundContext()
{
    if (!m_coordinator)
        return nullptr;
    return std::unique_ptr<ManagedObjectContext>(
        new ManagedObjectContext(ManagedObjectContext::ConcurrencyType::PrivateQueue, m_coordinator));
}

void PersistentContainer::checkForRemoteChanges()
{
    if (m_watcher)
        m_watcher->check();
}

} // namespace Platform
