/*
 * Builds the two command bars under the macro editors and turns their buttons into calls on
 * MacroEditorCommands. A bar keeps no macro state: it refers to its editor model, whose changed
 * signal runs refresh, and refresh reads captions, visibility and enabled state from the model
 * again. A press goes the other way, from the button or Ctrl+Return to MacroEditorCommands. The
 * labeled bar adds the "Replace with" menu and also refreshes when the selected category changes.
 * The buttons must all exist before the first refresh, which uses them without a null check.
 */
#include "MacroEditorCommandsView.h"

#include "LabeledMacroEditorModel.h"
#include "MacroEditorCommands.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel2.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace Quillet {

namespace {

QHBoxLayout* barLayout(QWidget* bar)
{
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(11, 8, 11, 11);
    return layout;
}

// Ctrl+Return saves from anywhere in the editor, also from its text fields, which leave that
// key alone; only while the save button could be pressed.
void addSaveShortcut(QWidget* bar, QPushButton* save)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), bar);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, save, [save] {
        // click() ignores a disabled button but not a hidden one, so visibility is tested here: an
        // editor out of sight in the same window must not save.
        if (save->isEnabled() && save->isVisible())
            save->click();
    });
    auto* enter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), bar);
    enter->setContext(Qt::WindowShortcut);
    // Key_Enter is the keypad's key. Its signal is chained to the first shortcut's signal, so both
    // keys run the one check and click above.
    QObject::connect(enter, &QShortcut::activated, shortcut, &QShortcut::activated);
    save->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
}

// Return in a field must not press Cancel and drop what was typed; saving is Ctrl+Return.
QPushButton* makeCancelButton(QWidget* bar)
{
    auto* cancel = new QPushButton(bar);
    cancel->setAutoDefault(false);
    return cancel;
}

bool editingToken(const MacroEditorModel& editor)
{
    return editor.services().sheets.selectedMacroTextAttachment() != nullptr;
}

} // namespace

LabeledMacroEditorCommandsView::LabeledMacroEditorCommandsView(LabeledMacroEditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    auto* layout = barLayout(this);
    m_replaceWith = new QToolButton(this);
    m_replaceWith->setText(tr("Replace with"));
    m_replaceWith->setAccessibleName(tr("Replace with"));
    m_replaceWith->setPopupMode(QToolButton::InstantPopup);
    m_replaceWith->setMaximumWidth(250);
    auto* menu = new QMenu(m_replaceWith);
    m_replaceWith->setMenu(menu);
    // Built as it opens, from the labels the editor read last.
    connect(menu, &QMenu::aboutToShow, this, &LabeledMacroEditorCommandsView::fillReplaceWithMenu);
    layout->addWidget(m_replaceWith);
    layout->addStretch();
    m_cancel = makeCancelButton(this);
    layout->addWidget(m_cancel);
    m_save = new QPushButton(this);
    m_save->setDefault(false);
    m_save->setAutoDefault(false);
    layout->addWidget(m_save);
    addSaveShortcut(this, m_save);

    connect(m_cancel, &QPushButton::clicked, this, [this] { MacroEditorCommands::cancel(m_editor.services()); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The decision is taken again at the press, not kept from refresh, so it matches the model
        // as it is now.
        MacroEditorCommands::saveLabeled(m_editor, MacroEditorCommands::labeledSaveDecision(m_editor));
    });
    connect(&editor, &MacroEditorModel::changed, this, &LabeledMacroEditorCommandsView::refresh);
    // "Replace with" depends on the section the editor sits in.
    connect(&editor.services().navigation, &NavigationModel::selectedCategoryChanged, this,
            &LabeledMacroEditorCommandsView::refresh);
    refresh();
}

void LabeledMacroEditorCommandsView::fillReplaceWithMenu()
{
    QMenu* menu = m_replaceWith->menu();
    // Clearing deletes the actions the menu owns, and their connections with them, so entries do
    // not pile up each time the menu opens.
    menu->clear();
    menu->addSection(tr("Replaces all values of this macro, including the label."));
    for (const LabeledMacro& entry : m_editor.allLabelsOfType()) {
        // The label as the user wrote it, never read as a mnemonic.
        QAction* item = menu->addAction(QString(entry.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The entry is captured by value, because the loop's reference is gone by the time an item
        // is chosen.
        connect(item, &QAction::triggered, this,
                [this, entry] { MacroEditorCommands::replaceWithLabel(m_editor, entry); });
    }
}

void LabeledMacroEditorCommandsView::refresh()
{
    JtCategory* category = m_editor.services().navigation.selectedCategory();
    const bool inLabeledMacros = category && category->type() == CategoryType::Macros;
    m_replaceWith->setVisible(!inLabeledMacros && !m_editor.allLabelsOfType().isEmpty());
    const bool changed = m_editor.macroHasChanged();
    m_cancel->setVisible(editingToken(m_editor));
    m_cancel->setText(changed ? tr("Cancel") : tr("Done"));
    // The decision's count picks the caption, so the button tells beforehand how far a press will
    // reach.
    m_save->setText(MacroEditorCommands::saveTitle(MacroEditorCommands::labeledSaveDecision(m_editor).count));
    m_save->setEnabled(changed && m_editor.canSave());
}

UnlabeledMacroEditorCommandsView::UnlabeledMacroEditorCommandsView(MacroEditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    auto* layout = barLayout(this);
    m_cancel = makeCancelButton(this);
    layout->addWidget(m_cancel);
    layout->addStretch();
    // The caption is fixed at a count of 1, since this bar saves just the one macro; refresh
    // leaves it alone.
    m_save = new QPushButton(MacroEditorCommands::saveTitle(1), this);
    m_save->setAutoDefault(false);
    layout->addWidget(m_save);
    addSaveShortcut(this, m_save);
    connect(m_cancel, &QPushButton::clicked, this, [this] { MacroEditorCommands::cancel(m_editor.services()); });
    connect(m_save, &QPushButton::clicked, this, [this] { MacroEditorCommands::saveUnlabeled(m_editor); });
    connect(&editor, &MacroEditorModel::changed, this, &UnlabeledMacroEditorCommandsView::refresh);
    refresh();
}

void UnlabeledMacroEditorCommandsView::refresh()
{
    const bool changed = m_editor.macroHasChanged();
    m_cancel->setText(changed ? tr("Cancel") : tr("Done"));
    m_save->setEnabled(changed && m_editor.canSave());
}

} // namespace Quillet
