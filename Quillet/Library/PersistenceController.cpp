/*
 * Opens the library's store on first use and decides when its changes are written.
 * persistentContainer builds the container, copying an older store into place when there is none
 * yet, and managedObjectContext hands out its view context and starts listening for changes. Each
 * change leads to a delayed save; save writes at once, and saveWhenIdle waits for a pause.
 * Failures go to the log and to a reporter, which is a built-in one unless the owner supplies
 * another.
 */
#include "PersistenceController.h"

#include "JtCategory.h"
#include "LibraryModel.h"
#include "OlderStoreCopy.h"
#include "PersistenceFailureReporter.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Store/PersistentContainer.h"

#include <QFileInfo>
#include <QUuid>

#include <cstdlib>

namespace Quillet {

namespace {

// In seconds, while the quiet period is in milliseconds. The delay must stay longer than the quiet
// period: saveWhenIdle relies on 3.5 seconds without a request being more than 3.
constexpr double saveDelay = 3.5;
constexpr qint64 quietPeriodMs = 3000;

class DefaultFailureReporter final : public PersistenceFailureReporter {
public:
    void storeUnavailable(const QString&) override
    {
        // The file stays as it is; starting with an empty library would hide the user's snippets.
        ::exit(EXIT_FAILURE);
    }
    void saveFailed(const QString&) override {}
};

// The constructor of each controller calls this, so the list is complete before the shared
// controller is and is destroyed after it; the destructor can still remove its entry.
QList<PersistenceController*>& liveControllers()
{
    static QList<PersistenceController*> controllers;
    return controllers;
}

} // namespace

PersistenceController::Locations PersistenceController::defaultLocations()
{
    return {Platform::Paths::storeFile(), Platform::Paths::legacyStoreFile()};
}

// The reporter is not owned and must outlive the controller or be replaced. The store is not
// opened here, so a reporter set before the first use of the container still hears of a store that
// cannot be opened.
PersistenceController::PersistenceController(Locations locations, PersistenceFailureReporter* reporter, QObject* parent)
    : QObject(parent), m_locations(std::move(locations)), m_reporter(reporter),
      m_lastSaveRequestDate(Platform::Dispatch::now())
{
    if (!m_reporter) {
        m_defaultReporter = std::make_unique<DefaultFailureReporter>();
        m_reporter = m_defaultReporter.get();
    }
    liveControllers().append(this);
}

PersistenceController::~PersistenceController() { liveControllers().removeAll(this); }

void PersistenceController::setFailureReporter(PersistenceFailureReporter* reporter)
{
    if (!reporter) {
        if (!m_defaultReporter)
            m_defaultReporter = std::make_unique<DefaultFailureReporter>();
        reporter = m_defaultReporter.get();
    }
    m_reporter = reporter;
}

QString PersistenceController::newUuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Finds the controller behind a context, or nullptr. The container being loaded is searched too:
// it is not yet in m_persistentContainer while its store is read, and code running during the load
// may already ask.
PersistenceController* PersistenceController::ofViewContext(const Platform::ManagedObjectContext* context)
{
    if (!context)
        return nullptr;
    for (PersistenceController* controller : liveControllers())
        for (const Platform::PersistentContainer* container :
             {controller->m_persistentContainer.get(), controller->m_loadingContainer})
            if (container && container->viewContext() == context)
                return controller;
    return nullptr;
}

PersistenceController& PersistenceController::shared()
{
    static PersistenceController controller;
    return controller;
}

QString PersistenceController::applicationDocumentsDirectory() const
{
    return m_locations.legacyStoreFile.isEmpty() ? QString() : QFileInfo(m_locations.legacyStoreFile).absolutePath();
}

Platform::PersistentContainer* PersistenceController::persistentContainer()
{
    if (!m_persistentContainer)
        m_persistentContainer = makePersistentContainer();
    return m_persistentContainer.get();
}

// Opens the store and proves it readable before handing it out. On failure the reporter is told
// first; the built-in one ends the program there. If the reporter returns, the caller gets a
// container with no store loaded, not a null pointer.
std::unique_ptr<Platform::PersistentContainer> PersistenceController::makePersistentContainer()
{
    auto container = std::make_unique<Platform::PersistentContainer>(QStringLiteral("Quillet"), libraryModel());
    if (m_locations.storeFile.isEmpty()) {
        const QString message = QStringLiteral("Shared file container could not be created.");
        Platform::Log::write(message);
        m_reporter->storeUnavailable(message);
        return container;
    }
    // The older store is considered only while no current one exists, so it cannot overwrite a
    // library already in use.
    if (!QFileInfo::exists(m_locations.storeFile))
        copyOlderStore();
    Platform::StoreDescription description;
    description.path = m_locations.storeFile;
    description.persistentHistoryTracking = true;
    description.remoteChangeNotifications = true;
    m_loadingContainer = container.get();
    Platform::StoreStatus failure = container->loadPersistentStore(description);
    if (!failure) {
        // The view context reads the whole library now, so that a damaged file shows here and
        // not in the middle of some later step.
        const auto loaded = container->viewContext()->count(Platform::FetchRequest(QStringLiteral("Snippet")));
        if (!loaded)
            failure = Platform::StoreError{loaded.error()};
    }
    // Cleared on both outcomes, since a failed container is destroyed on return and must not stay
    // reachable through this pointer.
    m_loadingContainer = nullptr;
    if (failure) {
        Platform::Log::write(QStringLiteral("###persistentContainer: Failed to load persistent stores:") + failure->message);
        m_reporter->storeUnavailable(failure->message);
        return std::make_unique<Platform::PersistentContainer>(QStringLiteral("Quillet"), libraryModel());
    }
    // Unsaved in-memory values win over stored ones, property by property, in every merge.
    container->viewContext()->setAutomaticallyMergesChangesFromParent(true);
    return container;
}

// No outcome here stops the start: without an older store, or after a failed copy, the caller goes
// on to open a new, empty one.
void PersistenceController::copyOlderStore()
{
    using Platform::Log::write;
    const QString store = m_locations.storeFile;
    const QString older = m_locations.legacyStoreFile;
    write(QStringLiteral("No data files have been found at ") + store + QStringLiteral(". Try loading Quillet 2 data if available"));
    if (older.isEmpty() || !QFileInfo::exists(older)) {
        write(QStringLiteral("There is no old data at: ") + older + QStringLiteral(". Starting with new empty data for Qi 3."));
        return;
    }
    write(QStringLiteral("Old data exists at ") + older);
    const QString error = copyStoreFiles(older, store);
    if (!error.isEmpty()) {
        write(QStringLiteral("Unable to copy old data. New empty data will be created and used. Error message: ") + error);
        return;
    }
    write(QStringLiteral("The old data has been successfully moved and will be used as starting point for Quillet 3."));
}

// The signal is connected once, on the first call. A second connection would request a save twice
// for each change.
Platform::ManagedObjectContext* PersistenceController::managedObjectContext()
{
    Platform::ManagedObjectContext* context = persistentContainer()->viewContext();
    if (context && !m_observingViewContext) {
        m_observingViewContext = true;
        connect(context, &Platform::ManagedObjectContext::objectsDidChange, this,
                &PersistenceController::saveAfterDidChangeNotification);
    }
    return context;
}

// Does nothing before the container exists, so that asking for observation does not open the
// store.
void PersistenceController::observeViewContextChanges()
{
    if (m_persistentContainer)
        managedObjectContext();
}

void PersistenceController::saveAfterDidChangeNotification(const Platform::ObjectsDidChange&) { requestSave(); }

// The first request starts the clock and later ones join it: changes at 0, 1 and 3 seconds are all
// written at 3.5. The wait is not extended, so steady editing cannot put off the save.
void PersistenceController::requestSave()
{
    if (m_isWaitingForSave)
        return;
    m_isWaitingForSave = true;
    Platform::Dispatch::mainAfter(saveDelay, this, [this] {
        // Cleared first, because a busy store makes saveOrTryAgainSoon request another save, which
        // would be ignored while the flag is set.
        m_isWaitingForSave = false;
        saveOrTryAgainSoon();
    });
}

// Saves at once if the last request is more than 3 seconds old, otherwise looks again after 3.5.
// Say the last save request was at 1 second and started the timer, and another comes at 2: the
// check at 4.5 sees a gap of 2.5 and waits again, and the check at 8 sees 3.5 and saves.
void PersistenceController::saveWhenIdle()
{
    const QDateTime now = Platform::Dispatch::now();
    if (m_lastSaveRequestDate.msecsTo(now) > quietPeriodMs) {
        saveOrTryAgainSoon();
    } else if (!m_saveTimerIsRunning) {
        m_saveTimerIsRunning = true;
        Platform::Dispatch::mainAfter(saveDelay, this, [this] {
            m_saveTimerIsRunning = false;
            saveWhenIdle();
        });
    }
    // Also set by the timer's own check, so the next gap is measured from there.
    m_lastSaveRequestDate = now;
}

// Writes now and tells whether the changes are stored; having nothing to save counts as success.
bool PersistenceController::save()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !context->hasChanges())
        return true;
    return reportSaveResult(context->save());
}

// For the delayed saves: a busy store is not an error here but a reason to try again after the
// usual delay, with no log entry and no report.
void PersistenceController::saveOrTryAgainSoon()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !context->hasChanges())
        return;
    const Platform::StoreStatus failure = context->saveUnlessBusy();
    if (failure && failure->busy)
        requestSave(); // the changes stay in memory until then
    else
        reportSaveResult(failure);
}

// Logs each failure but tells the reporter only about the first in a row, so repeated attempts do
// not alert the user again and again. The next success makes it ready to report anew.
bool PersistenceController::reportSaveResult(const Platform::StoreStatus& failure)
{
    if (!failure) {
        m_saveFailureReported = false;
        return true;
    }
    // The transaction was rolled back; the changes stay in memory for the next save.
    Platform::Log::write(QStringLiteral("Unresolved error ") + failure->message + QStringLiteral(", {}"));
    if (!m_saveFailureReported) {
        m_saveFailureReported = true;
        m_reporter->saveFailed(failure->message);
    }
    return false;
}

// With a category, resets the count of that one alone; with nullptr, fetches all categories and
// resets each. A failed fetch is logged and leaves the counts as they are.
void PersistenceController::refreshCategories(JtCategory* category)
{
    if (category) {
        category->resetNumberOfSnippets();
        return;
    }
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return;
    const auto categories = context->fetch(Platform::FetchRequest(QStringLiteral("Category")));
    if (!categories) {
        Platform::Log::write(QStringLiteral("ERROR: #IGNg44h - ") + categories.error());
        return;
    }
    for (Platform::ManagedObject* object : *categories)
        if (auto* each = qobject_cast<JtCategory*>(object))
            each->resetNumberOfSnippets();
}

} // namespace Quillet
