/*
 * Moves snippets to the trash or deletes them for good, keeping the navigation's selection in
 * step. Both paths take the snippets out of the selection before the persistence controller
 * touches them, because the selection holds raw pointers. Permanent deletion also asks the user
 * first and checks the snippets again after the answer.
 */
#include "SnippetDeletion.h"

#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "SnippetActionPrompter.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

namespace Quillet {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("SnippetDeletion", text);
}
} // namespace

void SnippetDeletion::moveToTrash(const QSet<JtSnippet*>& snippets)
{
    if (snippets.isEmpty())
        return;
    // Only these snippets are taken out: with five selected and two trashed, the other three stay
    // selected.
    m_navigation.setSelectedSnippets(m_navigation.selectedSnippets() - snippets);
    m_persistence.moveSnippetsToTrash(snippets);
}

QString SnippetDeletion::moveToTrashTitle()
{
    return tr("Move to ") + QLocale().quoteString(tr("Trash"));
}

QString SnippetDeletion::deletePermanentlyTitle()
{
    return tr("Delete permanently");
}

QString SnippetDeletion::permanentDeletionQuestion(qsizetype count)
{
    return count == 1 ? tr("Delete 1 snippet permanently?")
                      : tr("Delete %1 snippets permanently?").arg(QString::number(count));
}

qsizetype SnippetDeletion::deletePermanently(const QList<JtSnippet*>& snippets)
{
    QList<QPointer<JtSnippet>> trashed;
    // Nulls, repeats and snippets outside the trash drop out here, so the question names the true
    // count: a list holding one trashed snippet twice, another once and an untrashed one asks
    // about 2.
    for (JtSnippet* snippet : snippets)
        if (snippet && snippet->deletionDate() && !trashed.contains(snippet))
            trashed.append(snippet);
    if (trashed.isEmpty())
        return 0;
    const SnippetActionPrompter::Question question{permanentDeletionQuestion(trashed.size()),
                                                   tr("This cannot be undone."), tr("Delete"), true};
    if (!m_prompter.confirm(question))
        return 0;
    // The question waits in an event loop: a snippet may have been deleted or restored meanwhile.
    QList<JtSnippet*> deleted;
    for (const QPointer<JtSnippet>& snippet : trashed)
        if (snippet && snippet->deletionDate())
            deleted.append(snippet);
    const QSet<JtSnippet*> gone(deleted.begin(), deleted.end());
    m_navigation.setSelectedSnippets(m_navigation.selectedSnippets() - gone);
    m_persistence.deleteSnippets(deleted);
    m_persistence.save();
    // Can be lower than the count in the question. Only the list's size is read, as its pointers
    // may no longer be valid.
    return deleted.size();
}

} // namespace Quillet
