#pragma once

#include "Quillet/Preferences/PreviewWindowPosition.h"

#include <QWidget>

namespace Quillet {

class SnippetMacroReplacementAndPreviewModel;
class SnippetMacroReplacementAndPreviewWidget;

// The floating fill-in window: no frame, above other windows, moved by dragging its
// background, 600 pixels wide and never taller than the screen less 200.
class FillInWindow final : public QWidget {
    Q_OBJECT
public:
    explicit FillInWindow(SnippetMacroReplacementAndPreviewModel& model, QWidget* parent = nullptr);

    SnippetMacroReplacementAndPreviewWidget* view() const { return m_view; }
    // Where it goes when shown: sized to its content then, and placed by the preference on
    // the pointer's screen.
    void setPlacement(QPoint pointer, PreviewWindowPosition position);

signals:
    // Any close: a button's, Escape's, Alt+F4, the window manager's.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SnippetMacroReplacementAndPreviewWidget* m_view;
    QPoint m_pointer;
    PreviewWindowPosition m_position = PreviewWindowPosition::nextToCursor;
};

} // namespace Quillet
