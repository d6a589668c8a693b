#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace Quillet {

class JtSnippet;
class NavigationModel;
class PersistenceController;
class SnippetActionPrompter;

// Moving snippets to the trash and deleting them for good, for the toolbar, the Delete key,
// the list's row deletion and the row menu alike. Main thread.
class SnippetDeletion {
public:
    SnippetDeletion(PersistenceController& persistence, NavigationModel& navigation,
                    SnippetActionPrompter& prompter)
        : m_persistence(persistence), m_navigation(navigation), m_prompter(prompter)
    {
    }

    // The snippets leave the selection first, so the detail column lets go of them.
    void moveToTrash(const QSet<JtSnippet*>& snippets);
    // Deletes the trashed ones among `snippets` (others are left alone) once the user agrees
    // to a question that names their count; saves once. Answers how many were deleted.
    qsizetype deletePermanently(const QList<JtSnippet*>& snippets);

    // "Move to " and the word "Trash" in the locale's quotation marks.
    static QString moveToTrashTitle();
    static QString deletePermanentlyTitle();
    // The question asked before `count` snippets are deleted for good.
    static QString permanentDeletionQuestion(qsizetype count);

private:
    PersistenceController& m_persistence;
    NavigationModel& m_navigation;
    SnippetActionPrompter& m_prompter;
};

} // namespace Quillet
