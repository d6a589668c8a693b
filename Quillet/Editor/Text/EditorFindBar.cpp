/*
 * Joins a search field, three buttons and a status label to a QTextEdit that the bar refers to but
 * does not create. Typing, the buttons and Return all end in findNext, which asks EditorFindModel
 * for a match, selects it in the editor and writes the status. The editor's own selection is the
 * only record of the current match, so each search starts from wherever the caret is now.
 */
#include "EditorFindBar.h"

#include "EditorFindModel.h"
#include "Platform/Accessibility/AccessibleNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

namespace Quillet {

namespace {

QToolButton* button(QWidget* parent, const QString& text, const QString& iconName)
{
    auto* result = new QToolButton(parent);
    result->setText(text);
    result->setIcon(QIcon::fromTheme(iconName));
    result->setAccessibleName(text);
    result->setToolTip(text);
    // Tab reaches the button but a click does not take focus, so the keyboard stays in the field
    // while the user clicks through matches.
    result->setFocusPolicy(Qt::TabFocus);
    return result;
}

} // namespace

EditorFindBar::EditorFindBar(QTextEdit& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_field(new QLineEdit(this)),
      m_previous(button(this, tr("Previous"), QStringLiteral("go-up"))),
      m_next(button(this, tr("Next"), QStringLiteral("go-down"))),
      m_done(button(this, tr("Done"), QString())), m_status(new QLabel(this))
{
    setAccessibleName(tr("Find"));
    m_field->setAccessibleName(tr("Find in snippet"));
    m_field->setPlaceholderText(tr("Find"));
    m_field->setClearButtonEnabled(true);
    Platform::Accessibility::nameClearButton(*m_field, tr("Clear search"));
    m_field->installEventFilter(this);
    // Its text ("1 of 3") is what it says; a name would hide it.
    m_status->setAccessibleDescription(tr("Matches"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_done);
    connect(m_next, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(m_previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(m_done, &QToolButton::clicked, this, &EditorFindBar::close);
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        // Typing searches again from the start of the current match.
        QTextCursor cursor = m_editor.textCursor();
        // findNext searches forward from the selection's end. With "ca" selected at 4 to 6, typing
        // "t" must move the caret back to 4, or "cat" at 4 to 7 would be skipped.
        cursor.setPosition(cursor.selectionStart());
        m_editor.setTextCursor(cursor);
        findNext(false);
    });
    hide();
}

QString EditorFindBar::status() const
{
    return m_status->text();
}

void EditorFindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // Typing replaces the old search text. Opening runs no search, so the status stays as it was
    // until the next one.
    m_field->selectAll();
}

void EditorFindBar::close()
{
    hide();
    m_editor.setFocus(Qt::OtherFocusReason);
}

// Without a match the editor's selection stays put and only the status changes.
void EditorFindBar::findNext(bool backwards)
{
    const QString text = m_field->text();
    const auto match = EditorFindModel::find(*m_editor.document(), text, m_editor.textCursor(), backwards);
    if (match) {
        QTextCursor cursor(m_editor.document());
        cursor.setPosition(match->start);
        cursor.setPosition(match->end, QTextCursor::KeepAnchor);
        m_editor.setTextCursor(cursor);
    }
    m_status->setText(EditorFindModel::status(*m_editor.document(), text, match));
}

bool EditorFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            findNext(key->modifiers() & Qt::ShiftModifier);
            // Returning true stops the key here, so neither the field nor a parent widget acts on
            // it.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Quillet
