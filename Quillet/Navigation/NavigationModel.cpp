/*
 * Holds the selected folder and snippets together with the state of windows, export and deletion,
 * and announces changes by signals. Folders and snippets are kept as guarded handles and handed
 * out only while alive. Choosing a folder normally empties the snippet selection, and a new
 * snippet selection refreshes the macro preview if that is switched on. At launch the stored
 * selection is put back after a delay, and whatever the user picks in the meantime wins over it.
 */
#include "NavigationModel.h"

#include "GlobalSubstitutionPreviewModel.h"
#include "LiveObject.h"
#include "Platform/Dispatch.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/CategoryType.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "SheetsModel2.h"
#include "SnippetListModel.h"

namespace Quillet {

namespace {

constexpr qint64 echoWindowMs = 100;

// Dead handles are skipped, so the result may be smaller than the list, or empty.
QSet<JtSnippet*> liveSet(const QList<QPointer<JtSnippet>>& handles)
{
    QSet<JtSnippet*> snippets;
    for (const QPointer<JtSnippet>& handle : handles)
        if (JtSnippet* snippet = liveObject(handle))
            snippets.insert(snippet);
    return snippets;
}

QList<QPointer<JtSnippet>> handles(const QSet<JtSnippet*>& snippets)
{
    QList<QPointer<JtSnippet>> list;
    for (JtSnippet* snippet : snippets)
        if (snippet)
            list.append(snippet);
    return list;
}

Platform::AttributedString expandedSnippetText(JtSnippet* snippet)
{
    Platform::AttributedString text = snippet->attributedStringText();
    return JtSnippetMacroInterpreter::shared().expandSnippetMacros(text, {}, 2, true);
}

} // namespace

NavigationModel::NavigationModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_lastSelectionCategoryChangeDate(Platform::Dispatch::now())
{
    // A caller may supply its own expansion; an empty function falls back to the interpreter.
    if (!m_services.expandedText)
        m_services.expandedText = expandedSnippetText;
    if (Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext())
        connect(context, &Platform::ManagedObjectContext::objectsDidChange, this,
                &NavigationModel::libraryChanged);
}

// Drops deleted objects from the selection and passes on updates of selected snippets. Both
// selections are cleaned before the first signal, so a slot that reads them finds no deleted
// object of this batch.
void NavigationModel::libraryChanged(const Platform::ObjectsDidChange& changes)
{
    bool categoryGone = false;
    bool snippetsGone = false;
    for (Platform::ManagedObject* object : changes.deleted) {
        if (m_selectedCategory && m_selectedCategory.data() == object) {
            m_selectedCategory = nullptr;
            categoryGone = true;
        }
        snippetsGone |=
            m_selectedSnippets.removeIf([object](const QPointer<JtSnippet>& s) { return s == object; }) > 0;
    }
    if (categoryGone)
        emit selectedCategoryChanged();
    if (snippetsGone)
        emit selectedSnippetsChanged();
    for (const auto& [object, keys] : changes.updated)
        if (auto* snippet = qobject_cast<JtSnippet*>(object); snippet && m_selectedSnippets.contains(snippet))
            emit selectedSnippetUpdated(snippet, keys);
}

NavigationModel::~NavigationModel() = default;

NavigationModel& NavigationModel::shared()
{
    static NavigationModel model({SettingsController::shared(),
                                  PersistenceController::shared(),
                                  SheetsModel2::shared(),
                                  GlobalSubstitutionPreviewModel::shared(),
                                  SnippetListModel::shared(),
                                  {}});
    // The initializer of a static runs once, so the callback is installed on the first call only.
    // It can use the model without a capture because the model is static too.
    static const bool wired = [] {
        SheetsModel2::shared().setLabeledMacrosSelected([] {
            JtCategory* category = model.selectedCategory();
            return category && category->type() == CategoryType::Macros;
        });
        return true;
    }();
    (void)wired;
    return model;
}

void NavigationModel::setOpenEditorWindow(bool open)
{
    m_openEditorWindow = open;
    emit openEditorWindowChanged(open);
}

void NavigationModel::setOpenWelcomeWindow(bool open)
{
    m_openWelcomeWindow = open;
    emit openWelcomeWindowChanged(open);
}

void NavigationModel::setExportingSnippets(bool exporting)
{
    m_exportingSnippets = exporting;
    emit exportingSnippetsChanged(exporting);
}

QSet<JtSnippet*> NavigationModel::snippetsToExport() const
{
    return liveSet(m_snippetsToExport);
}

void NavigationModel::setSnippetsToExport(const QSet<JtSnippet*>& snippets)
{
    m_snippetsToExport = handles(snippets);
    emit snippetsToExportChanged();
}

JtCategory* NavigationModel::selectedCategory() const
{
    return liveObject(m_selectedCategory);
}

// Sets the folder unless the list is merely echoing. If the program selects A and the list reports
// B 60 ms later, B is dropped; at 150 ms it is accepted. If the list itself selected A, B passes
// at once, while A again within 100 ms is dropped. A dropped echo leaves the date alone, so it
// does not prolong the window.
void NavigationModel::setSelectedCategory(JtCategory* category, SelectionOrigin origin)
{
    const QDateTime now = Platform::Dispatch::now();
    // An echo repeats the program's change, or the list's own one; a list change to another
    // folder right after the list's last is the user moving on (an arrow key held down).
    const bool echo = m_lastSelectionOrigin == SelectionOrigin::Program || category == selectedCategory();
    if (origin == SelectionOrigin::List && echo && m_lastSelectionCategoryChangeDate.msecsTo(now) <= echoWindowMs)
        return;
    // Only a real folder set from outside restoreSelection() counts as a choice; a list that
    // reports no folder must not block the restore.
    if (m_restoring && !m_applyingRestore && category)
        m_categoryChosenWhileRestoring = true;
    // The same folder again counts as a change: it empties the snippet selection.
    m_selectedCategory = category;
    // During launch the snippets stay, so that a folder change does not wipe the selection being
    // restored.
    if (!m_isInitiating)
        setSelectedSnippets({});
    emit selectedCategoryChanged();
    m_lastSelectionCategoryChangeDate = now;
    m_lastSelectionOrigin = origin;
}

QSet<JtSnippet*> NavigationModel::selectedSnippets() const
{
    return liveSet(m_selectedSnippets);
}

// A set has no fixed order, so with several snippets selected this can be any one of them.
JtSnippet* NavigationModel::firstSelectedSnippet() const
{
    const QSet<JtSnippet*> snippets = selectedSnippets();
    return snippets.isEmpty() ? nullptr : *snippets.begin();
}

// Compares live snippets only and returns without a signal when nothing differs, which also stops
// a view that writes the same selection back from looping.
void NavigationModel::setSelectedSnippets(const QSet<JtSnippet*>& snippets)
{
    QSet<JtSnippet*> wanted = snippets;
    wanted.remove(nullptr);
    const QSet<JtSnippet*> current = selectedSnippets();
    if (wanted == current)
        return;
    // Rows dropping out (deleted, filtered away) are no choice.
    if (m_restoring && !m_applyingRestore && !wanted.isEmpty() && !current.contains(wanted))
        m_snippetsChosenWhileRestoring = true;
    m_selectedSnippets = handles(wanted);
    // The selected macro belonged to the text of the previous selection, so it is let go.
    if (m_services.sheets2.selectedMacroTextAttachment())
        m_services.sheets2.setSelectedMacroTextAttachment(nullptr);
    if (m_services.settings.showMacroReplacementPreviewInSnippetEditor()) {
        JtSnippet* first = firstSelectedSnippet();
        m_services.preview.setSnippetMacroReplacementString(
            first ? std::optional(m_services.expandedText(first)) : std::nullopt);
    }
    emit selectedSnippetsChanged();
}

JtCategory* NavigationModel::categoryBeingDeleted() const
{
    return liveObject(m_categoryBeingDeleted);
}

// Starts the deletion of a folder. One with snippets waits for the alert; an empty one is deleted
// at once. Null ends the process and only sends the signal.
void NavigationModel::setCategoryBeingDeleted(JtCategory* category)
{
    m_categoryBeingDeleted = category;
    emit categoryBeingDeletedChanged();
    if (!category || !category->isAlive())
        return;
    if (!category->snippets().isEmpty()) {
        setShowCategoryDeletionAlert(true);
        return;
    }
    // The handle is cleared before the folder is deleted, so nobody is left with a pending folder
    // that no longer exists. The nested call stops at the null test above.
    setCategoryBeingDeleted(nullptr);
    deleteEmptyCategory(category);
}

void NavigationModel::deleteEmptyCategory(JtCategory* category)
{
    // A folder from another context, or one no longer in any, is left untouched.
    Platform::ManagedObjectContext* context = m_services.persistence.managedObjectContext();
    if (!context || category->managedObjectContext() != context)
        return;
    if (m_selectedCategory == category)
        m_selectedCategory = nullptr;
    context->deleteObject(category);
    m_services.persistence.save();
}

void NavigationModel::setShowCategoryDeletionAlert(bool show)
{
    m_showCategoryDeletionAlert = show;
    emit showCategoryDeletionAlertChanged(show);
    // Closing the alert also forgets the folder, so whoever handles the answer must read
    // categoryBeingDeleted() first. The nested call passes null and does not come back here.
    if (!show && m_categoryBeingDeleted)
        setCategoryBeingDeleted(nullptr);
}

void NavigationModel::setTextAttachmentBeingDragged(std::shared_ptr<MacroTextAttachment> attachment)
{
    m_dragged = std::move(attachment);
    emit textAttachmentBeingDraggedChanged();
}

// Schedules the restore once: a second call during the wait, or any call after launch has ended,
// does nothing. The two flags start cleared and record what the user picks until the restore runs.
void NavigationModel::restoreSelectionIfInitiating()
{
    if (!m_isInitiating || m_restoring)
        return;
    m_restoring = true;
    m_categoryChosenWhileRestoring = false;
    m_snippetsChosenWhileRestoring = false;
    Platform::Dispatch::mainAfter(0.1, this, [this] { restoreSelection(); });
}

void NavigationModel::restoreSelection()
{
    SettingsController& settings = m_services.settings;
    // While this is set, the setters below do not mistake the restored values for choices of the
    // user.
    m_applyingRestore = true;
    const std::optional<QString> categoryUuid = settings.selectedCategoryUUID();
    if (categoryUuid && !m_categoryChosenWhileRestoring)
        setSelectedCategory(m_services.persistence.fetchCategoryWithUUID(*categoryUuid));
    // Last time's rows belong to last time's folder, which a folder chosen meanwhile replaces.
    if (!m_snippetsChosenWhileRestoring && !m_categoryChosenWhileRestoring) {
        QSet<JtSnippet*> snippets;
        // Snippets that can no longer be found are left out, and the rest are still selected.
        for (const QString& uuid : settings.selectedSnippetUUIDs())
            if (JtSnippet* snippet = m_services.persistence.fetchSnippetWithUUID(uuid))
                snippets.insert(snippet);
        setSelectedSnippets(snippets);
    }
    m_applyingRestore = false;
    m_categoryChosenWhileRestoring = false;
    m_snippetsChosenWhileRestoring = false;
    m_services.snippetList.setScrollToNextSelection(firstSelectedSnippet());
    // Launch ends only after a second delay, so folder changes that follow from the restore still
    // leave the restored snippets selected.
    Platform::Dispatch::mainAfter(0.1, this, [this] {
        m_isInitiating = false;
        m_restoring = false;
        emit isInitiatingChanged(false);
    });
}

} // namespace Quillet
