#pragma once

#include <QWidget>

class QAction;

namespace Quillet {

class EditorFindBar;
class EditorFormatBar;
class JtSnippetEditorTextView;

// The snippet's text view with the format bar above it (formatted snippets, when the
// preference asks for it) and the find bar below it. "Find within snippet…" (Ctrl+G, also
// Ctrl+F) opens the find bar; "Add or edit Link" (Ctrl+K) edits the link of a formatted text.
class JtSnippetEditorTextPanel : public QWidget {
    Q_OBJECT
public:
    explicit JtSnippetEditorTextPanel(JtSnippetEditorTextView& view, QWidget* parent = nullptr);

    JtSnippetEditorTextView& view() const { return m_view; }
    EditorFormatBar& formatBar() const { return *m_formatBar; }
    EditorFindBar& findBar() const { return *m_findBar; }
    QAction* findAction() const { return m_find; }
    QAction* linkAction() const { return m_link; }

    // The preference's side effect: the bar shows for formatted snippets only.
    void setFormatBarVisible(bool visible);
    // Asks for the link's address; an empty one removes the link.
    void editLink();

private:
    JtSnippetEditorTextView& m_view;
    EditorFormatBar* m_formatBar;
    EditorFindBar* m_findBar;
    QAction* m_find;
    QAction* m_link;
    bool m_formatBarWanted = false;
};

} // namespace Quillet
