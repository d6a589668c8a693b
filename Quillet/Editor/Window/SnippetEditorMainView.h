#pragma once

#include "EditorSheetDialog.h"
#include "Quillet/Settings/Sheets/FolderSettingsView.h"
#include "Quillet/Settings/Sheets/SnippetSettingsView.h"
#include "Quillet/Editor/Detail/SnippetSplitViewDetailView.h"
#include "SnippetEditorMainModel.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>

class QSplitter;
class QStackedWidget;

namespace Quillet {

class JtCategory;
class JtSnippetEditorTextPanel;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SheetsModel;

// The snippet editor window: the sidebar, the content column (the snippet list of the selected
// entry, or the labeled macros) and the detail column side by side, with the sheets, the folder
// deletion alert and the exporter that the shared state asks for. Kept and hidden on close.
// Main thread.
class SnippetEditorMainView : public QMainWindow {
    Q_OBJECT
public:
    struct Services {
        NavigationModel& navigation;
        SheetsModel& sheets;
        SettingsController& settings;
        PersistenceController& persistence;
        // The one shared text editor, moved into the detail column.
        JtSnippetEditorTextPanel& editor;
        SnippetSplitViewDetailView::Copy copy;
    };
    // Builds the content column for a sidebar entry (the snippet list).
    using ContentFactory = std::function<QWidget*(JtCategory*)>;
    // Asks for the export folder and hands it on; an empty path means the user cancelled.
    using FolderChooser = std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)>;

    explicit SnippetEditorMainView(Services services, QWidget* parent = nullptr);
    ~SnippetEditorMainView() override;

    SnippetEditorMainModel& model() { return m_model; }

    // Seams for the views other issues bring; simple stand-ins fill them until then.
    void setSidebar(QWidget* sidebar);
    void setSnippetListFactory(ContentFactory factory);
    void setPendingEditsCommitter(std::function<void()> commit) { m_commitPendingEdits = std::move(commit); }
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // The "Labeled Macros" entry's list (made each time the entry is chosen) and its editor.
    void setLabeledMacroViews(std::function<QWidget*()> listFactory, QWidget* editor);

    // Inline edits of the list and the text not yet stored reach the library; before hiding
    // and before the program quits.
    void commitPendingEdits();

    // The statistics sheet follows the application's state; closing it tells through the signal.
    void setStatisticsShown(bool shown);
    // Makes the statistics sheet's content each time the sheet opens (it reads the record then).
    void setStatisticsContentFactory(std::function<QWidget*(EditorSheetDialog* sheet)> factory)
    {
        m_statisticsContent = std::move(factory);
    }

    SnippetEditorMainModel::ContentColumn contentColumn() const { return m_contentColumn; }
    SnippetEditorMainModel::DetailColumn detailColumn() const;
    QSplitter* splitter() const { return m_splitter; }
    SnippetSplitViewDetailView* detail() const { return m_detail; }
    JtSnippetEditorTextPanel& editorPanel() const { return m_services.editor; }
    QWidget* content() const { return m_content; }
    QWidget* macroEditor() const { return m_macroEditor; }
    QMessageBox* deletionAlert() const { return m_deletionAlert; }
    EditorSheetDialog* statisticsSheet() const { return m_statistics; }
    FolderSettingsView* folderSettingsSheet() const { return m_folderSettings; }
    SnippetSettingsView* snippetSettingsSheet() const { return m_snippetSettings; }

signals:
    void statisticsDismissed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public:
    // Fits the window to the screen it opens on, or puts it back where it was last closed.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBeforeShowing();
    // Once the window system has framed the window: frame and all within the screen's free area.
    void fitFrameToScreen();
    void keepFrameWithin(const QRect& available, const QMargins& frame);
    // The frame's margins as the window system last told them (none before it has).
    QMargins knownFrameMargins();
    QWidget* makeSidebarStandIn();
    QWidget* makeSnippetListStandIn(JtCategory* category);
    void showColumnsOf(JtCategory* category);
    void orderColumnsForTab();
    void presentPendingState();
    void presentFolderSettings();
    void presentSnippetSettings();
    void presentDeletionAlert(bool show);
    void presentExporter(bool exporting);
    // Opens the sheet while it is wanted and the window shows; closes it when no longer wanted.
    template <typename Sheet>
    void presentSheet(QPointer<Sheet>& sheet, bool wanted, const std::function<Sheet*()>& make,
                      std::function<void()> dismissed);

    Services m_services;
    SnippetEditorMainModel m_model;
    ContentFactory m_snippetListFactory;
    std::function<void()> m_commitPendingEdits;
    FolderChooser m_chooseFolder;
    QSplitter* m_splitter;
    QWidget* m_sidebarSlot;
    QWidget* m_sidebar = nullptr;
    QWidget* m_contentSlot;
    QWidget* m_content = nullptr;
    QStackedWidget* m_detailColumn;
    SnippetSplitViewDetailView* m_detail;
    QWidget* m_macroEditor;
    std::function<QWidget*()> m_macroListFactory;
    QPointer<JtCategory> m_shownCategory;
    SnippetEditorMainModel::ContentColumn m_contentColumn = SnippetEditorMainModel::ContentColumn::empty;
    QRect m_kept; // the frame's corner and the size when the window last closed, for this run
    QSize m_firstSize;
    QMargins m_frameMargins;
    bool m_placed = false;
    bool m_fitWhenFramed = false;
    bool m_statisticsShown = false;
    bool m_exporterOpen = false;
    QPointer<EditorSheetDialog> m_statistics;
    std::function<QWidget*(EditorSheetDialog*)> m_statisticsContent;
    QPointer<FolderSettingsView> m_folderSettings;
    QPointer<SnippetSettingsView> m_snippetSettings;
    QPointer<QMessageBox> m_deletionAlert;
};

} // namespace Quillet
