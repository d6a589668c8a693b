/*
 * Fronts a context's object graph: most work goes to the ContextState, which keeps the objects and
 * pending changes, while the ContextQueue runs what perform and performAndWait are given. Edits
 * mark a notification as due and queue one step to send it, so a run of edits ends in a single
 * objectsDidChange. Save sends it before writing, merge and rollback after they have changed the
 * objects. The coordinator's functions keep a mutex-guarded list of contexts and queue a merge of
 * a save on those that asked for it.
 */
#include "ManagedObjectContext.h"

#include "ContextQueue.h"
#include "ContextState.h"
#include "StoreCoordinator.h"

namespace Platform {

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type,
                                           std::shared_ptr<StoreCoordinator> coordinator)
    : m_type(type), m_coordinator(std::move(coordinator)),
      m_queue(std::make_unique<ContextQueue>(type == ConcurrencyType::MainQueue, this))
{
    m_state = std::make_unique<ContextState>(this, m_coordinator);
    // Qt lets an object be moved only from the thread it lives in, so this has to happen here, on
    // the constructing thread.
    if (type == ConcurrencyType::PrivateQueue)
        moveToThread(m_queue->thread());
    // Registered last: from here on a save elsewhere may call perform on this context, which needs
    // the queue and the state in place.
    m_coordinator->registerContext(this);
}

ManagedObjectContext::~ManagedObjectContext()
{
    // Comes first, because broadcastSave calls perform under the same mutex: once this returns, no
    // broadcast can reach the queue being torn down.
    m_coordinator->unregisterContext(this);
    // The worker stops before the objects it owns go.
    m_queue.reset();
    m_state.reset();
}

void ManagedObjectContext::perform(std::function<void()> work)
{
    m_queue->perform(std::move(work));
}

void ManagedObjectContext::performAndWait(const std::function<void()>& work)
{
    m_queue->performAndWait(work);
}

QString ManagedObjectContext::storeIdentifier() const
{
    return m_state->storeIdentifier();
}

qint64 ManagedObjectContext::historyNumberAtLoad() const
{
    return m_state->historyNumberAtLoad();
}

ManagedObject* ManagedObjectContext::insertNewObject(const QString& entityName)
{
    const EntityDescription* entity = m_coordinator->model->entity(entityName);
    // A true value from ensureLoaded means failure, the opposite of the StoreResult tested in
    // count.
    if (!entity || m_state->ensureLoaded())
        return nullptr;
    ManagedObject* object = m_state->insert(*entity);
    object->awakeFromInsert();
    scheduleNotification();
    return object;
}

void ManagedObjectContext::deleteObject(ManagedObject* object)
{
    if (!object || object->m_context != this || object->m_deleted)
        return;
    // Its values stay readable once the deletion is saved and the row is gone.
    m_state->read(object, -1);
    const auto& relationships = object->entity().relationships();
    for (int r = 0; r < relationships.size(); ++r) {
        // The loop walks a copy, since erasing a partner edits the list it came from. Passing true
        // records each unlinking as a pending change.
        if (relationships[r].toMany)
            for (ManagedObject* partner : QList<ManagedObject*>(object->relation(r).many))
                object->eraseFromMany(r, partner, true);
        else
            object->assignToOne(r, nullptr, true);
    }
    // An object that was never saved has no row to delete, so it leaves the state at once; a
    // stored one is only marked until the save.
    if (object->m_inserted) {
        m_state->remove(object);
    } else {
        object->m_deleted = true;
        m_state->markDeleted(object);
    }
    scheduleNotification();
}

ManagedObject* ManagedObjectContext::existingObject(const ObjectID& id)
{
    const EntityDescription* entity = m_coordinator->model->entity(id.entityName());
    if (id.isNull() || !entity || m_state->ensureLoaded())
        return nullptr;
    ManagedObject* object = m_state->storedObject(*entity, id.key());
    // An object whose deletion is still unsaved can be found in the state, but counts as gone
    // here.
    if (!object || object->m_deleted)
        return nullptr;
    return object;
}

ManagedObject* ManagedObjectContext::existingObject(QStringView uriRepresentation)
{
    const ObjectID id = ObjectID::fromUriRepresentation(uriRepresentation);
    if (id.isNull() || id.storeIdentifier() != storeIdentifier())
        return nullptr;
    return existingObject(id);
}

StoreResult<QList<ManagedObject*>> ManagedObjectContext::fetch(const FetchRequest& request)
{
    return m_state->fetch(request, false, nullptr);
}

StoreResult<qsizetype> ManagedObjectContext::count(const FetchRequest& request)
{
    qsizetype count = 0;
    // The number comes back through the pointer; the result itself only tells whether the fetch
    // failed.
    auto result = m_state->fetch(request, true, &count);
    if (!result)
        return StoreError{result.error()};
    return count;
}

StoreResult<QList<FetchedValues>> ManagedObjectContext::fetchValues(const FetchRequest& request,
                                                                    const QStringList& attributes)
{
    return m_state->fetchValues(request, attributes);
}

bool ManagedObjectContext::refreshObject(ManagedObject* object)
{
    return object && object->m_context == this && m_state->refresh(object);
}

bool ManagedObjectContext::hasChanges() const
{
    return m_state->hasChanges();
}
QList<ManagedObject*> ManagedObjectContext::insertedObjects() const
{
    return m_state->inserted();
}
QList<ManagedObject*> ManagedObjectContext::registeredObjects(const QString& entityName) const
{
    return m_state->registered(entityName);
}
QList<ManagedObject*> ManagedObjectContext::updatedObjects() const
{
    return m_state->updated();
}
QList<ManagedObject*> ManagedObjectContext::deletedObjects() const
{
    return m_state->deleted();
}

StoreStatus ManagedObjectContext::save()
{
    // A directly connected listener may change objects while it handles this, and those changes
    // still go into the save below.
    processPendingChanges();
    return m_state->save();
}

StoreStatus ManagedObjectContext::saveUnlessBusy()
{
    processPendingChanges();
    return m_state->save(0);
}

void ManagedObjectContext::rollback()
{
    // Undone first, so that listeners find the objects already restored.
    m_state->rollback();
    processPendingChanges();
}

void ManagedObjectContext::processPendingChanges()
{
    // Cleared before the signal goes out, so that a change made by a listener queues a new step
    // instead of being taken as already scheduled.
    m_state->notificationScheduled = false;
    const ObjectsDidChange changes = m_state->takeNotification();
    if (!changes.isEmpty())
        emit objectsDidChange(changes);
}

void ManagedObjectContext::scheduleNotification()
{
    if (m_state->notificationScheduled)
        return;
    m_state->notificationScheduled = true;
    perform([this] {
        // Three edits in a row queue one step, as the second and third find the flag set. If a
        // save sends the notification before that step runs, the flag is down and the step does
        // nothing.
        if (m_state->notificationScheduled)
            processPendingChanges();
    });
}

void ManagedObjectContext::objectChanged(ManagedObject* object, int property)
{
    m_state->changed(object, property);
    scheduleNotification();
}

StoreStatus ManagedObjectContext::mergeChanges(const HistoryTransaction& transaction)
{
    StoreStatus status = m_state->merge(transaction);
    // Sent even when the merge failed, so that whatever it had changed by then is still announced.
    processPendingChanges();
    return status;
}

StoreResult<QList<HistoryTransaction>> ManagedObjectContext::fetchHistory(const HistoryRequest& request)
{
    return m_state->history(request);
}

// The coordinator

void StoreCoordinator::registerContext(ManagedObjectContext* context)
{
    QMutexLocker lock(&mutex);
    contexts.append(context);
}

void StoreCoordinator::unregisterContext(ManagedObjectContext* context)
{
    QMutexLocker lock(&mutex);
    contexts.removeAll(context);
}

void StoreCoordinator::broadcastSave(ManagedObjectContext* from, const HistoryTransaction& transaction)
{
    QMutexLocker lock(&mutex);
    for (ManagedObjectContext* context : std::as_const(contexts)) {
        if (context == from || !context->automaticallyMergesChangesFromParent())
            continue;
        // The transaction is captured by value because the merge runs later on the other context's
        // queue, when the caller's reference may be gone.
        context->perform([context, transaction] { context->mergeChanges(transaction); });
    }
}

} // namespace Platform
