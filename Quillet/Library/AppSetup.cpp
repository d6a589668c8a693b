#include "AppSetup.h"

#include "JtCategory.h"
#include "JtSnippet.h"
#include "LibraryViewModels.h"
#include "ManagedObjectList.h"
#include "PersistenceController.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QPointer>
#include <malloc.h>

namespace Quillet {

namespace {

constexpr double fixedCategoriesDelay = 8.0;
const QString searchTextKey = QStringLiteral("SnippetListSearchText");
const QString migrationKey = QStringLiteral("HasMigratedTo308");

std::function<void()>& tipsConfiguration()
{
    static std::function<void()> configure;
    return configure;
}

} // namespace

AppSetup::AppSetup(PersistenceController& persistenceController, Platform::Defaults& userDefaults,
                   QObject* parent)
    : QObject(parent), m_persistenceController(persistenceController), m_userDefaults(userDefaults)
{
}

AppSetup::~AppSetup() = default;

AppSetup& AppSetup::shared()
{
    static AppSetup setup(PersistenceController::shared(), Platform::Defaults::standard());
    return setup;
}

void AppSetup::setTipsConfiguration(std::function<void()> configure)
{
    tipsConfiguration() = std::move(configure);
}

void AppSetup::setup()
{
    Platform::PersistentContainer* container = m_persistenceController.persistentContainer();
    Platform::ManagedObjectContext* context = m_persistenceController.managedObjectContext();
    if (context) {
        context->setName(viewContextName);
        context->setTransactionAuthor(viewContextAuthor);
    }
    if (!m_persistentHistoryObserver && container) {
        m_persistentHistoryObserver = std::make_unique<PersistentHistoryObserver>(
            AppTarget::app, m_userDefaults, m_persistenceController);
        connect(container, &Platform::PersistentContainer::remoteChange, m_persistentHistoryObserver.get(),
                &PersistentHistoryObserver::processStoreRemoteChanges);
    }
    m_userDefaults.setString(searchTextKey, QString());
    Platform::Dispatch::mainAfter(fixedCategoriesDelay, this, [this] { ensureFixedCategories(); });
    if (tipsConfiguration())
        tipsConfiguration()();
    migrateTitles();
}

void AppSetup::migrateTitles()
{
    if (m_userDefaults.boolValue(migrationKey).value_or(false))
        return;
    Platform::ManagedObjectContext* context = m_persistenceController.managedObjectContext();
    if (!context)
        return;
    const auto found = context->fetch(
        Platform::FetchRequest(QStringLiteral("Snippet"), Platform::Predicate::format(u"title != nil")));
    if (!found) {
        // Tried again at the next launch.
        Platform::Log::write(QStringLiteral("ERROR: #mig308 - ") + found.error());
        return;
    }
    QList<QPointer<JtSnippet>> pending;
    pending.reserve(found->size());
    for (JtSnippet* snippet : objectsOfClass<JtSnippet>(found.value()))
        pending.append(snippet);
    m_titleMigration = std::make_shared<QList<QPointer<JtSnippet>>>(std::move(pending));
    migrateTitleBatch(0);
}

// A batch at a time, each saved on its own and in a main-queue step of its own: a large library
// neither holds up the launch nor keeps the keyboard waiting, and no save holds every snippet.
void AppSetup::migrateTitleBatch(qsizetype from)
{
    const auto pending = m_titleMigration;
    if (!pending)
        return;
    const qsizetype to = qMin(from + titleMigrationBatch, pending->size());
    for (qsizetype i = from; i < to; ++i)
        if (JtSnippet* snippet = pending->at(i))
            snippet->setTitleIsCustom(true);
    const bool saved = m_persistenceController.save();
    // Saved marks need not stay in memory: the batch goes back to being faults.
    if (Platform::ManagedObjectContext* context = m_persistenceController.managedObjectContext();
        saved && context)
        for (qsizetype i = from; i < to; ++i)
            context->refreshObject(pending->at(i));
    if (!saved) {
        // The marks stay in memory for the debounced save; the whole migration runs again at the
        // next launch, which marks nothing twice.
        Platform::Log::write(QStringLiteral("ERROR: #mig309 - The title migration could not be saved"));
        m_titleMigration.reset();
        return;
    }
    if (to < pending->size()) {
        Platform::Dispatch::mainAsync(this, [this, to] { migrateTitleBatch(to); });
        return;
    }
    m_titleMigration.reset();
    // The flag follows the marks into the store: were it set before they are saved, a crash or a
    // failed save in between would leave the titles unmarked for good.
    m_userDefaults.setBool(migrationKey, true);
    // The batches leave much freed memory behind that the allocator would keep.
    malloc_trim(0);
}

void AppSetup::ensureFixedCategories()
{
    for (CategoryType type :
         {CategoryType::AllSnippets, CategoryType::Macros, CategoryType::Popular, CategoryType::Code,
          CategoryType::Formatted, CategoryType::Image, CategoryType::PlainText, CategoryType::Trash})
        m_persistenceController.fetchOrCreateCategory(type);
}

void AppSetup::storeSelection()
{
    LibraryViewModels& models = LibraryViewModels::shared();
    SettingsController& settings = SettingsController::shared();
    JtCategory* category = models.selectedCategory();
    const std::optional<QString> categoryUuid = category ? category->uuid() : std::nullopt;
    settings.setSelectedCategoryUUID(categoryUuid && !categoryUuid->isEmpty() ? categoryUuid : std::nullopt);
    QStringList snippetUuids;
    for (JtSnippet* snippet : models.selectedSnippets())
        snippetUuids.append(snippet ? snippet->uuid() : QString());
    settings.setSelectedSnippetUUIDs(snippetUuids);
    m_persistenceController.save();
}

} // namespace Quillet
