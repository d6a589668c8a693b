/*
 * Keeps a row of controls and a QTextEdit in step, in both directions. A user's change becomes a
 * format from EditorFormatModel that holds one property, and merge lays it over the editor's
 * current format. When the caret or format changes, the editor's signals call refresh, which reads
 * the state back into the controls. Setting a control emits the same signals as a user's change,
 * so m_refreshing is raised meanwhile to keep refresh from writing to the text.
 */
#include "EditorFormatBar.h"

#include "Platform/Accessibility/AccessibleNames.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

namespace Quillet {

namespace {

using Alignment = EditorFormatModel::Alignment;
using List = EditorFormatModel::List;

} // namespace

EditorFormatBar::EditorFormatBar(QTextEdit& editor, QWidget* parent)
    : QToolBar(parent), m_editor(editor), m_font(new QFontComboBox(this)), m_size(new QSpinBox(this)),
      m_color(new QToolButton(this)), m_alignment(new QActionGroup(this)), m_list(new QComboBox(this))
{
    setAccessibleName(tr("Format"));
    setIconSize(QSize(16, 16));
    setMovable(false);

    Platform::Accessibility::nameChooser(*m_font, tr("Font"));
    m_font->setToolTip(tr("Font"));
    // A combo box has a line edit only while it is editable.
    if (m_font->lineEdit())
        m_font->lineEdit()->setAccessibleName(tr("Font"));
    addWidget(m_font);
    connect(m_font, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& font) { merge(EditorFormatModel::fontFamily(font.family())); });

    // The range is set before valueChanged is connected, so fitting the initial value into it
    // cannot reach the editor.
    m_size->setRange(EditorFormatModel::MinimumPointSize, EditorFormatModel::MaximumPointSize);
    m_size->setAccessibleName(tr("Font size"));
    m_size->setToolTip(tr("Font size"));
    addWidget(m_size);
    connect(m_size, &QSpinBox::valueChanged, this,
            [this](int size) { merge(EditorFormatModel::pointSize(size)); });

    addSeparator();
    m_bold = addToggle(tr("Bold"), QStringLiteral("format-text-bold"), QKeySequence::Bold,
                       &EditorFormatModel::bold);
    m_italic = addToggle(tr("Italic"), QStringLiteral("format-text-italic"), QKeySequence::Italic,
                         &EditorFormatModel::italic);
    m_underline = addToggle(tr("Underline"), QStringLiteral("format-text-underline"), QKeySequence::Underline,
                            &EditorFormatModel::underline);

    m_color->setText(tr("Colour"));
    m_color->setAccessibleName(tr("Text colour"));
    m_color->setToolTip(tr("Text colour"));
    m_color->setIcon(QIcon::fromTheme(QStringLiteral("format-text-color")));
    addWidget(m_color);
    connect(m_color, &QToolButton::clicked, this, &EditorFormatBar::chooseColor);

    addSeparator();
    // The texts are only marked for translation here; tr looks them up in the loop.
    // Alignment::natural has no entry, so refresh checks no button for a block in that state.
    const struct {
        Alignment alignment;
        const char* text;
        const char* icon;
    } alignments[] = {
        {Alignment::left, QT_TR_NOOP("Align left"), "format-justify-left"},
        {Alignment::centre, QT_TR_NOOP("Centre"), "format-justify-center"},
        {Alignment::right, QT_TR_NOOP("Align right"), "format-justify-right"},
        {Alignment::justified, QT_TR_NOOP("Justify"), "format-justify-fill"},
    };
    for (const auto& entry : alignments) {
        QAction* action = addAction(QIcon::fromTheme(QString::fromLatin1(entry.icon)), tr(entry.text));
        action->setCheckable(true);
        // refresh reads this value back to decide which button to check.
        action->setData(int(entry.alignment));
        action->setToolTip(tr(entry.text));
        m_alignment->addAction(action);
        // The alignment is captured by value because the array is gone once the constructor
        // returns.
        connect(action, &QAction::triggered, this, [this, alignment = entry.alignment] {
            if (!m_refreshing)
                m_editor.setAlignment(EditorFormatModel::alignmentFlags(alignment));
        });
    }

    Platform::Accessibility::nameChooser(*m_list, tr("List"));
    m_list->setToolTip(tr("List"));
    m_list->addItem(tr("No list"), int(List::none));
    m_list->addItem(tr("Bullets"), int(List::bullet));
    m_list->addItem(tr("Numbers"), int(List::numbered));
    addWidget(m_list);
    // activated fires only when the user picks an item, not when refresh sets the index, so no
    // m_refreshing test is needed. The cursor is a copy, but its edits go straight to the editor's
    // document.
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        QTextCursor cursor = m_editor.textCursor();
        EditorFormatModel::setList(cursor, List(m_list->itemData(index).toInt()));
    });

    // Each control hands the keyboard on with Tab; none keeps it for itself.
    for (QWidget* child : findChildren<QWidget*>())
        if (child->focusPolicy() == Qt::NoFocus && qobject_cast<QToolButton*>(child))
            child->setFocusPolicy(Qt::TabFocus);

    // The button that holds what does not fit on a narrow bar.
    if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More formatting"));

    // Both signals are needed: the format can change while the caret stays, and the caret can move
    // to a block with another alignment or list but the same character format.
    connect(&m_editor, &QTextEdit::currentCharFormatChanged, this, &EditorFormatBar::refresh);
    connect(&m_editor, &QTextEdit::cursorPositionChanged, this, &EditorFormatBar::refresh);
    // No signal has come yet, so the controls are filled once by hand. This must follow the
    // creation of all the actions, which refresh uses.
    refresh();
}

// Builds a checkable action whose toggled state goes through the given EditorFormatModel function
// and then merge. toggled also fires when refresh calls setChecked, and merge drops those calls.
QAction* EditorFormatBar::addToggle(const QString& text, const QString& iconName,
                                    const QKeySequence& shortcut, QTextCharFormat (*format)(bool))
{
    QAction* action = addAction(QIcon::fromTheme(iconName), text);
    action->setCheckable(true);
    action->setShortcut(shortcut);
    // Limits the shortcut to the widgets that hold the action and their children, rather than the
    // whole window.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setToolTip(text + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + u')');
    // The shortcut works while the text has the keyboard.
    m_editor.addAction(action);
    connect(action, &QAction::toggled, this, [this, format](bool on) { merge(format(on)); });
    return action;
}

// Changes only the properties set in the format, so making text bold keeps its colour and font.
// With no selection, it affects what is typed next.
void EditorFormatBar::merge(const QTextCharFormat& format)
{
    if (m_refreshing)
        return;
    m_editor.mergeCurrentCharFormat(format);
}

// The dialog opens on the text's own colour, or on the palette's text colour if it has none.
// Cancelling gives an invalid colour, and the text stays as it was.
void EditorFormatBar::chooseColor()
{
    const auto state = EditorFormatModel::state(m_editor.textCursor());
    const QColor chosen = QColorDialog::getColor(state.color.value_or(palette().color(QPalette::Text)), this,
                                                 tr("Text colour"));
    if (chosen.isValid())
        merge(EditorFormatModel::color(chosen));
}

void EditorFormatBar::refresh()
{
    const EditorFormatModel::State state = EditorFormatModel::state(m_editor.textCursor());
    // Must be raised before the first control is set and lowered after the last, or showing the
    // state would format the selection.
    m_refreshing = true;
    m_font->setCurrentFont(QFont(state.fontFamily));
    // A font without a point size shows 15, and a size outside the spin box's range shows the
    // nearest bound. Either way the text keeps its real size.
    m_size->setValue(state.pointSize > 0 ? state.pointSize : 15);
    m_bold->setChecked(state.bold);
    m_italic->setChecked(state.italic);
    m_underline->setChecked(state.underline);
    for (QAction* action : m_alignment->actions())
        action->setChecked(Alignment(action->data().toInt()) == state.alignment);
    m_list->setCurrentIndex(m_list->findData(int(state.list)));
    m_refreshing = false;
}

} // namespace Quillet
