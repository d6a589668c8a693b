#pragma once

#include "CategoryType.h"

#include "Platform/Dispatch.h"
#include "Platform/Store/StoreResult.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {
class ManagedObjectContext;
class PersistentContainer;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

class JtCategory;
class JtSnippet;
class JtUser;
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
    // A new identifier in the standard text form that records store.
    static QString newUuidText();
    // The controller whose view context this is; null for any other context.
    static PersistenceController* ofViewContext(const Platform::ManagedObjectContext* context);

    // The shell installs the reporter that tells the user; null puts the default back. Set it
    // before the store is first used.
    void setFailureReporter(PersistenceFailureReporter* reporter);

    // The folder of the older store.
    QString applicationDocumentsDirectory() const;
    // Built and loaded on first access. When the store cannot be used, the reporter is told and
    // the container stays without store (its view context null).
    Platform::PersistentContainer* persistentContainer();
    // The view context (null when the store could not be loaded); taking it makes sure that
    // its changes are saved.
    Platform::ManagedObjectContext* managedObjectContext();

    // Makes sure the deferred save observes the view context, once it exists (the entity
    // classes call it when they awake).
    void observeViewContextChanges();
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

    // Categories. Nothing is saved unless said so.
    // The fixed sidebar entry of the type, made when there is none; null when the fetch fails.
    JtCategory* fetchOrCreateCategory(CategoryType type);
    JtCategory* fetchCategoryWithUUID(const QString& uuid);
    // A user folder (never a public one) whose attribute equals the value; a new folder (saved at once) when there is
    // none and createIfMissing is set.
    JtCategory* fetchOrCreateImportCategory(const QString& attribute, bool createIfMissing, const QString& value);
    // A new folder with a title no folder uses yet, holding the snippets.
    JtCategory* createFolder(const QSet<JtSnippet*>& snippets);
    bool folderTitleExists(const QString& title);
    qint64 countUntitledFolders();
    void scheduleCategoryDeduplication();
    // Merges duplicate fixed entries and equally titled folders into the newest one.
    void deduplicateCategories();
    bool hasSnippets();

    // Snippet operations.
    JtSnippet* createSnippet(JtCategory* category = nullptr);
    void duplicateSnippets(const QSet<JtSnippet*>& snippets);
    JtSnippet* createExampleSnippet();
    JtSnippet* fetchSnippetWithUUID(const QString& uuid);
    JtSnippet* fetchSnippetWithAbbreviation(const QString& abbreviation);
    void moveSnippetsToCategory(const QList<JtSnippet*>& snippets, JtCategory* category);
    void dropSnippetOnCategory(JtSnippet* snippet, JtCategory* category);
    void moveSnippetsToTrash(const QSet<JtSnippet*>& snippets);
    void deleteSnippets(const QList<JtSnippet*>& snippets);
    void emptyTrash();
    void importSnippetFiles(const QStringList& paths, bool importAsPlainText);
    void importSnippetFilesAtPaths(const QStringList& paths, bool importAsPlainText);
    static bool isSupportedImportFile(const QString& path);
    void importSnippetFilesDirectly(const QStringList& paths, bool importAsPlainText);

    // Abbreviations and new folders.
    // Nothing when the abbreviation may be given to the snippet (null: a new snippet), else
    // the message to show. Changes nothing.
    std::optional<QString> validateAbbreviation(const QString& abbreviation, JtSnippet* snippet);
    // Under the last-symbol trigger: the abbreviation of another active snippet that is a
    // proper beginning of this one and would always expand first.
    std::optional<QString> fetchSnippetUsingAbbreviation(const QString& abbreviation, JtSnippet* snippet);
    JtCategory* addFolder(const QSet<JtSnippet*>& snippets);

    // The statistics record, made when there is none; duplicates are merged one per call.
    JtUser* fetchOrCreateUser();
    // The statistics record kept for the rest of the run.
    JtUser* sharedUser();

    bool isWaitingForSave() const { return m_isWaitingForSave; }
    bool saveTimerIsRunning() const { return m_saveTimerIsRunning; }
    QDateTime lastSaveRequestDate() const { return m_lastSaveRequestDate; }

private:
    // The deferred saves: while another program writes to the library they do not wait for it
    // on the main thread, where typing would freeze, and are made again a moment later.
    void saveOrTryAgainSoon();
    bool reportSaveResult(const Platform::StoreStatus& failure);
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
    QPointer<JtUser> m_sharedUser;
    Platform::PersistentContainer* m_loadingContainer = nullptr; // while the store loads
};

} // namespace Quillet
