#pragma once

#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace Quillet {

class PreviewTextView;
class SnippetCopiedView;
class SnippetMacroReplacementAndPreviewModel;

namespace SnippetMacroReplacementAndPreviewView {
class Macro;
}

// The fill-in form: a header, one row per macro that needs an answer, the live preview and the
// buttons. The same widget serves the floating window and the editor; it only shows and edits
// the model. Tab moves among the answers only; Return presses the last button, Escape cancels,
// and in the window Alt with an underlined letter works Edit and the preview's controls.
class SnippetMacroReplacementAndPreviewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit SnippetMacroReplacementAndPreviewWidget(SnippetMacroReplacementAndPreviewModel& model,
                                                     QWidget* parent = nullptr);

    SnippetMacroReplacementAndPreviewModel& model() { return m_model; }
    PreviewTextView* previewTextView() const { return m_preview; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QVBoxLayout* layout);
    void buildPreviewSection(QVBoxLayout* layout);
    void buildButtonBar(QVBoxLayout* layout);
    void rebuildRows();
    QWidget* makeRow(SnippetMacroReplacementAndPreviewView::Macro& macro);
    void watchFocus(QWidget* control);
    void keepFocusOnLetter(QAbstractButton* button);
    void showFocus();
    void showPreview();
    void showPreviewOptions();
    void fitTitle();
    void placeCopyConfirmation();
    void fitHeight();

    SnippetMacroReplacementAndPreviewModel& m_model;
    QLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QToolButton* m_previewToggle = nullptr;
    QCheckBox* m_allMacros = nullptr;
    QCheckBox* m_clipboardContent = nullptr;
    PreviewTextView* m_preview = nullptr;
    SnippetCopiedView* m_copied = nullptr;
    bool m_shown = false;
};

} // namespace Quillet
