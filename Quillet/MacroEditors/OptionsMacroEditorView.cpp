/*
 * Shows the options macro as a form with an option list, a text field and command buttons, and
 * passes each edit to the model. The model's changed signal leads back to refresh, which updates
 * the widgets in place and touches texts where they differ, so cursors and open row editors
 * survive. Handlers that refresh would set off are held back by m_refreshing or a signal blocker.
 * The list widget never reorders its own rows: a drop becomes a move in the model. The row
 * delegate draws radio buttons or check boxes by asking the model at paint time.
 */
#include "OptionsMacroEditorView.h"

#include "LabeledMacroEditorLabelEditSectionView.h"
#include "MacroEditorCommandsView.h"
#include "MacroEditorStyle.h"
#include "OptionsMacroEditorModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// A radio button in place of the check box while one option only may be chosen, and the
// placeholder "none" on an empty option.
class OptionRowDelegate : public QStyledItemDelegate {
public:
    OptionRowDelegate(const OptionsMacroEditorModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        // Without a widget there is no style to draw with, and the row is left out.
        if (!style)
            return;
        const bool empty = item.text.isEmpty();
        if (empty) {
            // Changes the painted copy alone. The item's text stays empty, so its editor does not
            // open with the placeholder.
            item.text = OptionsMacroEditorView::tr("none");
            item.palette.setColor(QPalette::Text, item.palette.color(QPalette::PlaceholderText));
        }
        if (m_model.isMultipleChoice()) {
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
            return;
        }
        // Measured while the option still has its check indicator, since the radio button takes
        // exactly that place.
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
        QStyleOptionButton radio;
        radio.rect = check;
        radio.palette = item.palette;
        radio.state = (item.state & QStyle::State_Enabled) |
                      (item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // Without the flag the style draws no check box, and the text would slide under the radio
        // button, so the row is made to start 4 after it: an indicator ending at 19 puts the left
        // edge at 23. The item itself stays checkable, so a click still toggles it.
        item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        item.rect.setLeft(check.right() + 4);
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
    }

protected:
    // The row editor hands its text over at once on Return, and before Ctrl+Return saves: the
    // default hand-over on Return waits for the event loop, behind keys that came in the same
    // batch, so a save typed right after a rename took the old text.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (!editor || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return QStyledItemDelegate::eventFilter(object, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries the keypad modifier and would otherwise match neither
        // case below.
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        // This event arrives before the shortcut is run. The text is handed over now, and false
        // lets the key go on to the shortcut.
        if (enter && event->type() == QEvent::ShortcutOverride && held == Qt::ControlModifier) {
            emit commitData(editor);
            return false;
        }
        // Commits and closes at once. Returning true keeps the key from the default handling,
        // which would hand the text over a second time later.
        if (enter && event->type() == QEvent::KeyPress && held == Qt::NoModifier) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    const OptionsMacroEditorModel& m_model;
};

// The visible text may be a sign or empty with an icon, so the name serves as both accessible name
// and tool tip.
QToolButton* barButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

} // namespace

OptionsListWidget::OptionsListWidget(OptionsMacroEditorModel& model, QWidget* parent)
    : QListWidget(parent), m_model(model)
{
    setAccessibleName(tr("Options"));
    setAlternatingRowColors(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new OptionRowDelegate(model, this));
}

// Turns a point into the destination that moveOptions expects, from 0 to the number of options.
// The upper half of row 2 gives 2, its lower half 3, and the space below the rows gives the end.
qsizetype OptionsListWidget::dropDestination(const QPoint& position) const
{
    const QModelIndex at = indexAt(position);
    if (!at.isValid())
        return count();
    const QRect rect = visualRect(at);
    return position.y() < rect.center().y() ? at.row() : at.row() + 1;
}

void OptionsListWidget::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The model moves the options; the rows are drawn again from it.
    event->setDropAction(Qt::IgnoreAction);
    // Accepted, so the drop counts as handled, but with the ignore action set above: after a move
    // action the view would remove the dragged rows itself, on top of the change made by the
    // model.
    event->accept();
    dropSelectedRowsAt(event->position().toPoint());
}

void OptionsListWidget::dropSelectedRowsAt(const QPoint& position)
{
    QList<qsizetype> sources;
    // Rows are gathered from the selection, which holds the dragged row; moveOptions ignores an
    // empty list.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        sources.append(index.row());
    m_model.moveOptions(sources, dropDestination(position));
}

OptionsMacroEditorView::OptionsMacroEditorView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_model(new OptionsMacroEditorModel(services, this))
{
    setAccessibleName(tr("Options macro editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* formBox = new QWidget(this);
    auto* form = new QFormLayout(formBox);
    form->setContentsMargins(11, 11, 11, 11);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addWidget(formBox, 1);

    m_labelSection = new LabeledMacroEditorLabelEditSectionView(*m_model, formBox);
    form->addRow(m_labelSection);
    m_multiple = new QCheckBox(tr("&Multiple Choice"), formBox);
    m_multiple->setAccessibleName(tr("Multiple Choice"));
    form->addRow(m_multiple);
    m_type = new QComboBox(formBox);
    m_type->setAccessibleName(tr("Type"));
    // The enum value travels as item data. The handler and refresh both go by it, so the order of
    // the entries does not matter.
    for (const MultipleChoiseType type : EnumCases<MultipleChoiseType>::all)
        m_type->addItem(title(type), qint64(type));
    form->addRow(tr("&Type"), m_type);
    // Also creates m_separator, as makeOptionBar below creates the text field and the buttons.
    // Both have to run before the connections and the first refresh use them.
    m_separatorRow = makeSeparatorRow();
    form->addRow(tr("Separator"), m_separatorRow);

    m_list = new OptionsListWidget(*m_model, formBox);
    form->addRow(m_list);
    form->addRow(makeOptionBar());

    column->addWidget(makeDivider(this));
    m_commands = new LabeledMacroEditorCommandsView(*m_model, this);
    column->addWidget(m_commands);

    connect(m_multiple, &QCheckBox::toggled, m_model, &OptionsMacroEditorModel::setMultipleChoice);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so refresh can
    // set the index without coming back here. The same holds for textEdited and setText on the
    // separator below.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        m_model->setMultipleChoiceType(MultipleChoiseType(m_type->itemData(index).toLongLong()));
    });
    connect(m_separator, &QLineEdit::textEdited, m_model, &OptionsMacroEditorModel::setSeparator);
    // Row -1 means no current row and becomes an empty selection.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_refreshing)
            m_model->setSelectedOptionIndex(row < 0 ? std::nullopt : std::optional<qsizetype>(row));
    });
    // Ticking a row and renaming it both arrive here. Both values are passed on, and the model
    // ignores the one that has not changed.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_refreshing)
            return;
        const int row = m_list->row(item);
        m_model->setDefault(row, item->checkState() == Qt::Checked);
        m_model->setOptionText(row, item->text());
        // Needed when the model refuses the change: clicking the marked radio button unticks the
        // item, setDefault does nothing, and this call ticks it again.
        refresh();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        // A click below the rows still opens a menu, with Add as the one enabled action.
        QMenu* menu = makeOptionMenu(index.isValid() ? std::optional<qsizetype>(index.row()) : std::nullopt, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_model, &MacroEditorModel::changed, this, &OptionsMacroEditorView::refresh);
    m_model->follow();
    // Fills the widgets even if follow reported no change.
    refresh();
}

QWidget* OptionsMacroEditorView::makeSeparatorRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* help = new SecondaryLabel(tr("A separator like a comma can be inserted between the selected options."), row);
    help->setWordWrap(true);
    layout->addWidget(help, 1, Qt::AlignTop);
    m_separator = new QLineEdit(row);
    m_separator->setAccessibleName(tr("Separator"));
    m_separator->setAccessibleDescription(help->text());
    layout->addWidget(m_separator, 0, Qt::AlignTop);
    return row;
}

QWidget* OptionsMacroEditorView::makeOptionBar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    m_selectedText = new QPlainTextEdit(bar);
    m_selectedText->setAccessibleName(tr("Selected option"));
    m_selectedText->setTabChangesFocus(true);
    m_selectedText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Grows with its lines up to ten; no room is kept for lines not yet typed.
    const auto fit = [this] {
        // Three lines with a spacing of 16, a frame of 1 and a margin of 4 give 3 * 16 + 2 + 8 =
        // 58. An empty text counts as one line.
        const int lines = std::clamp(m_selectedText->document()->lineCount(), 1, 10);
        const int frame = 2 * m_selectedText->frameWidth() + 2 * int(m_selectedText->document()->documentMargin());
        m_selectedText->setFixedHeight(lines * m_selectedText->fontMetrics().lineSpacing() + frame);
    };
    connect(m_selectedText, &QPlainTextEdit::textChanged, this, fit);
    // No text has changed yet, so the first height is set by hand.
    fit();
    layout->addWidget(m_selectedText, 1, Qt::AlignTop);
    layout->addStretch();
    m_makeDefault = barButton(tr("Default"), tr("Default"), bar);
    m_up = barButton(QString(), tr("Move up"), bar);
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down = barButton(QString(), tr("Move down"), bar);
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_remove = barButton(QStringLiteral("−"), tr("Remove"), bar);
    auto* add = barButton(QStringLiteral("+"), tr("Add"), bar);
    for (QToolButton* button : {m_makeDefault, m_up, m_down, m_remove, add})
        layout->addWidget(button, 0, Qt::AlignTop);
    // Asked at the moment of the click, not when the bar is built. Without a selection it gives
    // -1, which the model's commands turn away as outside the list.
    const auto selected = [this] { return m_model->selectedOptionIndex().value_or(-1); };
    connect(m_makeDefault, &QToolButton::clicked, this, [this, selected] { m_model->makeDefault(selected()); });
    connect(m_up, &QToolButton::clicked, this, [this, selected] { m_model->moveOptionUp(selected()); });
    connect(m_down, &QToolButton::clicked, this, [this, selected] { m_model->moveOptionDown(selected()); });
    connect(m_remove, &QToolButton::clicked, this, [this, selected] { m_model->removeOption(selected()); });
    connect(add, &QToolButton::clicked, m_model, &OptionsMacroEditorModel::addOption);
    // refreshBar fills this field too, and setPlainText emits textChanged; without the check the
    // model's text would be written back to it as an edit.
    connect(m_selectedText, &QPlainTextEdit::textChanged, this, [this, selected] {
        if (!m_refreshing)
            m_model->setOptionText(selected(), m_selectedText->toPlainText());
    });
    return bar;
}

// Builds the menu for one row, or for none when the position is empty. The parent owns it, and the
// caller shows it.
QMenu* OptionsMacroEditorView::makeOptionMenu(std::optional<qsizetype> position, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setAccessibleName(tr("Option"));
    const qsizetype at = position.value_or(-1);
    // Each action acts on the row the menu was opened on, as it stands when chosen.
    const auto add = [&](const QString& title, bool enabled, void (OptionsMacroEditorModel::*step)(qsizetype)) {
        // Model, position and step are captured by value, because the action outlives this
        // function and its locals.
        QAction* action = menu->addAction(title, m_model, [model = m_model, at, step] { (model->*step)(at); });
        action->setEnabled(enabled);
    };
    add(tr("Default"), m_model->canMakeDefault(position), &OptionsMacroEditorModel::makeDefault);
    menu->addSeparator();
    add(tr("Move up"), m_model->canMoveUp(position), &OptionsMacroEditorModel::moveOptionUp);
    add(tr("Move down"), m_model->canMoveDown(position), &OptionsMacroEditorModel::moveOptionDown);
    menu->addSeparator();
    add(tr("Remove"), position.has_value(), &OptionsMacroEditorModel::removeOption);
    menu->addAction(tr("Add"), m_model, &OptionsMacroEditorModel::addOption);
    return menu;
}

void OptionsMacroEditorView::refresh()
{
    m_refreshing = true;
    {
        // The check box is connected straight to the model, where m_refreshing is not looked at,
        // so its signal is blocked instead.
        const QSignalBlocker quiet(m_multiple);
        m_multiple->setChecked(m_model->isMultipleChoice());
    }
    // The layout is not kept in a member; it is found through the form box, which is the parent of
    // the type field.
    auto* form = m_type->parentWidget()->findChild<QFormLayout*>();
    const bool multiple = m_model->isMultipleChoice();
    form->setRowVisible(m_type, multiple);
    // The separator has a meaning only while several options are joined by it, so both list types
    // hide the row.
    form->setRowVisible(m_separatorRow, multiple && m_model->multipleChoiceType() == MultipleChoiseType::separator);
    m_type->setCurrentIndex(m_type->findData(qint64(m_model->multipleChoiceType())));
    // Setting an equal text would still move the cursor to the end while the user types.
    if (m_separator->text() != m_model->separator())
        m_separator->setText(m_model->separator());
    const QFontMetrics metrics(m_separator->font());
    // The field grows with its text: a separator 8 wide may take up to 38.
    m_separator->setMaximumWidth(std::max(25, metrics.horizontalAdvance(m_model->separator()) + 30));
    refreshRows();
    refreshBar();
    m_refreshing = false;
}

void OptionsMacroEditorView::refreshRows()
{
    // Setting texts, ticks and the current row would otherwise emit itemChanged and
    // currentRowChanged.
    const QSignalBlocker quiet(m_list);
    const QStringList& options = m_model->options();
    // Rows are kept while their number holds, so an edit in progress is not thrown away.
    while (m_list->count() > options.size())
        delete m_list->takeItem(m_list->count() - 1);
    // New rows start blank and get text and tick in the loop below. They lack the drop flag, as a
    // row is dropped beside another and not into it.
    while (m_list->count() < options.size()) {
        auto* item = new QListWidgetItem(m_list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                       Qt::ItemIsUserCheckable);
    }
    for (int row = 0; row < options.size(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (item->text() != options.at(row))
            item->setText(options.at(row));
        item->setCheckState(m_model->isDefault(row) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::AccessibleDescriptionRole, m_model->isDefault(row) ? tr("Default") : QString());
    }
    // The list's current row follows the model only where they differ, so that a row being
    // edited in place keeps its editor.
    const std::optional<qsizetype> selected = m_model->selectedOptionIndex();
    if (selected && m_list->currentRow() != *selected)
        m_list->setCurrentRow(int(*selected));
    else if (!selected && m_list->currentItem() && m_list->currentItem()->isSelected())
        m_list->clearSelection();
    // Switching between one and several choices changes no item, yet the delegate has to draw
    // other indicators, so a repaint is asked for.
    m_list->viewport()->update();
}

void OptionsMacroEditorView::refreshBar()
{
    const std::optional<qsizetype> selected = m_model->selectedOptionIndex();
    m_selectedText->setVisible(selected.has_value());
    // The selected position can be used unchecked, because the model drops or moves it with the
    // options. Equal text is left alone, so the cursor stays put while the user types here.
    if (selected && m_selectedText->toPlainText() != m_model->options().at(*selected))
        m_selectedText->setPlainText(m_model->options().at(*selected));
    // The buttons follow the same conditions that the model's commands check, so an enabled button
    // has an effect.
    m_makeDefault->setEnabled(m_model->canMakeDefault(selected));
    m_up->setEnabled(m_model->canMoveUp(selected));
    m_down->setEnabled(m_model->canMoveDown(selected));
    m_remove->setEnabled(selected.has_value());
}

} // namespace Quillet
