/*
 * Carries out the actions of a snippet row's menu. An action first works out which snippets it
 * concerns from the clicked one and the current selection, then passes them to the persistence
 * controller, the share service or the deletion helper. The clicked snippet is held weakly, so
 * once it is gone the selection comes out empty and the actions find nothing to work on. The
 * services are kept by reference and must outlive the model.
 */
#include "SnippetContextMenuModel.h"

#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetActionPrompter.h"
#include "SnippetShare.h"

#include <QCoreApplication>

namespace Quillet {

namespace {
QString tr(const char* text)
{
    // The class is no QObject, so the translation context is given by hand; translations are
    // looked up under this exact string.
    return QCoreApplication::translate("SnippetContextMenu", text);
}
} // namespace

SnippetContextMenuModel::SnippetContextMenuModel(SnippetActionServices& services, JtSnippet* clicked,
                                                 Hooks hooks)
    : m_services(services), m_clicked(clicked), m_hooks(std::move(hooks)),
      m_deletion(services.persistence, services.navigation, services.prompter)
{
}

QSet<JtSnippet*> SnippetContextMenuModel::clickedSelection(JtSnippet* clicked,
                                                           const QSet<JtSnippet*>& selected)
{
    if (!clicked)
        return {};
    // With snippets 1, 2 and 3 selected, a click on 2 gives all three, and a click on 4 gives only
    // 4. The selection itself is not changed.
    return selected.contains(clicked) ? selected : QSet<JtSnippet*>{clicked};
}

QSet<JtSnippet*> SnippetContextMenuModel::clickedSelection() const
{
    return clickedSelection(m_clicked, m_services.navigation.selectedSnippets());
}

QList<JtSnippet*> SnippetContextMenuModel::clickedList() const
{
    const QSet<JtSnippet*> set = clickedSelection();
    // The order is the set's, not that of the rows on screen.
    return QList<JtSnippet*>(set.begin(), set.end());
}

void SnippetContextMenuModel::copyAsFile()
{
    m_services.share.copyAsFile(clickedList());
}

void SnippetContextMenuModel::exportSnippets()
{
    m_services.share.exportSnippets(clickedSelection());
}

void SnippetContextMenuModel::sendByEmail()
{
    m_services.share.sendByEmail(clickedList());
}

void SnippetContextMenuModel::newFolderFromSelection()
{
    const QSet<JtSnippet*> snippets = clickedSelection();
    // The set is empty when the clicked snippet is gone; no folder is made then.
    if (!snippets.isEmpty())
        m_services.persistence.addFolder(snippets);
}

MoveSnippetToFolderMenuModel SnippetContextMenuModel::moveMenu() const
{
    return MoveSnippetToFolderMenuModel(m_services.persistence, clickedSelection());
}

void SnippetContextMenuModel::duplicate()
{
    const QSet<JtSnippet*> snippets = clickedSelection();
    if (!snippets.isEmpty())
        m_services.persistence.duplicateSnippets(snippets);
}

bool SnippetContextMenuModel::changeAbbreviationEnabled() const
{
    // Without an abbreviationIsFocused hook the field counts as not focused, but without a
    // changeAbbreviation hook the item stays disabled.
    return m_clicked && m_hooks.changeAbbreviation &&
           !(m_hooks.abbreviationIsFocused && m_hooks.abbreviationIsFocused());
}

void SnippetContextMenuModel::changeAbbreviation()
{
    // Checked again, since the snippet or the focus may have changed after the menu set the item's
    // state.
    if (changeAbbreviationEnabled())
        m_hooks.changeAbbreviation();
}

QList<SnippetType> SnippetContextMenuModel::types()
{
    return {SnippetType::plainText, SnippetType::formatted, SnippetType::image, SnippetType::code};
}

bool SnippetContextMenuModel::changeLosesContent(JtSnippet& snippet, SnippetType type)
{
    const bool fromRich = !plainTextTypes().contains(snippet.formatted());
    // Only a step from a rich type to a plain one can lose anything; rich to rich and plain to
    // anything return here. Past this point a snippet with neither images nor text still has
    // nothing to lose.
    if (!fromRich || !plainTextTypes().contains(type))
        return false;
    return !snippet.images().isEmpty() || !snippet.plainText().isEmpty();
}

bool SnippetContextMenuModel::changeType(SnippetType type)
{
    // Weak pointers, because snippets may be destroyed while the question below waits for its
    // answer.
    QList<QPointer<JtSnippet>> snippets;
    qsizetype losing = 0;
    for (JtSnippet* snippet : clickedSelection()) {
        snippets.append(snippet);
        losing += changeLosesContent(*snippet, type) ? 1 : 0;
    }
    if (losing > 0) {
        // The question counts only the snippets that would lose content, yet agreeing changes the
        // whole group: with five clicked and two of them losing, it speaks of 2 and all five get
        // the new type.
        const QString text = losing == 1
                                 ? tr("Change 1 snippet to %1?").arg(title(type))
                                 : tr("Change %1 snippets to %2?").arg(QString::number(losing), title(type));
        const SnippetActionPrompter::Question question{
            text,
            losing == 1 ? tr("Its formatting and images will be removed.")
                        : tr("Their formatting and images will be removed."),
            tr("Change Type"), true};
        if (!m_services.prompter.confirm(question))
            return false;
    }
    for (const QPointer<JtSnippet>& snippet : snippets)
        if (snippet)
            snippet->setFormatted(type);
    const SnippetSortOption sort = m_services.settings.snippetsSortOption();
    // Under these two sort orders the change can move the row, so the list is told to scroll to
    // the clicked snippet, provided it still exists and is selected.
    const bool resorts = sort == SnippetSortOption::modificationDate || sort == SnippetSortOption::type;
    if (m_clicked && resorts && m_services.navigation.selectedSnippets().contains(m_clicked))
        m_services.snippetList.setScrollToNextSelection(m_clicked);
    return true;
}

void SnippetContextMenuModel::openSettings()
{
    if (m_clicked)
        m_services.sheets.setSnippetBeingEdited(m_clicked);
}

bool SnippetContextMenuModel::clickedIsTrashed() const
{
    return m_clicked && m_clicked->deletionDate();
}

QString SnippetContextMenuModel::trashItemTitle() const
{
    return clickedIsTrashed() ? SnippetDeletion::deletePermanentlyTitle()
                              : SnippetDeletion::moveToTrashTitle();
}

void SnippetContextMenuModel::trashOrDelete()
{
    // The clicked snippet decides for the whole group. In a mixed selection with a trashed snippet
    // clicked, deletePermanently() skips those that are not in the trash.
    if (clickedIsTrashed())
        m_deletion.deletePermanently(clickedList());
    else
        m_deletion.moveToTrash(clickedSelection());
}

} // namespace Quillet
