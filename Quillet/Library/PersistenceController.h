#pragma once

#include "Platform/Dispatch.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace Platform {
class ManagedObjectContext;
class PersistentContainer;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

class JtCategory;
class PersistenceFailureReporter;

// Owns the library store and its view context, and saves that context: a few seconds after the
// first unsaved change, after a quiet period, or at once. Used on the main thread.
class PersistenceController : public QObject {
    Q_OBJECT
public:
    struct Locations {
        QString storeFile;       // "private.sqlite"; empty when its folder cannot be made
        QString legacyStoreFile; // "Quillets.sqlite", copied in once when there is no store yet
    };
    static Locations defaultLocations();

    // `reporter` null: the default reporter.
    explicit PersistenceController(Locations locations = defaultLocations(),
                                   PersistenceFailureReporter* reporter = nullptr, QObject* parent = nullptr);
    ~PersistenceController() override;

    static PersistenceController& shared();

    // The folder of the older store.
    QString applicationDocumentsDirectory() const;
    // Built and loaded on first access. When the store cannot be used, the reporter is told and
    // the container stays without store (its view context null).
    Platform::PersistentContainer* persistentContainer();
    // The view context (null when the store could not be loaded); taking it makes sure that
    // its changes are saved.
    Platform::ManagedObjectContext* managedObjectContext();

    void saveAfterDidChangeNotification(const Platform::ObjectsDidChange& changes);
    // Saves 3.5 s after the first call of a run.
    void requestSave();
    // Saves once no call has come for more than 3.0 s.
    void saveWhenIdle();
    // Saves the view context now when it has changes. False when the save failed; the changes
    // then stay in memory.
    bool save();
    // Forgets the cached snippet count of the category, or of every category.
    void refreshCategories(JtCategory* category = nullptr);

    bool isWaitingForSave() const { return m_isWaitingForSave; }
    bool saveTimerIsRunning() const { return m_saveTimerIsRunning; }
    QDateTime lastSaveRequestDate() const { return m_lastSaveRequestDate; }

private:
    std::unique_ptr<Platform::PersistentContainer> makePersistentContainer();
    void copyOlderStore();

    Locations m_locations;
    PersistenceFailureReporter* m_reporter;
    std::unique_ptr<PersistenceFailureReporter> m_defaultReporter;
    std::unique_ptr<Platform::PersistentContainer> m_persistentContainer;
    bool m_observingViewContext = false;
    bool m_isWaitingForSave = false;
    QDateTime m_lastSaveRequestDate;
    bool m_saveTimerIsRunning = false;
    bool m_saveFailureReported = false;
};

} // namespace Quillet
