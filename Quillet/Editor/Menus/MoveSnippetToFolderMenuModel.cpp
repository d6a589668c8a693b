/*
 * Files a fixed group of snippets into a folder or into All Snippets through the persistence
 * controller. The group is captured at construction, but the folders are fetched at each call and
 * the group is filtered again at each move, so a menu that stays open acts on current data.
 */
#include "MoveSnippetToFolderMenuModel.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"

namespace Quillet {

MoveSnippetToFolderMenuModel::MoveSnippetToFolderMenuModel(PersistenceController& persistence,
                                                           const QSet<JtSnippet*>& snippets)
    : m_persistence(persistence)
{
    // A QPointer turns null when its snippet object is destroyed, so this list may outlive the
    // snippets. Its order is the set's, which is arbitrary.
    for (JtSnippet* snippet : snippets)
        m_snippets.append(snippet);
}

QList<JtCategory*> MoveSnippetToFolderMenuModel::allFolders() const
{
    Platform::ManagedObjectContext* context = m_persistence.managedObjectContext();
    if (!context)
        return {};
    const auto found = context->fetch(
        Platform::FetchRequest(QStringLiteral("Category"),
                               Platform::Predicate::format(u"type == %d", {rawValue(CategoryType::Folder)}),
                               JtCategory::sortDescriptors()));
    // A failed fetch is logged and gives an empty list, as a null context does above, so a caller
    // can't tell either from a library without folders.
    if (!found) {
        Platform::Log::write(QStringLiteral("ERROR: #mvfold - ") + found.error());
        return {};
    }
    return objectsOfClass<JtCategory>(found.value());
}

QList<JtSnippet*> MoveSnippetToFolderMenuModel::liveSnippets() const
{
    QList<JtSnippet*> live;
    // The pointer is tested first because isAlive() can only be asked of an object that still
    // exists.
    for (const QPointer<JtSnippet>& snippet : m_snippets)
        if (snippet && snippet->isAlive())
            live.append(snippet);
    return live;
}

void MoveSnippetToFolderMenuModel::moveToAllSnippets()
{
    if (JtCategory* allSnippets = m_persistence.fetchOrCreateCategory(CategoryType::AllSnippets))
        m_persistence.moveSnippetsToCategory(liveSnippets(), allSnippets);
}

void MoveSnippetToFolderMenuModel::moveTo(JtCategory* folder)
{
    // The folder may have gone while the menu was open (deleted here or by another device):
    // snippets filed into a deleted folder would be lost with it.
    if (!folder || !folder->isAlive() || folder->type() != CategoryType::Folder) {
        Platform::Log::write(QStringLiteral("WARNING: #mvgone - The folder is gone; nothing was moved."));
        return;
    }
    m_persistence.moveSnippetsToCategory(liveSnippets(), folder);
}

} // namespace Quillet
