#pragma once

#include "Quillet/Macros/MacroTextAttachment.h"

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;
class QTextEdit;
class QVariantAnimation;

namespace Quillet {

class JtSnippetMacroInterpreter;
class MacroTokenTextObject;

// The macro tokens of a text edit as the user handles them: drawn as badges, highlighted
// under the pointer, the kind's help as tooltip, a click asks to edit the macro, a context
// menu (show the referenced snippet, settings, duplicate, copy, remove), and a drag carries
// the macro string. Install it after the edit has its document.
class MacroTokenInteraction : public QObject {
    Q_OBJECT
public:
    // `interpreter` makes duplicated tokens; null: the shared one.
    explicit MacroTokenInteraction(QTextEdit& editor, JtSnippetMacroInterpreter* interpreter = nullptr);
    ~MacroTokenInteraction() override;

    // The token's position in the text, found by identity, so that it is right after any edit.
    std::optional<qsizetype> tokenRange(const MacroTextAttachment& token) const;
    // The token under a point of the edit's viewport.
    std::shared_ptr<MacroTextAttachment> tokenAt(QPoint viewportPoint) const;
    // Where the token at `position` lies, in viewport coordinates.
    QRectF tokenRect(qsizetype position) const;
    const MacroTextAttachment* hoveredToken() const { return m_hovered.get(); }

    QMenu* makeContextMenu(const std::shared_ptr<MacroTextAttachment>& token, QWidget* parent);
    QMimeData* makeDragData(const MacroTextAttachment& token) const;
    void duplicate(const std::shared_ptr<MacroTextAttachment>& token);
    void copy(const MacroTextAttachment& token) const;
    void remove(const std::shared_ptr<MacroTextAttachment>& token);

signals:
    // A click on a token, or its "Settings": the macro editor should open for it.
    void editMacroRequested(std::shared_ptr<Quillet::MacroTextAttachment> token);
    // "Show source snippet" of a snippet token with that abbreviation.
    void showSourceSnippetRequested(const QString& abbreviation);
    // A drag of the token begins; its data is the macro string as plain text.
    void tokenDragStarted(std::shared_ptr<Quillet::MacroTextAttachment> token);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<MacroTextAttachment> tokenAtPosition(qsizetype position) const;
    void setHovered(const std::shared_ptr<MacroTextAttachment>& token);
    void startDrag(const std::shared_ptr<MacroTextAttachment>& token);
    bool handleMouse(QEvent* event);

    QTextEdit& m_editor;
    JtSnippetMacroInterpreter& m_interpreter;
    MacroTokenTextObject* m_textObject;
    QVariantAnimation* m_hoverAnimation;
    std::shared_ptr<MacroTextAttachment> m_hovered;
    std::shared_ptr<MacroTextAttachment> m_pressed;
    QPoint m_pressPoint;
    std::optional<QCursor> m_editorCursor;
};

} // namespace Quillet
