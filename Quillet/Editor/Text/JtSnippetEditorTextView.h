#pragma once

#include "JtSnippetEditorTextModel.h"
#include "SnippetEditorTextSurface.h"

#include <QPoint>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

namespace Quillet {

class EditorImageTextObject;
class JtSnippetMacroInterpreter;
class MacroTokenInteraction;

// The one text view in which a snippet's text is edited, with macros shown as tokens.
// Whatever leaves it (copy, cut, drags) carries macro strings; whatever comes in (paste,
// drops) turns macro strings into tokens. Every insertion is one undo step.
class JtSnippetEditorTextView : public QTextEdit, public SnippetEditorTextSurface {
    Q_OBJECT
public:
    // `interpreter` makes the tokens; null: the shared one.
    explicit JtSnippetEditorTextView(QWidget* parent = nullptr,
                                     JtSnippetMacroInterpreter* interpreter = nullptr);
    ~JtSnippetEditorTextView() override;

    JtSnippetEditorTextModel& model() { return m_model; }
    const JtSnippetEditorTextModel::Configuration& configuration() const { return m_configuration; }
    MacroTokenInteraction& tokens() { return *m_interaction; }

    // Shows another text: the undo history and any drag record start afresh.
    void loadText(const Platform::AttributedString& text) override;
    Platform::AttributedString attributedText() const override;
    qsizetype textLength() const override { return qMax(0, document()->characterCount() - 1); }
    std::optional<SnippetType> shownSnippetType() const override { return m_model.snippetType(); }
    Platform::TextRange selectedTextRange() const override { return selectionRange(); }
    void setSelectedTextRange(Platform::TextRange range) override;

    void setupForPlainText();
    void setupForCode();
    void setupForFormattedText();
    void setupForImage();
    // The set-up of `type`, recorded as the type shown.
    void setupFor(SnippetType type) override;

    // Replaces the selection by a token of `type` (the given macro string or the template).
    void insertMacro(MacroType type, const std::optional<QString>& macroString = std::nullopt);
    // Reads `data` as a paste would, replacing `range`; false when nothing could be read.
    bool readSelectionFromMimeData(const QMimeData& data, Platform::TextRange range);
    // A drop at `position`. A drop that began in this view moves what was dragged (the token
    // recorded by its drag, or the dragged selection) unless `copying`.
    bool dropMimeData(const QMimeData& data, qsizetype position, bool fromThisView, bool copying);
    // The data of a drag of the selection, which a drop into this view then moves.
    QMimeData* beginSelectionDrag();
    // Adds the window's own entries (Insert Macro) to the text's context menu.
    void setContextMenuExtender(std::function<void(QMenu&)> extend) { m_extendContextMenu = std::move(extend); }

signals:
    // A macro just inserted wants its editor.
    void editMacroRequested(std::shared_ptr<Quillet::MacroTextAttachment> token);
    // The format bar is to be shown or hidden (formatted snippets only).
    void formatBarVisibleChanged(bool visible);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Platform::TextRange selectionRange() const;
    // Inserts in one edit block; `moving` is deleted first when it is still in this text.
    void insert(const Platform::AttributedString& text, Platform::TextRange range,
                std::optional<Platform::TextRange> moving = std::nullopt);
    void removeExtraCursorTokens(QTextCursor& cursor, qsizetype from, qsizetype to);
    void applyConfiguration(const JtSnippetEditorTextModel::Configuration& configuration);
    bool dropAllowed(const QMimeData* data) const;

    JtSnippetMacroInterpreter& m_interpreter;
    JtSnippetEditorTextModel m_model;
    JtSnippetEditorTextModel::Configuration m_configuration;
    MacroTokenInteraction* m_interaction;
    EditorImageTextObject* m_images;
    // A drag of selected text that may start (pressed inside the selection).
    std::optional<QPoint> m_selectionPress;
    std::optional<Platform::TextRange> m_draggedText;
    std::function<void(QMenu&)> m_extendContextMenu;
};

} // namespace Quillet
