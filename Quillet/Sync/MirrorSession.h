#pragma once

#include "SyncStatus.h"

#include "Platform/Dispatch.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class PersistentContainer;
}

namespace Quillet {

// Mirrors the library through a folder that a sync engine replicates: the library's own saves
// go out as this device's journal files a moment after they are made, and what the other
// devices wrote comes in through a background context of its own author, so the history
// observer merges it into the windows. Files are read and written on a worker. Main thread.
class MirrorSession : public SyncStatusSource {
    Q_OBJECT
public:
    struct Options {
        QString stateFolder;         // where the state is kept; never inside the synced folder
        double exportDelay = 1.0;    // saves within this time go out as one journal file
        double importDelay = 0.25;   // after the folder changed
        double rescanInterval = 5.0; // watchers miss renames by other programs
        double stateFlushInterval = 10.0;
        int compactionFiles = 64;    // own journals before they are folded into a snapshot
        qint64 compactionBytes = 8LL * 1024 * 1024;
        int keptErrors = 5;
    };
    // The transaction author of what comes in: never sent out again.
    static inline const QString author = QStringLiteral("mirror_sync");

    MirrorSession(Platform::PersistentContainer& container, Options options, QObject* parent = nullptr);
    // Writes out what is still waiting and keeps the state.
    ~MirrorSession() override;

    // The folder to mirror through; empty switches the mirror off. A folder that must not be
    // used (see refusal) is not taken and its reason becomes the latest error.
    void setFolder(const QString& path);
    QString folder() const { return m_folder; }
    SyncStatus status() const override { return m_status; }

    // Why the folder cannot be the sync folder, or nothing: it must be a folder, and neither the
    // program's data folder (where the live library is) nor inside it, nor holding it.
    static std::optional<QString> refusal(const QString& path, const QString& dataFolder);

    // Reads and writes now (queued behind a run under way).
    void syncNow();
    // Tests: until the runs asked for so far are done and reported.
    void waitUntilIdle();

private:
    struct Worker;
    struct Report;
    void request(bool exportSaves, bool importChanges);
    void start();
    void finish(const Report& report);
    void scheduleExport();
    void scheduleImport();
    void scheduleRescan();
    void addError(const QString& message);

    Platform::PersistentContainer& m_container;
    Options m_options;
    QString m_folder;
    SyncStatus m_status;
    std::shared_ptr<Worker> m_worker;
    std::unique_ptr<Platform::SerialQueue> m_queue;
    QFileSystemWatcher m_watcher;
    Platform::StepHandle m_exportStep;
    Platform::StepHandle m_importStep;
    Platform::StepHandle m_rescanStep;
    bool m_exportScheduled = false;
    bool m_importScheduled = false;
    bool m_inFlight = false;
    bool m_wantExport = false;
    bool m_wantImport = false;
    quint64 m_generation = 0;
};

} // namespace Quillet
