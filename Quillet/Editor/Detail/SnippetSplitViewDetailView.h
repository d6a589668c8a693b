#pragma once

#include "Platform/Text/AttributedString.h"
#include "SnippetDetailModel.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;

namespace Quillet {

class JtSnippet;
class JtSnippetEditorTextPanel;
class SettingsController;
class SnippetEditorTextCoordinator;
class SnippetImageFiles;
class SnippetImagesView;
class SnippetMacroReplacementAndPreviewModel;
class SnippetMacroReplacementAndPreviewWidget;

// The editor window's detail column: "No snippet selected", the count of selected snippets, or
// the one selected snippet in the shared text editor, alone or beside its live preview. The
// shared editor panel is moved in here while the column shows it. Main thread.
class SnippetSplitViewDetailView : public QWidget {
    Q_OBJECT
public:
    using Selection = std::function<QList<JtSnippet*>()>;
    // "Copy Snippet" of the preview, with the filled-in text.
    using Copy = std::function<void(const Platform::AttributedString&)>;

    SnippetSplitViewDetailView(JtSnippetEditorTextPanel& editor, SettingsController& settings,
                               Selection selection, Copy copy, QWidget* parent = nullptr);
    ~SnippetSplitViewDetailView() override;

    SnippetDetailModel::Shown shown() const { return m_shown; }
    SnippetEditorTextCoordinator& coordinator() const { return *m_coordinator; }
    SnippetMacroReplacementAndPreviewWidget* preview() const { return m_preview; }
    SnippetImagesView& images() const { return *m_images; }

    // The selection or a selected snippet changed.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* makeTitle(QWidget* page);
    void watch(JtSnippet* snippet);
    void ensurePreview();
    void showPreviewText();
    void place(SnippetDetailModel::Shown shown);

    JtSnippetEditorTextPanel& m_editor;
    SettingsController& m_settings;
    Selection m_selection;
    Copy m_copy;
    std::unique_ptr<SnippetEditorTextCoordinator> m_coordinator;
    // The files handed out for the images shown here; they go with the column.
    std::unique_ptr<SnippetImageFiles> m_imageFiles;
    QStackedWidget* m_pages;
    QLabel* m_noSnippet;
    QLabel* m_count;
    SnippetImagesView* m_images;
    QWidget* m_single;
    QWidget* m_editorSlot;
    QWidget* m_divider;
    QWidget* m_previewSlot;
    std::unique_ptr<SnippetMacroReplacementAndPreviewModel> m_previewModel;
    SnippetMacroReplacementAndPreviewWidget* m_preview = nullptr;
    QPointer<JtSnippet> m_snippet;
    QMetaObject::Connection m_snippetWatch;
    QMetaObject::Connection m_typeWatch;
    SnippetDetailModel::Shown m_shown = SnippetDetailModel::Shown::noSnippet;
};

} // namespace Quillet
