/*
 * Mends libraries written by older versions in two one-time repairs and deletes what has lain too
 * long in the trash. At launch a worker collects only object ids; back on the main thread these
 * become live objects of the view context, are changed and then saved. Each repair is thus split
 * into a search and a change, joined by a result that holds either ids or an error. A repair sets
 * its flag in the user defaults as its last step, so a return on a failed search leaves it due
 * again. The purge has no flag and does its work at each call.
 */
#include "DataRepairs.h"

#include "Platform/Defaults.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"

#include <QLocale>

namespace Quillet {

namespace {

using Platform::Log::write;

// Puts text between the quotation marks of the user's locale. Quoting an empty string gives just
// the pair, such as “”, which is split into its first and second character; a locale that yields
// fewer than two falls back to the plain mark on both sides.
QString quoted(const QString& text)
{
    const QLocale locale;
    const QString pair = locale.quoteString(QString());
    QString open = pair.left(1), close = pair.mid(1, 1);
    if (open.isEmpty() || close.isEmpty())
        open = close = QStringLiteral("\"");
    return open + text + close;
}

// Keeps the order of the fetched objects and drops those of another class, because qobject_cast
// answers null for them.
template <typename T> QList<T*> objectsOf(const QList<Platform::ManagedObject*>& objects)
{
    QList<T*> typed;
    for (Platform::ManagedObject* object : objects)
        if (T* each = qobject_cast<T*>(object))
            typed.append(each);
    return typed;
}

const QString snippetEntity = QStringLiteral("Snippet");

Platform::Predicate emptyAbbreviations()
{
    return Platform::Predicate::format(u"abbreviation == %@", {QString()});
}

// Snippets in the trash have no folder either; they stay in the trash.
Platform::Predicate snippetsWithoutFolder()
{
    return Platform::Predicate::format(u"category == nil AND deletionDate == nil");
}

// Asks for no attribute values, just the ids. Ids can be handed from the worker to the main
// thread, while managed objects belong to the context that fetched them.
Platform::StoreResult<QList<Platform::ObjectID>> snippetsWhere(Platform::ManagedObjectContext* context,
                                                               const Platform::Predicate& predicate)
{
    const auto found = context->fetchValues(Platform::FetchRequest(snippetEntity, predicate), {});
    if (!found)
        return Platform::StoreError{found.error()};
    QList<Platform::ObjectID> ids;
    for (const Platform::FetchedValues& row : *found)
        ids.append(row.objectID);
    return ids;
}

// Turns ids from the search back into objects of the given context. Time passes between search and
// repair, so an id that no longer leads to a snippet is left out: three ids, one of them without
// an object, give a list of two.
QList<JtSnippet*> snippetsNamed(Platform::ManagedObjectContext* context, const QList<Platform::ObjectID>& ids)
{
    QList<JtSnippet*> snippets;
    for (const Platform::ObjectID& id : ids)
        if (auto* snippet = qobject_cast<JtSnippet*>(context->existingObject(id)))
            snippets.append(snippet);
    return snippets;
}

} // namespace

// Repairs still waiting for the main thread check this flag through their guard and are dropped
// once it is false, so they don't run on a destroyed object.
DataRepairs::~DataRepairs()
{
    *m_alive = false;
}

DataRepairs::DataRepairs(PersistenceController& persistence, Platform::Defaults& userDefaults,
                         Platform::LoginItem* loginItem)
    : m_persistence(persistence), m_userDefaults(userDefaults), m_loginItem(loginItem)
{
}

// The searches pass over every snippet: on a large library they would hold the main thread
// for a few hundred milliseconds right after the start, while the user may already type an
// abbreviation. So they run on a worker with a context of its own.
void DataRepairs::runDataMigrations()
{
    Platform::PersistentContainer* container = m_persistence.persistentContainer();
    // A flag that was never stored counts as false, so the repair is due. One missing flag is
    // enough to take the worker's path; the repair whose flag is set then stops at its own check.
    const bool pending = !m_userDefaults.boolValue(emptyAbbreviationsFlag).value_or(false) ||
                         !m_userDefaults.boolValue(foldersFlag).value_or(false);
    Platform::ManagedObjectContext* view = m_persistence.managedObjectContext();
    // Without a container there is no worker context to be had, so everything runs at once on the
    // calling thread, save included.
    if (!pending || !container || !view) {
        migrateToVersion23();
        migrateToVersion300();
        m_persistence.save();
        return;
    }
    // The guard keeps its own share of the flag, which can therefore still be read after this
    // object is gone.
    const Platform::Guard guard([alive = m_alive] { return *alive; });
    Platform::Dispatch::global([this, guard, container] {
        Found empty = QList<Platform::ObjectID>();
        Found orphans = QList<Platform::ObjectID>();
        if (std::unique_ptr<Platform::ManagedObjectContext> context = container->newBackgroundContext()) {
            // The call waits for the block to end, so the block may fill both results by
            // reference, and the context outlives its own searches.
            context->performAndWait([&] {
                empty = snippetsWhere(context.get(), emptyAbbreviations());
                orphans = snippetsWhere(context.get(), snippetsWithoutFolder());
            });
        } else {
            // Both repairs receive the same error: each logs it and leaves its flag off.
            empty = orphans = Platform::StoreError{QStringLiteral("The store could not be read")};
        }
        Platform::Dispatch::mainAsync(guard, [this, empty, orphans] { runDataMigrations(empty, orphans); });
    });
}

void DataRepairs::runDataMigrations(const Found& emptyAbbreviations, const Found& orphans)
{
    migrateToVersion23(emptyAbbreviations);
    migrateToVersion300(orphans);
    // A failed save keeps the repaired objects in memory and is reported by the controller;
    // the next save tries again.
    m_persistence.save();
}

void DataRepairs::migrateToVersion23()
{
    // Searches on the view context, without the worker, and leaves the save to the caller.
    if (Platform::ManagedObjectContext* context = m_persistence.managedObjectContext())
        migrateToVersion23(snippetsWhere(context, emptyAbbreviations()));
}

void DataRepairs::migrateToVersion23(const Found& found)
{
    if (m_userDefaults.boolValue(emptyAbbreviationsFlag).value_or(false))
        return;
    Platform::ManagedObjectContext* context = m_persistence.managedObjectContext();
    if (!context)
        return;
    if (!found) {
        // The flag stays off, so the repair runs again at the next launch.
        write(QStringLiteral("ERROR: #rwg8gnm - ") + found.error());
        return;
    }
    const QList<JtSnippet*> snippets = snippetsNamed(context, *found);
    write(QStringLiteral("Found %1 snippets with wrong empty abbreviation").arg(snippets.size()));
    for (JtSnippet* snippet : snippets) {
        // Snippets are named by their uuid: titles come from the snippet's text.
        write(QStringLiteral("Automatically fixing ") + snippet->uuid());
        // An invalid QVariant stands for no value at all, as opposed to an empty text.
        snippet->setValue(u"abbreviation", QVariant());
    }
    // Also set when nothing was found: a library without such snippets needs no second search for
    // them.
    m_userDefaults.setBool(emptyAbbreviationsFlag, true);
}

void DataRepairs::migrateToVersion300()
{
    if (Platform::ManagedObjectContext* context = m_persistence.managedObjectContext())
        migrateToVersion300(snippetsWhere(context, snippetsWithoutFolder()));
}

// Carries over the login switch, gives the categories their source type, gathers snippets under
// one All Snippets category and adopts those without a category. A failed fetch returns before the
// flag is set, so the next run goes through all of it again; categories already treated then just
// get the same source type once more.
void DataRepairs::migrateToVersion300(const Found& orphans)
{
    if (m_userDefaults.boolValue(foldersFlag).value_or(false))
        return;
    // Only a stored older switch is carried over: without one, launch at login stays as it is.
    if (m_loginItem) {
        // A stored false is carried over as well and turns launch at login off. If the change
        // fails, that is logged and the folder repair goes on.
        if (const std::optional<bool> launchAtLogin = m_userDefaults.boolValue(olderLaunchAtLoginKey)) {
            if (const Platform::Status status = m_loginItem->setEnabled(*launchAtLogin); !status)
                write(QStringLiteral("WARNING: #lgn300 - ") + status.error);
        }
    }
    Platform::ManagedObjectContext* context = m_persistence.managedObjectContext();
    if (!context)
        return;
    const auto categories = context->fetch(Platform::FetchRequest(QStringLiteral("Category")));
    if (!categories) {
        write(QStringLiteral("ERROR: #rwg8gnm - ") + categories.error());
        return;
    }
    const QList<JtCategory*> folders = objectsOf<JtCategory>(*categories);
    write(QStringLiteral("Found %1 categories to migrate").arg(folders.size()));
    for (JtCategory* category : folders) {
        const CategoryType type = category->type();
        if (type != CategoryType::AllSnippets) {
            category->storeSourceType(type == CategoryType::Folder ? SourceType::Folders
                                                                   : SourceType::General);
            continue;
        }
        // The library may hold several categories of this type. The one the controller answers is
        // kept as it is, and the snippets of each other one move into it; the emptied ones are
        // left to the deduplication scheduled below.
        JtCategory* allSnippets = m_persistence.fetchOrCreateCategory(CategoryType::AllSnippets);
        if (!allSnippets || allSnippets == category)
            continue;
        for (JtSnippet* snippet : category->snippets())
            snippet->setCategory(allSnippets);
    }
    if (!orphans) {
        write(QStringLiteral("ERROR: #rwg8gnm - ") + orphans.error());
        return;
    }
    const QList<JtSnippet*> snippets = snippetsNamed(context, *orphans);
    write(QStringLiteral("Found %1 snippets without category").arg(snippets.size()));
    JtCategory* allSnippets = m_persistence.fetchOrCreateCategory(CategoryType::AllSnippets);
    for (JtSnippet* snippet : snippets) {
        write(quoted(snippet->uuid()) + QStringLiteral(" has no category. Moving to All Snippets."));
        if (allSnippets)
            snippet->setCategory(allSnippets);
    }
    // Asked for after the moves, when the surplus All Snippets categories have given up their
    // snippets.
    m_persistence.scheduleCategoryDeduplication();
    m_persistence.saveWhenIdle();
    m_userDefaults.setBool(foldersFlag, true);
}

void DataRepairs::purgeTrash()
{
    Platform::ManagedObjectContext* context = m_persistence.managedObjectContext();
    if (!context)
        return;
    // The limit itself is included: a snippet trashed exactly 30 days ago goes, one trashed 29
    // days ago stays.
    const QDateTime cutoff = Platform::Dispatch::now().addDays(-30);
    const auto found = context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"), Platform::Predicate::format(u"(deletionDate <= %@)", {cutoff})));
    if (!found) {
        // Nothing is lost: the next launch purges again.
        write(QStringLiteral("ERROR: #prg30d - ") + found.error());
        return;
    }
    for (JtSnippet* snippet : objectsOf<JtSnippet>(*found)) {
        write(QStringLiteral("Automatically deleting trashed snippet with the name '") + snippet->uuid() +
              QStringLiteral("' after 30 days."));
        context->deleteObject(snippet);
    }
}

} // namespace Quillet
