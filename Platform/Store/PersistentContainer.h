#pragma once

#include "ManagedObjectContext.h"
#include "ManagedObjectModel.h"
#include "StoreResult.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Platform {

class RemoteChangeWatcher;
struct StoreCoordinator;

struct StoreDescription {
    QString path;
    bool persistentHistoryTracking = true;
    // Post remoteChange() when another connection or process has written the file.
    bool remoteChangeNotifications = true;
    int busyTimeoutMs = 5000;
};

// One SQLite store file (in WAL mode) with its model, the view context on the main thread and
// background contexts on workers.
class PersistentContainer : public QObject {
    Q_OBJECT
public:
    PersistentContainer(QString name, std::shared_ptr<const ManagedObjectModel> model, QObject* parent = nullptr);
    ~PersistentContainer() override;

    const QString& name() const { return m_name; }
    const ManagedObjectModel& model() const { return *m_model; }

    // Opens the file, creating it when it does not exist, and adds what the model needs. A file
    // that cannot be opened or read is left as it is and reported.
    StoreStatus loadPersistentStore(const StoreDescription& description);
    bool isLoaded() const { return m_coordinator != nullptr; }
    QString storeIdentifier() const;

    // The main-thread context; null until the store has loaded.
    ManagedObjectContext* viewContext() const { return m_viewContext.get(); }
    // A context of its own on a worker thread, with its own connection; use it through perform.
    std::unique_ptr<ManagedObjectContext> newBackgroundContext();

    // Looks for writes by other connections now (it is otherwise done twice a second).
    void checkForRemoteChanges();

signals:
    void remoteChange();

private:
    QString m_name;
    std::shared_ptr<const ManagedObjectModel> m_model;
    std::shared_ptr<StoreCoordinator> m_coordinator;
    std::unique_ptr<ManagedObjectContext> m_viewContext;
    std::unique_ptr<RemoteChangeWatcher> m_watcher;
};

} // namespace Platform
