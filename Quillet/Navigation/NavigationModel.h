#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

namespace Platform {
class AttributedString;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

class GlobalSubstitutionPreviewModel;
class JtCategory;
class JtSnippet;
class MacroTextAttachment;
class PersistenceController;
class SettingsController;
class SheetsModel2;
class SnippetListModel;

// The navigation state that every window and service agrees on: the selected folder and
// snippets, the one-shot requests for the editor and welcome windows, the snippets to export,
// the folder whose deletion is asked for and the token being dragged. Main thread.
class NavigationModel : public QObject {
    Q_OBJECT
public:
    // Who selects a folder: the sidebar list (whose selection echoes the program's own changes
    // back a moment later) or the program itself (a new folder, "show in editor", a restore).
    enum class SelectionOrigin { Program, List };

    struct Services {
        SettingsController& settings;
        PersistenceController& persistence;
        SheetsModel2& sheets2;
        GlobalSubstitutionPreviewModel& preview;
        SnippetListModel& snippetList;
        // The snippet's text with its snippet macros expanded for the preview.
        std::function<Platform::AttributedString(JtSnippet*)> expandedText;
    };
    explicit NavigationModel(Services services, QObject* parent = nullptr);
    ~NavigationModel() override;
    static NavigationModel& shared();
    // The macro editors' shared state that goes with this navigation.
    SheetsModel2& sheets2() const { return m_services.sheets2; }

    bool openEditorWindow() const { return m_openEditorWindow; }
    void setOpenEditorWindow(bool open);
    bool openWelcomeWindow() const { return m_openWelcomeWindow; }
    void setOpenWelcomeWindow(bool open);
    bool exportingSnippets() const { return m_exportingSnippets; }
    void setExportingSnippets(bool exporting);
    QSet<JtSnippet*> snippetsToExport() const;
    void setSnippetsToExport(const QSet<JtSnippet*>& snippets);
    bool isInitiating() const { return m_isInitiating; }
    // From the start's call of restoreSelectionIfInitiating until the last selection is back and
    // the start is over (isInitiatingChanged): what is selected now is about to change.
    bool isRestoringSelection() const { return m_restoring; }

    // Deleted folders and snippets drop out of the selection.
    JtCategory* selectedCategory() const;
    // Within 0.1 s of the previous accepted change, a folder from the list is only the echo of
    // that change and is dropped; the program's own choice always counts.
    void setSelectedCategory(JtCategory* category, SelectionOrigin origin = SelectionOrigin::Program);
    QSet<JtSnippet*> selectedSnippets() const;
    void setSelectedSnippets(const QSet<JtSnippet*>& snippets);
    // The first member of the selection in the set's own order; null when empty.
    JtSnippet* firstSelectedSnippet() const;

    JtCategory* categoryBeingDeleted() const;
    // A folder with snippets asks the editor for its alert; an empty folder goes at once.
    void setCategoryBeingDeleted(JtCategory* category);
    bool showCategoryDeletionAlert() const { return m_showCategoryDeletionAlert; }
    void setShowCategoryDeletionAlert(bool show);
    const std::shared_ptr<MacroTextAttachment>& textAttachmentBeingDragged() const { return m_dragged; }
    void setTextAttachmentBeingDragged(std::shared_ptr<MacroTextAttachment> attachment);

    // Each first showing of the editor window asks for it; only the start-up restores, and a
    // folder or rows chosen in the meantime are kept.
    void restoreSelectionIfInitiating();
    void restoreSelection();

signals:
    void openEditorWindowChanged(bool open);
    void openWelcomeWindowChanged(bool open);
    void exportingSnippetsChanged(bool exporting);
    void snippetsToExportChanged();
    void selectedCategoryChanged();
    void selectedSnippetsChanged();
    void categoryBeingDeletedChanged();
    void showCategoryDeletionAlertChanged(bool show);
    void textAttachmentBeingDraggedChanged();
    void isInitiatingChanged(bool initiating);
    // A selected snippet changed in the library (row by row, with the changed keys), so views
    // redraw that row alone.
    void selectedSnippetUpdated(Quillet::JtSnippet* snippet, const QSet<QString>& keys);

private:
    void deleteEmptyCategory(JtCategory* category);
    // Deleted objects leave the selection with an announcement; updates of selected snippets
    // are passed on.
    void libraryChanged(const Platform::ObjectsDidChange& changes);

    Services m_services;
    bool m_openEditorWindow = false;
    bool m_openWelcomeWindow = false;
    bool m_exportingSnippets = false;
    QList<QPointer<JtSnippet>> m_snippetsToExport;
    bool m_isInitiating = true;
    bool m_restoring = false;
    // A folder or rows chosen while last time's selection waits to come back are newer: they stay.
    bool m_categoryChosenWhileRestoring = false;
    bool m_snippetsChosenWhileRestoring = false;
    bool m_applyingRestore = false;
    QDateTime m_lastSelectionCategoryChangeDate;
    SelectionOrigin m_lastSelectionOrigin = SelectionOrigin::Program;
    QPointer<JtCategory> m_selectedCategory;
    QList<QPointer<JtSnippet>> m_selectedSnippets;
    QPointer<JtCategory> m_categoryBeingDeleted;
    bool m_showCategoryDeletionAlert = false;
    std::shared_ptr<MacroTextAttachment> m_dragged;
};

} // namespace Quillet
