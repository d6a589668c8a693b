/*
 * Turns the state of the navigation model, the settings and the persistence controller into what
 * the snippet list's toolbar shows and does. No selection is cached: the enabled states, the
 * delete title and the commands read the services afresh on each call, so a caller has to ask
 * again after a change. Deletion runs from deleteSelection through deleteRows, where the selected
 * category decides between the two kinds. The one piece of state kept over time is the connection
 * of a postponed new snippet.
 */
#include "SnippetListToolbarModel.h"

#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Preferences/SettingsController.h"

namespace Quillet {

SnippetListToolbarModel::SnippetListToolbarModel(SnippetActionServices& services, InsertMacro insertMacro)
    : m_services(services), m_insertMacro(std::move(insertMacro)),
      m_deletion(services.persistence, services.navigation, services.prompter)
{
}

SnippetListToolbarModel::~SnippetListToolbarModel()
{
    // The connection's context object is the navigation model, so Qt would not drop it when this
    // object goes, and its lambda would run with a dangling `this`.
    QObject::disconnect(m_waitingNewSnippet);
}

void SnippetListToolbarModel::newSnippet(std::function<void(JtSnippet*)> made)
{
    NavigationModel& navigation = m_services.navigation;
    if (!navigation.isRestoringSelection()) {
        if (JtSnippet* snippet = m_services.persistence.createSnippet(); snippet && made)
            made(snippet);
        return;
    }
    // A stored connection means a snippet is already waiting. This call's `made` is dropped with
    // it and will not run.
    if (m_waitingNewSnippet)
        return;
    m_waitingNewSnippet = QObject::connect(&navigation, &NavigationModel::isInitiatingChanged, &navigation,
                                           [this, made = std::move(made)] {
                                               const auto then = made; // the connection owns `made`
                                               QObject::disconnect(m_waitingNewSnippet);
                                               // Cleared before the retry, because newSnippet gives
                                               // up while a connection is stored. If the selection
                                               // is still being restored, the retry simply connects
                                               // and waits again.
                                               m_waitingNewSnippet = {};
                                               newSnippet(then);
                                           });
}

bool SnippetListToolbarModel::insertMacroEnabled() const
{
    const QSet<JtSnippet*> selected = m_services.navigation.selectedSnippets();
    // The size test has to come before begin() is dereferenced, as an empty set has no first
    // element.
    return m_insertMacro && selected.size() == 1 && (*selected.begin())->formatted() != SnippetType::image;
}

void SnippetListToolbarModel::insertMacro(MacroType type, const std::optional<QString>& macroString)
{
    if (insertMacroEnabled())
        m_insertMacro(type, macroString);
}

bool SnippetListToolbarModel::previewToggleEnabled() const
{
    return m_services.navigation.firstSelectedSnippet();
}

bool SnippetListToolbarModel::previewToggleChecked() const
{
    return m_services.settings.showMacroReplacementPreviewInSnippetEditor();
}

void SnippetListToolbarModel::setPreviewShown(bool shown)
{
    m_services.settings.setShowMacroReplacementPreviewInSnippetEditor(shown);
}

bool SnippetListToolbarModel::shareEnabled() const
{
    return m_services.navigation.firstSelectedSnippet();
}

QList<JtSnippet*> SnippetListToolbarModel::selectedSnippets() const
{
    const QSet<JtSnippet*> selected = m_services.navigation.selectedSnippets();
    return QList<JtSnippet*>(selected.begin(), selected.end());
}

bool SnippetListToolbarModel::showsTrash() const
{
    JtCategory* category = m_services.navigation.selectedCategory();
    return category && category->type() == CategoryType::Trash;
}

bool SnippetListToolbarModel::deleteEnabled() const
{
    return m_services.navigation.firstSelectedSnippet();
}

QString SnippetListToolbarModel::deleteTitle() const
{
    return showsTrash() ? SnippetDeletion::deletePermanentlyTitle() : SnippetDeletion::moveToTrashTitle();
}

void SnippetListToolbarModel::deleteSelection()
{
    deleteRows(selectedSnippets());
}

void SnippetListToolbarModel::deleteRows(const QList<JtSnippet*>& rows)
{
    // The selected category decides, not the rows themselves, so the rows must come from the entry
    // being shown.
    if (showsTrash()) {
        m_deletion.deletePermanently(rows);
        return;
    }
    m_deletion.moveToTrash(QSet<JtSnippet*>(rows.begin(), rows.end()));
}

} // namespace Quillet
