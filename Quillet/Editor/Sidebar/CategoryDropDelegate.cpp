/*
 * Answers drags over library entries and carries out the drops. Hovering and dropping both ask
 * answer(), so the highlight and the drop follow the same rules. A drop clears the highlight
 * first, then either queues the move of the dragged snippets on the main queue or imports a file
 * at once, because its return value depends on the result. The work runs in static methods on a
 * copy of the services, so a queued move does not need this object. Entries are held in QPointers
 * wherever they might be deleted in between.
 */
#include "CategoryDropDelegate.h"

#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Editor/Menus/SnippetDragPayload.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryViewModels.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SnippetImportService.h"
#include "Quillet/Navigation/LiveObject.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SnippetListModel.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

namespace Quillet {

namespace {

QList<JtSnippet*> importWithInstalledImporter(PersistenceController& persistence, JtCategory* target,
                                              const QString& path)
{
    return SnippetImportService::shared().importSnippets(target, {path}, false,
                                                         persistence.managedObjectContext());
}

} // namespace

CategoryDropDelegate::CategoryDropDelegate(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // Filled in once here, so that the rest of the class can call importFile without testing for
    // an empty function.
    if (!m_services.importFile) {
        PersistenceController* persistence = &m_services.persistence;
        // Captures the controller and not `this`, because the function is copied along with the
        // services and may be called without this object.
        m_services.importFile = [persistence](JtCategory* target, const QString& path) {
            return importWithInstalledImporter(*persistence, target, path);
        };
    }
}

bool CategoryDropDelegate::validateDrop(JtCategory* category)
{
    // The order matters: the type is read only from an entry that exists and is still alive.
    if (!category || !category->isAlive())
        return false;
    const CategoryType type = category->type();
    return type == CategoryType::AllSnippets || type == CategoryType::Folder || type == CategoryType::Trash;
}

std::optional<QString> CategoryDropDelegate::importablePath(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    // The canonical path is empty for a file that does not exist. For a link it names the target,
    // so the checks below and the path handed back concern the same file.
    const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path path(canonical.toStdString());
    // The overloads that take an error code do not throw, so a file that vanishes or cannot be
    // examined just counts as not importable.
    if (!std::filesystem::is_regular_file(path, error) || error)
        return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    // The limit is inclusive: a file of 67,108,864 bytes (64 * 1024 * 1024) passes, one byte more
    // does not.
    if (error || size > std::uintmax_t(maximumFileSize))
        return std::nullopt;
    return canonical;
}

CategoryDropDelegate::Answer CategoryDropDelegate::answer(const QMimeData* data, bool fromThisProcess,
                                                          JtCategory* category) const
{
    Answer result;
    // The default answer is a refusal: not accepted, not highlighted, no action.
    if (!data || !validateDrop(category))
        return result;
    // Snippets are tested before URLs, so a drag that offers both counts as a move. If that move
    // is refused, there is no falling back to importing a file.
    if (SnippetDragPayload::offersSnippets(data, fromThisProcess)) {
        // Two absent entries count as the same; the list shows the selected entry.
        result.accepted = category != m_services.navigation.selectedCategory();
        result.action = result.accepted ? Action::MoveSnippets : Action::None;
    } else if (data->hasUrls()) {
        // A file imported into the Trash would land among deleted snippets.
        result.accepted = category->type() != CategoryType::Trash;
        result.action = result.accepted ? Action::ImportFile : Action::None;
    }
    result.highlighted = result.accepted;
    return result;
}

CategoryDropDelegate::Answer CategoryDropDelegate::dragOver(const QMimeData* data, bool fromThisProcess,
                                                            JtCategory* category)
{
    const Answer result = answer(data, fromThisProcess, category);
    // A refused entry clears the highlight, so moving from a folder to an entry that takes no
    // drops leaves nothing marked.
    setTargeted(result.highlighted ? category : nullptr);
    return result;
}

void CategoryDropDelegate::dragLeft()
{
    setTargeted(nullptr);
}

bool CategoryDropDelegate::drop(const QMimeData* data, bool fromThisProcess, JtCategory* category)
{
    // Worked out anew from the drop's own data, as the selected entry may have changed since the
    // last drag event.
    const Answer result = answer(data, fromThisProcess, category);
    setTargeted(nullptr);
    // The entry may be deleted before the queued move runs. The pointer is then null and the move
    // is left out.
    const QPointer<JtCategory> target = category;
    const Services services = m_services;
    const Platform::Guard guard(&m_services.persistence);
    switch (result.action) {
    case Action::None:
        return false;
    case Action::MoveSnippets: {
        // Read now, since the mime data belongs to the drag and may be gone when the queued block
        // runs.
        const QList<QString> uuids = SnippetDragPayload::uuids(data->data(SnippetDragPayload::mimeType));
        Platform::Dispatch::mainAsync(guard, [services, uuids, target] {
            if (JtCategory* live = liveObject(target))
                moveSnippets(services, uuids, live);
        });
        // Says that the drop was taken. Whether a snippet is found for the UUIDs shows only later.
        return true;
    }
    case Action::ImportFile: {
        // Only the first file of a drag is imported.
        const QUrl url = data->urls().value(0);
        // An empty URL list gives an empty URL through value(0). Its scheme is empty too, so it
        // ends here and is logged as "nil".
        if (url.scheme() != QLatin1String("file")) {
            Platform::Log::write(QStringLiteral("ERROR: #Pgsgo6 - ") +
                                 (url.scheme().isEmpty() ? QStringLiteral("nil") : url.scheme()));
            LibraryViewModels::shared().beep();
            return false;
        }
        const std::optional<QString> path = importablePath(url);
        if (!path) {
            // The path is the user's own; the message keeps it out of the log.
            Platform::Log::write(QStringLiteral("WARNING: #drpFile - A dropped file is no local regular file "
                                                "within the size limit; nothing imported"));
            LibraryViewModels::shared().beep();
            return false;
        }
        // Read at once, so that the drop is answered with whether snippets were made.
        return importFile(services, *path, category);
    }
    }
    return false;
}

JtCategory* CategoryDropDelegate::targetedCategory() const
{
    return liveObject(m_targeted);
}

void CategoryDropDelegate::setTargeted(JtCategory* category)
{
    // The signal is sent only for a real change, so the stream of move events over one entry does
    // not cause repeated redraws.
    if (m_targeted == category)
        return;
    m_targeted = category;
    emit targetedCategoryChanged();
}

void CategoryDropDelegate::moveSnippets(const Services& services, const QList<QString>& uuids,
                                        JtCategory* target)
{
    PersistenceController& persistence = services.persistence;
    // Idempotent: the deferred save observes the view context once.
    persistence.observeViewContextChanges();
    bool moved = false;
    for (const QString& uuid : uuids) {
        // A UUID without a snippet is skipped, for instance when the snippet was deleted between
        // drop and move. The others are still moved.
        if (JtSnippet* snippet = persistence.fetchSnippetWithUUID(uuid)) {
            persistence.dropSnippetOnCategory(snippet, target);
            moved = true;
        }
    }
    // The entries the snippets left count one less, not only the target.
    if (moved)
        persistence.refreshCategories();
}

bool CategoryDropDelegate::importFile(const Services& services, const QString& path, JtCategory* target)
{
    services.persistence.observeViewContextChanges();
    // The importer is outside code and the entry might be gone when it returns, so `target` is
    // used again only after this pointer has been checked.
    const QPointer<JtCategory> live = target;
    // This calls the function stored in the services, not this method of the same name.
    const QList<JtSnippet*> created = services.importFile(target, path);
    if (!liveObject(live))
        return !created.isEmpty();
    // The count is reset even when nothing was made, and whether or not the entry is the one
    // shown.
    target->resetNumberOfSnippets();
    // Nothing made: the selection of the entry shown stays as it was.
    if (created.isEmpty() || target != services.navigation.selectedCategory())
        return !created.isEmpty();
    // Set before the selection it is meant for. With three imported snippets the list is to scroll
    // to the first, while all three become selected.
    services.snippetList.setScrollToNextSelection(created.value(0));
    services.navigation.setSelectedSnippets(QSet<JtSnippet*>(created.begin(), created.end()));
    return true;
}

} // namespace Quillet
