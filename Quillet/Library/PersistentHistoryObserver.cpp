/*
 * Carries history transactions from the store to the view context in two stages. On the serial
 * history queue, a run fetches what follows m_position, sets apart what the view context already
 * holds, merges duplicated categories and moves m_position on. It then posts a Merge to the main
 * thread, where the slices are merged within a time budget, cached values are dropped, and only
 * then the position goes to the defaults. A program that ends between the stages therefore fetches
 * the same transactions again at its next start. After construction, m_position and
 * m_ownTransactions belong to the queue, m_merges to the main thread.
 */
#include "PersistentHistoryObserver.h"

#include "JtCategory.h"
#include "JtSnippet.h"
#include "ManagedObjectList.h"
#include "PersistenceController.h"
#include "PersistentHistoryFetcher.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentContainer.h"

#include <QElapsedTimer>
#include <cstdio>

namespace Quillet {

namespace {

using Platform::HistoryTransaction;
using Platform::ManagedObjectContext;
using Platform::ObjectID;

const QString snippetEntity = QStringLiteral("Snippet");
const QString categoryEntity = QStringLiteral("Category");

const char* caseName(CategoryType type)
{
    switch (type) {
    case CategoryType::AllSnippets:
        return "AllSnippets";
    case CategoryType::Macros:
        return "Macros";
    case CategoryType::Popular:
        return "Popular";
    case CategoryType::PlainText:
        return "PlainText";
    case CategoryType::Formatted:
        return "Formatted";
    case CategoryType::Image:
        return "Image";
    case CategoryType::Code:
        return "Code";
    case CategoryType::Folder:
        return "Folder";
    case CategoryType::SharedFolder:
        return "SharedFolder";
    case CategoryType::Trash:
        return "Trash";
    }
    // Reached only by a value that no case names; without a default label the compiler can warn
    // when a new type is not handled.
    return "";
}

// Folders, shared ones included, may well exist many times; only the fixed entries are one of
// a kind.
bool isSingleton(CategoryType type)
{
    return type != CategoryType::Folder && type != CategoryType::SharedFolder;
}

// A transaction that fails to merge is logged and the loop goes on, so one failure does not hold
// back those after it.
void mergeTransactions(ManagedObjectContext* context, const QList<HistoryTransaction>& transactions)
{
    for (const HistoryTransaction& transaction : transactions)
        if (auto failure = context->mergeChanges(transaction))
            Platform::Log::write(QStringLiteral("ERROR: #evvfe - ") + failure->message);
}

} // namespace

QString HistoryPosition::timestampKey(AppTarget target)
{
    return QStringLiteral("lastHistoryTransactionTimeStamp-") + rawValue(target);
}

QString HistoryPosition::numberKey(AppTarget target)
{
    return QStringLiteral("lastHistoryTransactionNumber-") + rawValue(target);
}

std::optional<QDateTime> lastHistoryTransactionTimestamp(const Platform::Defaults& defaults, AppTarget target)
{
    return defaults.dateValue(HistoryPosition::timestampKey(target));
}

void setLastHistoryTransactionTimestamp(Platform::Defaults& defaults, AppTarget target,
                                        const std::optional<QDateTime>& date)
{
    if (date)
        defaults.setDate(HistoryPosition::timestampKey(target), *date);
    else
        defaults.remove(HistoryPosition::timestampKey(target));
}

// A missing or malformed number leaves number at 0 and the identifier empty, so that a run falls
// back to the time stamp. "S1 42" gives S1 and 42; "42", "S1 x" and "S1 0" give neither.
HistoryPosition HistoryPosition::read(const Platform::Defaults& defaults, AppTarget target)
{
    HistoryPosition position;
    position.timestamp = lastHistoryTransactionTimestamp(defaults, target);
    // "<store identifier> <number>": a number is only meaningful in the store that gave it.
    const QStringList parts = defaults.stringValue(numberKey(target)).value_or(QString()).split(u' ');
    if (parts.size() == 2) {
        bool ok = false;
        const qint64 number = parts[1].toLongLong(&ok);
        if (ok && number > 0) {
            position.storeIdentifier = parts[0];
            position.number = number;
        }
    }
    return position;
}

void HistoryPosition::write(Platform::Defaults& defaults, AppTarget target) const
{
    setLastHistoryTransactionTimestamp(defaults, target, timestamp);
    // Having no number must also clear an old one, or the next read would pair it with the new
    // time stamp and prefer it.
    if (number > 0)
        defaults.setString(numberKey(target), storeIdentifier + QLatin1Char(' ') + QString::number(number));
    else
        defaults.remove(numberKey(target));
}

// The position is read from the defaults once, here. Later runs go on from the member, because the
// defaults lag behind until the main thread has finished a merge.
PersistentHistoryObserver::PersistentHistoryObserver(AppTarget target, Platform::Defaults& userDefaults,
                                                     PersistenceController& controller, QObject* parent)
    : QObject(parent), m_target(target), m_userDefaults(userDefaults), m_controller(controller),
      m_container(controller.persistentContainer()), m_position(HistoryPosition::read(userDefaults, target))
{
}

PersistentHistoryObserver::~PersistentHistoryObserver()
{
    // A run uses this object's members, so it must end before they go. The step it posted to the
    // main thread is left to the guard.
    waitUntilIdle();
}

void PersistentHistoryObserver::processStoreRemoteChanges()
{
    ManagedObjectContext* view = m_container ? m_container->viewContext() : nullptr;
    if (!view)
        return;
    // Being serial, the queue lets a second run start only from the position the first one left.
    if (!m_historyQueue)
        m_historyQueue = std::make_unique<Platform::SerialQueue>(QStringLiteral("history"));
    // Copied here on the main thread, so that the run on the history queue need not touch the view
    // context.
    const Filter filter{view->transactionAuthor(), view->name(), view->historyNumberAtLoad()};
    m_historyQueue->add(
        [this, filter, alive = Platform::Guard(this)] { processPersistentHistory(filter, alive); });
}

void PersistentHistoryObserver::waitUntilIdle()
{
    // Before the first notification there is no queue and so nothing to wait for.
    if (m_historyQueue)
        m_historyQueue->waitUntilIdle();
}

void PersistentHistoryObserver::processPersistentHistory(const Filter& filter, const Platform::Guard& alive)
{
    std::unique_ptr<ManagedObjectContext> context = m_container->newBackgroundContext();
    // Without a context the run ends with m_position unmoved, so the next run covers the same
    // span.
    if (!context)
        return;
    QList<HistoryTransaction> transactions;
    QList<HistoryTransaction> unseen;
    context->performAndWait([&] {
        // A position of 42 from another store is passed over in favour of the time stamp. With
        // neither to go by, the invalid date and number 0 ask for the history from its beginning.
        PersistentHistoryFetcher fetcher{context.get(), QDateTime(), 0, filter.author, filter.contextName};
        // Resuming by number never skips a transaction that shares the last one's time stamp.
        if (m_position.number > 0 && m_position.storeIdentifier == context->storeIdentifier())
            fetcher.afterNumber = m_position.number;
        else if (m_position.timestamp)
            fetcher.fromDate = *m_position.timestamp;
        const auto fetched = fetcher.fetch();
        if (!fetched) {
            Platform::Log::write(
                QStringLiteral("ERROR: #evvfd - Persistent History Tracking failed with error ") +
                fetched.error());
            // Leaves only the lambda; the list is still empty, which ends the run below with the
            // position unmoved.
            return;
        }
        for (const HistoryTransaction& transaction : *fetched) {
            // Passed over before either list is filled, so a de-duplication save is neither merged
            // a second time nor post-processed.
            if (m_ownTransactions.contains(transaction.number))
                continue;
            // Transactions the view context loaded are kept here too, since their new categories
            // may be duplicates and the position must move past them. With loadedUpTo 10,
            // transactions 9 to 12 all land here, but only 11 and 12 in unseen.
            transactions.append(transaction);
            // What the view context loaded holds these already (the whole history, at the first
            // run of a fresh installation): merging them would only read every object again.
            if (transaction.number > filter.loadedUpTo)
                unseen.append(transaction);
        }
        mergeTransactions(context.get(), unseen);
    });
    if (transactions.isEmpty())
        return;
    const Followup followup = postProcess(transactions, filter.loadedUpTo);
    const HistoryTransaction& newest = transactions.last();
    // Moved on before the main thread has merged anything, so that the next queued run does not
    // fetch these again. The copy below travels with the merge and is stored when that is done.
    m_position = {newest.timestamp, context->storeIdentifier(), newest.number};
    const HistoryPosition position = m_position;
    Platform::Dispatch::mainAsync(alive, [this, unseen, followup, position] {
        m_merges.append(Merge{slices(unseen), 0, followup, position, {}});
        // Taken from the whole transactions, not the slices, so a number is announced once however
        // many slices its transaction was cut into.
        for (const HistoryTransaction& transaction : unseen)
            m_merges.last().numbers.append(transaction.number);
        // A longer list means an earlier merge is waiting between two of its steps; its loop will
        // reach this entry in turn, which keeps the order.
        if (m_merges.size() == 1)
            mergeIntoViewContext();
    });
}

// A transaction of 450 changes becomes slices of 200, 200 and 50, each still carrying its number
// and time stamp. One of up to 200 changes, or of none, passes through whole.
QList<HistoryTransaction> PersistentHistoryObserver::slices(const QList<HistoryTransaction>& transactions)
{
    QList<HistoryTransaction> result;
    for (const HistoryTransaction& transaction : transactions) {
        if (transaction.changes.size() <= changesPerSlice) {
            result.append(transaction);
            continue;
        }
        for (qsizetype from = 0; from < transaction.changes.size(); from += changesPerSlice) {
            HistoryTransaction slice = transaction;
            slice.changes = transaction.changes.mid(from, changesPerSlice);
            result.append(std::move(slice));
        }
    }
    return result;
}

// The merges reach the view context a slice at a time, oldest first, so that no step of the
// main thread holds up typing: a trigger key waits for the main thread.
void PersistentHistoryObserver::mergeIntoViewContext()
{
    ManagedObjectContext* view = m_controller.managedObjectContext();
    QElapsedTimer timer;
    timer.start();
    while (!m_merges.isEmpty()) {
        // The index of the next slice lives in the entry, so a later step goes on where this one
        // stopped.
        Merge& merge = m_merges.first();
        while (view && merge.next < merge.slices.size()) {
            // Checked before each slice, so the budget limits when a slice may start, not how long
            // it takes. The posted step lets other events run first and begins with a fresh timer.
            if (timer.elapsed() >= sliceBudgetMs) {
                Platform::Dispatch::mainAsync(this, [this] { mergeIntoViewContext(); });
                return;
            }
            mergeTransactions(view, {merge.slices[merge.next++]});
        }
        // Taking the entry out ends what merge refers to, so only done may be used from here on.
        const Merge done = m_merges.takeFirst();
        if (view)
            finishOnMain(done.followup);
        // Stored once per run, not per slice, because a position can name only whole transactions.
        done.position.write(m_userDefaults, m_target);
        emit transactionsMerged(done.numbers);
    }
}

// Sorts the changes by what has to be refreshed afterwards. New categories are collected even from
// transactions the view context had loaded, since loading a duplicate does not merge it; they are
// checked together once all transactions have been read.
PersistentHistoryObserver::Followup
PersistentHistoryObserver::postProcess(const QList<HistoryTransaction>& transactions, qint64 loadedUpTo)
{
    Followup followup;
    QList<ObjectID> insertedCategories;
    for (const HistoryTransaction& transaction : transactions) {
        // The view context read those it loaded with their new titles and texts.
        const bool seen = transaction.number <= loadedUpTo;
        for (const Platform::ObjectChange& change : transaction.changes) {
            const QString& entity = change.objectID.entityName();
            if (entity == categoryEntity) {
                followup.categoriesChanged = true;
                if (change.changeType == Platform::ChangeType::Insert)
                    insertedCategories.append(change.objectID);
            } else if (entity == snippetEntity) {
                // Added, removed, moved or retyped snippets change the counts of the sidebar.
                followup.categoriesChanged = true;
                if (seen)
                    continue;
                // A snippet changed in several transactions is listed several times, and may be in
                // both lists; its caches are then simply dropped again.
                if (change.updatedProperties.contains(u"title"))
                    followup.titleChanged.append(change.objectID);
                if (change.updatedProperties.contains(u"text") ||
                    change.updatedProperties.contains(u"plainText"))
                    followup.textChanged.append(change.objectID);
            }
        }
    }
    if (!insertedCategories.isEmpty() && deduplicate(insertedCategories))
        followup.categoriesChanged = true;
    return followup;
}

// For each inserted category of a fixed type, keeps the first entry in sort order, hands it the
// snippets of the others and deletes those. All types share one save, so they succeed or fail
// together. Returns true only when entries were merged and that save went through.
bool PersistentHistoryObserver::deduplicate(const QList<ObjectID>& insertedCategories)
{
    std::unique_ptr<ManagedObjectContext> context = m_container->newBackgroundContext();
    if (!context)
        return false;
    bool merged = false;
    context->performAndWait([&] {
        for (const ObjectID& id : insertedCategories) {
            auto* inserted = qobject_cast<JtCategory*>(context->existingObject(id));
            // A transaction tells of the past, so the category may be gone by now; that is logged
            // and the remaining ones are still handled.
            if (!inserted) {
                Platform::Log::write(QStringLiteral("ERROR: #r<oig ") + id.uriRepresentation());
                continue;
            }
            const CategoryType type = inserted->type();
            if (!isSingleton(type))
                continue;
            const auto found = context->fetch(Platform::FetchRequest(
                categoryEntity, Platform::Predicate::format(u"type == %d", {rawValue(type)}),
                // Every device keeps the same one, also when two were made in the same millisecond.
                {{QStringLiteral("creationDate"), false}, {QStringLiteral("uuid"), true}}));
            if (!found)
                continue;
            const QList<JtCategory*> entries = objectsOfClass<JtCategory>(found.value());
            // A single entry has no duplicate, and the check also keeps first() below from being
            // called on an empty list.
            if (entries.size() < 2)
                continue;
            std::printf("###deduplicate(tagObjectID:performingContext:): Deduplicating tag with name: %s, "
                        "count: %lld\n",
                        caseName(type), static_cast<long long>(entries.size()));
            std::fflush(stdout);
            JtCategory* kept = entries.first();
            for (JtCategory* duplicate : entries.mid(1)) {
                // The snippets move before the delete, so that none handled here still belongs to
                // the duplicate when it goes. One whose category is already another is left where
                // it is.
                for (JtSnippet* snippet : duplicate->snippets())
                    if (snippet->category() == duplicate)
                        snippet->setCategory(kept);
                context->deleteObject(duplicate);
            }
            merged = true;
        }
        if (!context->hasChanges())
            return;
        // The view context merges this save as it happens; the history must not bring it again.
        const auto connection = connect(
            context.get(), &ManagedObjectContext::didSave, context.get(),
            [this](const HistoryTransaction& transaction) { m_ownTransactions.insert(transaction.number); },
            Qt::DirectConnection);
        if (auto failure = context->save()) {
            // The duplicates stay as they are; nothing of the user's is lost.
            Platform::Log::write(QStringLiteral("Unresolved error ") + failure->message +
                                 QStringLiteral(", {}"));
            context->rollback();
            // Set before the save was tried, so a failure has to take it back.
            merged = false;
        }
        disconnect(connection);
    });
    return merged;
}

// Needs a view context, which the caller has checked; it is not checked again here. An object that
// cannot be found, or is no snippet, is passed over. The counts are refreshed at most once,
// however many changes the run held.
void PersistentHistoryObserver::finishOnMain(const Followup& followup)
{
    ManagedObjectContext* view = m_controller.managedObjectContext();
    // After the merge, so that a cache dropped here is filled from the new values.
    for (const ObjectID& id : followup.titleChanged)
        if (auto* snippet = qobject_cast<JtSnippet*>(view->existingObject(id)))
            snippet->resetCachedTitle();
    for (const ObjectID& id : followup.textChanged)
        if (auto* snippet = qobject_cast<JtSnippet*>(view->existingObject(id)))
            snippet->resetCachedTexts();
    if (followup.categoriesChanged)
        m_controller.refreshCategories();
}

} // namespace Quillet
