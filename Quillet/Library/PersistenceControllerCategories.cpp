// Finding, creating and merging the categories of the sidebar.
#include "PersistenceController.h"

#include "CategoryShortcutsManager.h"
#include "JtCategory.h"
#include "JtSnippet.h"
#include "ManagedObjectList.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QCoreApplication>

namespace Quillet {

namespace {

using Platform::FetchRequest;
using Platform::Predicate;

// Looks up sidebar categories in the view context, inserts those that are needed, and folds
// duplicates together. The fixed entries are told apart by their type, user folders by their title
// or another attribute. Lookup and merging both sort by creation date with the newest first, so
// the entry that fetchOrCreateCategory returns is the one a merge is meant to keep. Most changes
// stay unsaved in the context; only fetchOrCreateImportCategory saves a folder it has made.
// Without a context the methods return early.
const QString category = QStringLiteral("Category");

QString untitled() { return QCoreApplication::translate("JtCategory", "Untitled"); }

QList<Platform::SortDescriptor> newestFirst() { return {{QStringLiteral("creationDate"), false}}; }

// The fixed entries in the order in which duplicates are merged.
constexpr std::array fixedEntries{CategoryType::AllSnippets, CategoryType::Code,  CategoryType::Image,
                                  CategoryType::PlainText,   CategoryType::Macros, CategoryType::Trash,
                                  CategoryType::Formatted,   CategoryType::Popular};

// Moves the snippets of `from` into `to` and deletes `from`. The snippets keep their deletion
// dates: a snippet in the trash stays there with its clock running.
void mergeInto(JtCategory* from, JtCategory* to, Platform::ManagedObjectContext* context)
{
    for (JtSnippet* snippet : from->snippets()) {
        // The date is read before setCategory and written back after it, so the move cannot lose
        // it. Snippets without a date are left as setCategory makes them.
        const auto deleted = snippet->deletionDate();
        snippet->setCategory(to);
        if (deleted)
            snippet->setDeletionDate(deleted);
    }
    // A deleted folder must not leave its global shortcut behind.
    CategoryShortcutsManager::shared().unregisterShortcut(from);
    // The delete comes last, once the snippets have moved to the other category and the shortcut
    // has been released.
    context->deleteObject(from);
}

} // namespace

JtCategory* PersistenceController::fetchOrCreateCategory(CategoryType type)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return nullptr;
    // With several matches the newest is used and the others are left for deduplicateCategories.
    const auto found = context->fetch(FetchRequest(
        category, Predicate::format(u"sourceType == %d AND type == %d", {rawValue(SourceType::General), rawValue(type)}),
        newestFirst()));
    if (!found) {
        Platform::Log::write(Platform::Log::format(u"ERROR: #cnt8er; Couldn't fetch Category. %@", {found.error()}));
        Platform::Log::write(QStringLiteral("ERROR: #REIZfpo; Couldn't fetch Category"));
        // A failed fetch must not be taken for an empty result, or each failure would insert
        // another copy of a fixed entry.
        return nullptr;
    }
    const QList<JtCategory*> entries = objectsOfClass<JtCategory>(found.value());
    JtCategory* entry = entries.isEmpty() ? context->insertNew<JtCategory>(category) : entries.first();
    if (!entry)
        return nullptr;
    entry->storeSourceType(SourceType::General);
    // Only a new entry needs its type; a found one matched the predicate by it.
    if (entries.isEmpty())
        entry->setType(type);
    return entry;
}

JtCategory* PersistenceController::fetchCategoryWithUUID(const QString& uuid)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return nullptr;
    const auto found = context->fetch(FetchRequest(category, Predicate::format(u"(uuid == %@)", {uuid}), {}, 1));
    if (!found) {
        Platform::Log::write(QStringLiteral("ERROR: #fsgonDD - ") + found.error());
        return nullptr;
    }
    const auto categories = objectsOfClass<JtCategory>(found.value());
    return categories.isEmpty() ? nullptr : categories.first();
}

JtCategory* PersistenceController::fetchOrCreateImportCategory(const QString& attribute, bool createIfMissing,
                                                               const QString& value)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return nullptr;
    // %K puts the attribute in as a key and %@ puts the value in as data, so one query serves
    // whichever attribute the import matches on. The sourceType test keeps the fixed entries out.
    const auto found = context->fetch(FetchRequest(
        category, Predicate::format(u"%K == %@ AND sourceType == %d", {attribute, value, rawValue(SourceType::Folders)}),
        {}, 1));
    if (!found) {
        Platform::Log::write(Platform::Log::format(u"ERROR: #2b54; Couldn't fetch Category. %@", {found.error()}));
        Platform::Log::write(QStringLiteral("ERROR: #2b55; Couldn't fetch Category"));
        return nullptr;
    }
    const auto categories = objectsOfClass<JtCategory>(found.value());
    if (!categories.isEmpty())
        return categories.first();
    if (!createIfMissing)
        return nullptr;
    auto* folder = context->insertNew<JtCategory>(category);
    if (!folder)
        return nullptr;
    folder->storeSourceType(SourceType::Folders);
    // The new folder gets the very value that was searched for, so the next call with the same
    // attribute and value finds it and makes no second one.
    folder->setValue(attribute, value);
    save();
    return folder;
}

JtCategory* PersistenceController::createFolder(const QSet<JtSnippet*>& snippets)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return nullptr;
    // Counted before the insertion, so that the new folder cannot count itself.
    const qint64 untitledCount = countUntitledFolders();
    auto* folder = context->insertNew<JtCategory>(category);
    if (!folder)
        return nullptr;
    QString title = untitled();
    if (untitledCount > 0) {
        // The count is only a first guess. With two untitled folders the search starts at
        // "Untitled 3" and goes on to "Untitled 4" if that is taken. With none, the plain word is
        // used without a number.
        qint64 k = untitledCount + 1;
        title = untitled() + QLatin1Char(' ') + QString::number(k);
        while (folderTitleExists(title))
            title = untitled() + QLatin1Char(' ') + QString::number(++k);
    }
    folder->setTitle(title);
    folder->setType(CategoryType::Folder);
    folder->storeSourceType(SourceType::Folders);
    QList<Platform::ManagedObject*> members;
    for (JtSnippet* snippet : snippets)
        members.append(snippet);
    // The whole relationship is set in one step, without going through setCategory for each
    // snippet.
    folder->setValue(u"snippets", QVariant::fromValue(members));
    return folder;
}

bool PersistenceController::folderTitleExists(const QString& title)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return false;
    // The match is on part of the title and ignores case, so "Untitled 3" counts as taken when
    // there is an "Untitled 30". createFolder then skips a number it could have used, but does not
    // give out one in use.
    const auto counted = context->count(FetchRequest(
        category, Predicate::format(u"type == %d AND title CONTAINS[c] %@", {rawValue(CategoryType::Folder), title}), {},
        1));
    if (!counted) {
        Platform::Log::write(Platform::Log::format(u"ERROR: #TzUo4tG; Couldn't fetch Categories. %@", {counted.error()}));
        // False on failure also ends the numbering loop in createFolder, which would otherwise run
        // for as long as the store cannot be read.
        return false;
    }
    return counted.value() != 0;
}

qint64 PersistenceController::countUntitledFolders()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return 0;
    // The word is the translated one and may stand anywhere in the title, so a folder named "My
    // untitled notes" is counted too. That can only make the numbering start higher.
    const Predicate predicate = Predicate::format(u"type == %d AND (title == %@ OR title CONTAINS[c] %@)",
                                                  {rawValue(CategoryType::Folder), QString(), untitled()});
    const auto counted = context->count(FetchRequest(category, predicate));
    if (!counted) {
        Platform::Log::write(
            Platform::Log::format(u"ERROR: #ukPhtjj; Couldn't fetch Categories. %@ - ", {counted.error()})
            + predicate.predicateFormat());
        return 0;
    }
    return counted.value();
}

void PersistenceController::scheduleCategoryDeduplication()
{
    // Each call plans its own run. A run that finds no duplicates changes nothing, so several in a
    // row do no harm.
    Platform::Dispatch::mainAfter(0.5, this, [this] { deduplicateCategories(); });
}

void PersistenceController::deduplicateCategories()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return;
    // Gives no value when the fetch fails and an empty list when there are no entries, so that the
    // callers can tell the two apart.
    const auto ofType = [&](CategoryType type) -> std::optional<QList<JtCategory*>> {
        const auto found = context->fetch(
            FetchRequest(category, Predicate::format(u"type == %d", {rawValue(type)}), newestFirst()));
        if (!found) {
            // Nothing is merged on a guess; the next run tries again.
            Platform::Log::write(QStringLiteral("ERROR: #dedup1 - ") + found.error());
            return std::nullopt;
        }
        return objectsOfClass<JtCategory>(found.value());
    };
    for (CategoryType type : fixedEntries) {
        auto entries = ofType(type);
        // The oldest entry goes first: with entries dated 3, 2 and 1, entry 1 is merged into 3 and
        // then 2 into 3. The size test keeps the survivor out of reach of takeLast, so the order
        // in which the two arguments are evaluated does not matter.
        while (entries && entries->size() > 1)
            mergeInto(entries->takeLast(), entries->first(), context);
    }
    auto folders = ofType(CategoryType::Folder);
    if (!folders)
        return;
    // The fetched list still holds the folders deleted along the way. This set keeps them from
    // starting a group or being merged a second time.
    QSet<JtCategory*> removed;
    for (JtCategory* folder : *folders) {
        if (removed.contains(folder))
            continue;
        QList<JtCategory*> group = JtCategory::categoriesWithSameTitle(*folders, folder);
        group.removeIf([&](JtCategory* each) { return removed.contains(each); });
        while (group.size() > 1) {
            JtCategory* last = group.takeLast();
            // The log names the folder by its identifier, which is read before the merge deletes
            // the object.
            Platform::Log::write(QStringLiteral("Deleting duplicate folder ") + last->objectID().uriRepresentation());
            removed.insert(last);
            mergeInto(last, group.first(), context);
        }
    }
}

// Counts trashed snippets as well, and stops at one because only zero or not zero matters. When
// the library cannot be read the answer is true, so that a caller does not take an unreadable
// library for an empty one.
bool PersistenceController::hasSnippets()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return true;
    const auto counted = context->count(FetchRequest(QStringLiteral("Snippet"), {}, {}, 1));
    if (!counted) {
        Platform::Log::write(Platform::Log::format(u"ERROR: #288frw; Couldn't fetch Snippets. %@", {counted.error()}));
        return true;
    }
    return counted.value() != 0;
}

} // namespace Quillet
