// Creating, copying, moving, trashing and deleting snippets, and the entry of imports.
#include "PersistenceController.h"

#include "JtCategory.h"
#include "JtSnippet.h"
#include "JtUser.h"
#include "LibraryViewModels.h"
#include "ManagedObjectList.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetImportService.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QFileInfo>
#include <QPointer>

namespace Quillet {

namespace {

using Platform::FetchRequest;
using Platform::Predicate;

// Carries out the snippet commands on the view context and then brings the view models and the
// cached category counts into line. A snippet is in the trash when it has a deletion date, not by
// belonging to the Trash entry, and moving it there also clears its category. Creating and
// duplicating save at once, before the selection changes; moving and trashing leave their changes
// to the deferred save. Imports are filtered by file extension, then go either to a sheet or
// straight to the import service. The statistics record is fetched, merged and cached at the end.
const QString snippetEntity = QStringLiteral("Snippet");

// A failed fetch counts as an empty one here, so the callers log the error themselves before they
// pass the result on.
JtSnippet* firstSnippet(const Platform::StoreResult<QList<Platform::ManagedObject*>>& found)
{
    const auto snippets = objectsOfClass<JtSnippet>(found.valueOr({}));
    return snippets.isEmpty() ? nullptr : snippets.first();
}

// Only the entries that stand for one snippet format have a value. For the others createSnippet
// falls back to the default format, and dropSnippetOnCategory goes on to its next test.
std::optional<SnippetType> typeOfEntry(CategoryType type)
{
    switch (type) {
    case CategoryType::PlainText: return SnippetType::plainText;
    case CategoryType::Formatted: return SnippetType::formatted;
    case CategoryType::Image: return SnippetType::image;
    case CategoryType::Code: return SnippetType::code;
    default: return std::nullopt;
    }
}

} // namespace

JtSnippet* PersistenceController::createSnippet(JtCategory* category)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    LibraryViewModels& models = LibraryViewModels::shared();
    JtCategory* allSnippets = fetchOrCreateCategory(CategoryType::AllSnippets);
    // The given category wins over the selected one. The trash is replaced by All Snippets, since
    // a new snippet must not start out there.
    JtCategory* target = category ? category : models.selectedCategory();
    if (!target || target->type() == CategoryType::Trash)
        target = allSnippets;
    auto* snippet = context ? context->insertNew<JtSnippet>(snippetEntity) : nullptr;
    if (!snippet || !target)
        return snippet;
    const CategoryType kind = target->type();
    snippet->setFormatted(typeOfEntry(kind).value_or(SettingsController::shared().defaultSnippetFormat()));
    // Only a folder takes the snippet in. With Code selected, the snippet gets the code format and
    // belongs to All Snippets, while the selection below stays on Code.
    snippet->setCategory(kind == CategoryType::Folder ? target : allSnippets);
    save();
    // The category is selected before the snippet, so that the list already shows the right
    // category when the snippet is picked in it.
    models.setSelectedCategory(target);
    models.scrollToNextSelection(snippet);
    models.setSelectedSnippets({snippet});
    refreshCategories(allSnippets);
    refreshCategories(target);
    return snippet;
}

void PersistenceController::duplicateSnippets(const QSet<JtSnippet*>& snippets)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return;
    // These values belong to one snippet alone: validateAbbreviation refuses an abbreviation in
    // use, and lookups by uuid expect a single match. Everything else is copied by name, so a new
    // property that must stay unique has to be added here.
    static const QSet<QString> notCopied{QStringLiteral("abbreviation"), QStringLiteral("useCount"),
                                         QStringLiteral("uuid"), QStringLiteral("creationDate")};
    QSet<JtSnippet*> copies;
    QSet<JtCategory*> folders;
    for (JtSnippet* original : snippets) {
        auto* copy = context->insertNew<JtSnippet>(snippetEntity);
        if (!copy)
            continue;
        for (const QString& key : original->entity().propertyNames()) {
            // An original without a stored title gives a copy without one, so a title that was
            // only derived is not written into the copy as a fixed one.
            if (notCopied.contains(key) || (key == QStringLiteral("title") && !original->storedTitle()))
                continue;
            copy->setValue(key, original->value(key));
        }
        copies.insert(copy);
        if (JtCategory* folder = original->category())
            folders.insert(folder);
    }
    save();
    LibraryViewModels& models = LibraryViewModels::shared();
    models.setSelectedSnippets(copies);
    // A set has no order, so with several copies any one of them may be scrolled to.
    if (!copies.isEmpty())
        models.scrollToNextSelection(*copies.begin());
    // Each folder is refreshed once, however many of its snippets were copied.
    for (JtCategory* folder : folders)
        refreshCategories(folder);
}

// The content is fixed. The snippet is saved at once, and the selection is left as it was.
JtSnippet* PersistenceController::createExampleSnippet()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    auto* snippet = context ? context->insertNew<JtSnippet>(snippetEntity) : nullptr;
    if (!snippet)
        return nullptr;
    snippet->setCategory(fetchOrCreateCategory(CategoryType::AllSnippets));
    snippet->setTitle(QStringLiteral("Example"));
    snippet->setFormatted(SnippetType::plainText);
    snippet->setAbbreviation(QStringLiteral("exa"));
    snippet->setPlainText(QStringLiteral("Example Snippet"));
    save();
    return snippet;
}

JtSnippet* PersistenceController::fetchSnippetWithUUID(const QString& uuid)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return nullptr;
    const auto found = context->fetch(FetchRequest(snippetEntity, Predicate::format(u"(uuid == %@)", {uuid}), {}, 1));
    if (!found)
        Platform::Log::write(QStringLiteral("ERROR: #fRZgonDD - ") + found.error());
    // Null stands both for no match and for a failed fetch; only the log tells them apart.
    return firstSnippet(found);
}

JtSnippet* PersistenceController::fetchSnippetWithAbbreviation(const QString& abbreviation)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return nullptr;
    const auto found =
        context->fetch(FetchRequest(snippetEntity, Predicate::format(u"abbreviation == %@", {abbreviation}), {}, 1));
    if (!found)
        Platform::Log::write(QStringLiteral("ERROR: #fSWAbb1 - ") + found.error());
    return firstSnippet(found);
}

void PersistenceController::dropSnippetOnCategory(JtSnippet* snippet, JtCategory* category)
{
    if (!snippet || !category)
        return;
    // Clearing the date first takes the snippet out of the trash wherever it is dropped; the Trash
    // branch below sets a new one. Dropping on Code changes the format and leaves the category
    // alone, and on an entry without a branch, such as Popular, this line is all that happens.
    snippet->setDeletionDate(std::nullopt);
    const CategoryType kind = category->type();
    if (kind == CategoryType::AllSnippets || kind == CategoryType::Folder)
        snippet->setCategory(category);
    else if (const auto type = typeOfEntry(kind))
        snippet->setFormatted(*type);
    else if (kind == CategoryType::Trash)
        moveSnippetsToTrash({snippet});
}

void PersistenceController::moveSnippetsToCategory(const QList<JtSnippet*>& snippets, JtCategory* category)
{
    for (JtSnippet* snippet : snippets)
        dropSnippetOnCategory(snippet, category);
    // With a null category the drops above do nothing, and this call forgets the counts of every
    // category.
    refreshCategories(category);
}

void PersistenceController::moveSnippetsToTrash(const QSet<JtSnippet*>& snippets)
{
    const QString key = QStringLiteral("category");
    for (JtSnippet* snippet : snippets) {
        // One reading of the clock serves both dates, so the deletion and modification times of a
        // snippet are equal.
        const QDateTime now = Platform::Dispatch::now();
        snippet->willChangeValue(key);
        // The relationship is cleared directly, not through setCategory, so the change has to be
        // announced by hand before and after.
        snippet->setToOne(key, nullptr);
        snippet->didChangeValue(key);
        snippet->setDeletionDate(now);
        snippet->setModifiedDate(now);
    }
    LibraryViewModels& models = LibraryViewModels::shared();
    // Trashed snippets leave the selection, and others that were selected stay so.
    models.setSelectedSnippets(models.selectedSnippets() - snippets);
    // The snippets may come from several folders and no longer point to them, so all counts are
    // forgotten.
    refreshCategories();
}

void PersistenceController::deleteSnippets(const QList<JtSnippet*>& snippets)
{
    // An empty list still saves what is pending, which is also what happens when emptyTrash finds
    // nothing.
    if (snippets.isEmpty()) {
        save();
        return;
    }
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return;
    for (JtSnippet* snippet : snippets) {
        // Titles are made from snippet text; the uuid names the snippet without showing it.
        Platform::Log::write(QStringLiteral("Deleting ") + snippet->uuid());
        context->deleteObject(snippet);
    }
    if (JtCategory* trash = fetchOrCreateCategory(CategoryType::Trash))
        refreshCategories(trash);
}

void PersistenceController::emptyTrash()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return;
    // The search goes by deletion date because trashed snippets have lost their category.
    const auto found = context->fetch(FetchRequest(snippetEntity, Predicate::format(u"(deletionDate != nil)")));
    if (!found) {
        Platform::Log::write(QStringLiteral("ERROR: #erivvFF - ") + found.error());
        return;
    }
    deleteSnippets(objectsOfClass<JtSnippet>(found.value()));
}

bool PersistenceController::isSupportedImportFile(const QString& path)
{
    // Only the part after the last dot counts, in any case: "notes.old.CSV" is accepted as csv.
    // The content is not looked at.
    const QString extension = QFileInfo(path).suffix();
    Platform::Log::write(QStringLiteral("$0.pathExtension: ") + extension);
    static const QStringList supported{QStringLiteral("quillet"), QStringLiteral("textexpander"),
                                       QStringLiteral("textexpanderbackup"), QStringLiteral("csv"),
                                       QStringLiteral("typeit4me")};
    return supported.contains(extension, Qt::CaseInsensitive);
}

void PersistenceController::importSnippetFiles(const QStringList& paths, bool importAsPlainText)
{
    Platform::Log::write(QStringLiteral("importSnippets 1"));
    QStringList kept;
    for (const QString& path : paths)
        if (isSupportedImportFile(path))
            kept.append(path);
    // The beep comes only when nothing can be imported. From "a.csv" and "b.txt" the first is kept
    // and the second is dropped without a message.
    if (kept.isEmpty()) {
        LibraryViewModels::shared().beep();
        Platform::Log::write(QStringLiteral("Unsupported file types: ") + paths.join(QStringLiteral(", ")));
        return;
    }
    // all_of is also true for an empty list, so this test relies on the return above. One file of
    // another kind is enough to send the whole list to the sheet.
    const bool onlyBackups = std::all_of(kept.begin(), kept.end(), [](const QString& path) {
        return QFileInfo(path).suffix().compare(QStringLiteral("textexpanderbackup"), Qt::CaseInsensitive) == 0;
    });
    if (onlyBackups) {
        // The list is captured by value, because the call runs after this method has returned.
        Platform::Dispatch::mainAfter(0.3, this, [this, kept, importAsPlainText] {
            importSnippetFilesDirectly(kept, importAsPlainText);
        });
        return;
    }
    Platform::Log::write(QStringLiteral("importSnippets 2 - ") + kept.join(QStringLiteral(", ")));
    LibraryViewModels::shared().showImportSheet(kept, importAsPlainText);
}

void PersistenceController::importSnippetFilesAtPaths(const QStringList& paths, bool importAsPlainText)
{
    QStringList absolute;
    // Relative paths are resolved against the current directory now, before any delayed step uses
    // them.
    for (const QString& path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    importSnippetFiles(absolute, importAsPlainText);
}

void PersistenceController::importSnippetFilesDirectly(const QStringList& paths, bool importAsPlainText)
{
    JtCategory* allSnippets = fetchOrCreateCategory(CategoryType::AllSnippets);
    if (!allSnippets)
        return;
    // The report may arrive after the controller is gone; the guarded pointer is then null and the
    // report is ignored.
    const QPointer<PersistenceController> self = this;
    SnippetImportService::shared().startImport(
        allSnippets, paths, importAsPlainText, managedObjectContext(), [self](const SnippetImportReport& report) {
            if (!self || report.snippets.isEmpty())
                return;
            Platform::Dispatch::mainAfter(0.1, self.get(), [self] {
                // The entry is fetched again instead of reusing the pointer from above, which a
                // merge of duplicates could have deleted in the meantime. An import that brought
                // no snippets leaves the selection alone.
                LibraryViewModels::shared().setSelectedCategory(self->fetchOrCreateCategory(CategoryType::AllSnippets));
            });
        });
}

JtUser* PersistenceController::fetchOrCreateUser()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return nullptr;
    // Two are enough to notice a duplicate. With three records, this call merges one and the next
    // call merges another.
    const auto found = context->fetch(FetchRequest(QStringLiteral("User"), {}, {}, 2));
    if (!found) {
        Platform::Log::write(Platform::Log::format(u"ERROR: #r3L3f; Couldn't fetch User. %@", {found.error()}));
        return nullptr;
    }
    QList<JtUser*> users = objectsOfClass<JtUser>(found.value());
    if (users.isEmpty())
        return context->insertNew<JtUser>(QStringLiteral("User"));
    if (users.size() > 1) {
        QStringList descriptions;
        for (JtUser* user : users)
            descriptions.append(user->description());
        Platform::Log::write(QStringLiteral("ERROR: #uUf489c - found duplicated users: (")
                             + descriptions.join(QStringLiteral(", ")) + QStringLiteral(")"));
        JtUser* kept = users.takeFirst();
        for (JtUser* duplicate : users) {
            // The values are taken over before the duplicate is deleted. There is no sort order,
            // so the record kept is whichever the store returns first.
            kept->mergeDuplicate(*duplicate);
            context->deleteObject(duplicate);
        }
        return kept;
    }
    return users.first();
}

JtUser* PersistenceController::sharedUser()
{
    // The guarded pointer covers an object that was destroyed, and isAlive covers a record that is
    // gone while its object still exists. After a failed fetch the pointer stays null, so the next
    // call tries again.
    if (!m_sharedUser || !m_sharedUser->isAlive())
        m_sharedUser = fetchOrCreateUser();
    return m_sharedUser.data();
}

} // namespace Quillet
