/*
 * Stacks the format bar, the text view and the find bar, and gives them the shortcuts for finding
 * and for links. The view comes from outside; its formatBarVisibleChanged signal drives the bar,
 * and its model is asked for the snippet type each time, so the type must be set before that
 * signal is sent.
 */
#include "JtSnippetEditorTextPanel.h"

#include "EditorFindBar.h"
#include "EditorFormatBar.h"
#include "EditorFormatModel.h"
#include "JtSnippetEditorTextView.h"

#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QVBoxLayout>

namespace Quillet {

JtSnippetEditorTextPanel::JtSnippetEditorTextPanel(JtSnippetEditorTextView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_formatBar(new EditorFormatBar(view, this)),
      m_findBar(new EditorFindBar(view, this)), m_find(new QAction(tr("Find within snippet…"), this)),
      m_link(new QAction(tr("Add or edit Link"), this))
{
    setAccessibleName(tr("Snippet text editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_formatBar);
    // The layout makes the panel the view's parent, so the view is deleted with the panel.
    layout->addWidget(&m_view, 1);
    layout->addWidget(m_findBar);
    m_formatBar->hide();
    setFocusProxy(&m_view);

    m_find->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_G), QKeySequence::Find});
    // The shortcut works while the focus is in the panel or a child of it, which needs the action
    // added to the panel itself.
    m_find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_find, &QAction::triggered, m_findBar, &EditorFindBar::open);
    addAction(m_find);
    m_link->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    m_link->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_link, &QAction::triggered, this, &JtSnippetEditorTextPanel::editLink);
    addAction(m_link);

    connect(&m_view, &JtSnippetEditorTextView::formatBarVisibleChanged, this,
            &JtSnippetEditorTextPanel::setFormatBarVisible);
}

void JtSnippetEditorTextPanel::setFormatBarVisible(bool visible)
{
    const bool formatted = m_view.model().snippetType() == SnippetType::formatted;
    m_formatBar->setVisible(visible && formatted);
    // Follows the type alone, so Ctrl+K works with the bar hidden.
    m_link->setEnabled(formatted);
    if (visible && formatted)
        m_formatBar->refresh();
}

void JtSnippetEditorTextPanel::editLink()
{
    if (m_view.model().snippetType() != SnippetType::formatted)
        return;
    QTextCursor cursor = m_view.textCursor();
    bool ok = false;
    const QString address = QInputDialog::getText(this, tr("Add or edit Link"), tr("Link address:"),
                                                  QLineEdit::Normal, EditorFormatModel::link(cursor), &ok);
    // Cancelling differs from confirming an empty address, which removes the link.
    if (!ok)
        return;
    if (!EditorFormatModel::setLink(cursor, address))
        QMessageBox::warning(this, tr("Add or edit Link"), tr("This is not a valid link address."));
    m_view.setTextCursor(cursor);
}

} // namespace Quillet
