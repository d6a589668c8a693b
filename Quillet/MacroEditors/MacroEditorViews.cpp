/*
 * Builds an editor widget for each macro type it covers and links it with its model in both
 * directions. A user's change goes from the control into the model, and the model's changed signal
 * makes the view and its command bar show the model again. Check boxes and radio buttons are
 * filled with their signals blocked, since filling them would otherwise count as a user's change.
 * In each constructor the controls, the bar and the connections come before follow(), which may
 * emit changed at once; the view is then filled once more, for the case that no macro string is
 * being edited.
 */
#include "MacroEditorViews.h"

#include "ClipboardMacroEditorModel.h"
#include "KeyMacroEditorModel.h"
#include "LabeledMacroEditorLabelEditSectionView.h"
#include "LabeledTextField.h"
#include "MacroEditorCommandsView.h"
#include "MacroEditorStyle.h"
#include "SnippetMacroEditorModel.h"
#include "SnippetsWithAbbreviation.h"
#include "TextFieldMacroEditorModel.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Settings/Recorder/ShortcutView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// The column every editor is: the form on top, then a divider and the command bar.
QVBoxLayout* editorColumn(QWidget* editor, QFormLayout*& form)
{
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* formBox = new QWidget(editor);
    form = new QFormLayout(formBox);
    form->setContentsMargins(11, 11, 11, 11);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addWidget(formBox);
    // Takes up the spare height, so that the divider and bar, which addBar appends after it, stay
    // at the bottom edge.
    layout->addStretch();
    return layout;
}

void addBar(QVBoxLayout* column, QWidget* editor, QWidget* bar)
{
    column->addWidget(makeDivider(editor));
    column->addWidget(bar);
}

} // namespace

TextFieldMacroEditorView::TextFieldMacroEditorView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_model(new TextFieldMacroEditorModel(services, this))
{
    setAccessibleName(tr("Text field macro editor"));
    QFormLayout* form = nullptr;
    QVBoxLayout* column = editorColumn(this, form);
    m_labelSection = new LabeledMacroEditorLabelEditSectionView(*m_model, this);
    form->addRow(m_labelSection);
    m_defaultText = new LabeledTextField(tr("Default Text"), tr("none"), true, this);
    auto* defaultLabel = new QLabel(tr("&Default Text"), this);
    defaultLabel->setBuddy(m_defaultText->input());
    form->addRow(defaultLabel, m_defaultText);
    m_commands = new LabeledMacroEditorCommandsView(*m_model, this);
    addBar(column, this, m_commands);
    connect(m_defaultText, &LabeledTextField::textEdited, m_model, &TextFieldMacroEditorModel::setDefaultText);
    connect(m_model, &MacroEditorModel::changed, this, [this] { m_defaultText->setText(m_model->defaultText()); });
    m_model->follow();
    m_defaultText->setText(m_model->defaultText());
}

ClipboardMacroEditorView::ClipboardMacroEditorView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_model(new ClipboardMacroEditorModel(services, this))
{
    setAccessibleName(tr("Clipboard macro editor"));
    QFormLayout* form = nullptr;
    QVBoxLayout* column = editorColumn(this, form);
    m_pasteAsText = new QCheckBox(tr("&Paste as Text"), this);
    m_pasteAsText->setAccessibleName(tr("Paste as Text"));
    form->addRow(m_pasteAsText);
    m_commands = new UnlabeledMacroEditorCommandsView(*m_model, this);
    addBar(column, this, m_commands);
    connect(m_pasteAsText, &QCheckBox::toggled, m_model, &ClipboardMacroEditorModel::setPasteAsPlainText);
    const auto refresh = [this] {
        // setChecked emits toggled, which would send the model's own value back to it as if the
        // user had clicked.
        const QSignalBlocker quiet(m_pasteAsText);
        m_pasteAsText->setChecked(m_model->pasteAsPlainText());
    };
    connect(m_model, &MacroEditorModel::changed, this, refresh);
    m_model->follow();
    refresh();
}

SnippetMacroEditorView::SnippetMacroEditorView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_model(new SnippetMacroEditorModel(services, this))
{
    setAccessibleName(tr("Snippet macro editor"));
    QFormLayout* form = nullptr;
    QVBoxLayout* column = editorColumn(this, form);
    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(tr("Snippet with abbreviation"));
    auto* label = new QLabel(tr("&Snippet with abbreviation"), this);
    label->setBuddy(m_picker);
    form->addRow(label, m_picker);
    m_commands = new UnlabeledMacroEditorCommandsView(*m_model, this);
    addBar(column, this, m_commands);
    // activated comes only from the user's choice, not from the refilling in refresh. The "none"
    // entry holds a null pointer, which goes to the model as no snippet.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = m_picker->itemData(index);
        m_model->setSelectedSnippetWithAbbreviation(chosen.value<JtSnippet*>());
    });
    connect(m_model, &MacroEditorModel::changed, this, &SnippetMacroEditorView::refresh);
    m_model->follow();
    refresh();
}

void SnippetMacroEditorView::refresh()
{
    const QSignalBlocker quiet(m_picker);
    m_picker->clear();
    m_picker->addItem(tr("none"), QVariant::fromValue<JtSnippet*>(nullptr));
    // With "none" at 0 and the separator at 1, the snippets start at index 2. Rows are therefore
    // looked up by their data, not by their place in the model's list.
    m_picker->insertSeparator(1);
    for (JtSnippet* snippet : m_model->snippetsWithAbbreviation()) {
        m_picker->addItem(SnippetsWithAbbreviation::itemTitle(*snippet), QVariant::fromValue(snippet));
        m_picker->setItemData(m_picker->count() - 1, SnippetsWithAbbreviation::itemToolTip(*snippet),
                              Qt::ToolTipRole);
    }
    // No selection is a null pointer and matches "none". A selected snippet that is not in the
    // list gives -1, which also falls back to row 0 instead of leaving the picker blank.
    const int shown = m_picker->findData(QVariant::fromValue(m_model->selectedSnippetWithAbbreviation()));
    m_picker->setCurrentIndex(shown < 0 ? 0 : shown);
}

KeyMacroEditorView::KeyMacroEditorView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_services(services), m_model(new KeyMacroEditorModel(services, this))
{
    setAccessibleName(tr("Key macro editor"));
    QFormLayout* form = nullptr;
    QVBoxLayout* column = editorColumn(this, form);
    m_autoPaste = makeAutoPasteSection();
    form->addRow(m_autoPaste);

    // A group, so that a screen reader names the two choices by what they choose.
    auto* modes = new QGroupBox(tr("Type"), this);
    modes->setFlat(true);
    auto* modesLayout = new QVBoxLayout(modes);
    m_single = new QRadioButton(tr("Single Special &Key"), modes);
    m_combination = new QRadioButton(tr("Key &Combination"), modes);
    auto* group = new QButtonGroup(modes);
    group->addButton(m_single);
    group->addButton(m_combination);
    modesLayout->addWidget(m_single);
    modesLayout->addWidget(m_combination);
    form->addRow(modes);

    m_specialKey = new QComboBox(this);
    m_specialKey->setAccessibleName(tr("Single Special Key"));
    // The title is for display. Entries are looked up by the raw value kept beside it, so neither
    // translated titles nor shifted rows matter.
    for (const SpecialKeyMacroValue key : EnumCases<SpecialKeyMacroValue>::all)
        m_specialKey->addItem(title(key), rawValue(key));
    form->addRow(tr("Single Special Key"), m_specialKey);
    // setRowVisible finds a form row by its field widget and hides the label along with it, so the
    // field stands for the row.
    m_singleRow = m_specialKey;
    m_combinationRow = makeRecorder();
    form->addRow(tr("Key Combination"), m_combinationRow);

    m_commands = new UnlabeledMacroEditorCommandsView(*m_model, this);
    addBar(column, this, m_commands);

    // One connection covers both modes: the buttons exclude each other, so choosing the single key
    // unchecks this one and sends false.
    connect(m_combination, &QRadioButton::toggled, m_model, &KeyMacroEditorModel::setUseKeyCombination);
    connect(m_specialKey, &QComboBox::activated, this, [this](int index) {
        const QString raw = m_specialKey->itemData(index).toString();
        // Turns the stored raw value back into the enum value. An entry whose data matches none of
        // them leaves the model untouched.
        for (const SpecialKeyMacroValue key : EnumCases<SpecialKeyMacroValue>::all)
            if (rawValue(key) == raw)
                m_model->setSelectedSpecialKey(key);
    });
    connect(m_model, &MacroEditorModel::changed, this, &KeyMacroEditorView::refresh);
    // The setting can also change outside this view, and the Auto-Paste section has to appear or
    // go away then too.
    connect(&services.settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        if (key == QLatin1String("AutoPasteEnabled"))
            refresh();
    });
    m_model->follow();
    refresh();
}

QWidget* KeyMacroEditorView::makeAutoPasteSection()
{
    auto* section = new QWidget(this);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* toggle = new QCheckBox(tr("Enable &Auto-Paste"), section);
    toggle->setAccessibleName(tr("Enable Auto-Paste"));
    layout->addWidget(toggle);
    auto* warning = new SecondaryLabel(tr("This macro only works with Auto-Paste enabled"), section);
    layout->addWidget(warning);
    toggle->setAccessibleDescription(warning->text());
    connect(toggle, &QCheckBox::toggled, this, [this, toggle](bool on) {
        // The setting is read back after the write, because the write may not have taken effect.
        // Without the blocker, putting the box back would emit toggled and run this handler a
        // second time. refresh then hides the whole section if Auto-Paste is now on.
        m_services.settings.setAutoPasteIsEnabled(on);
        // Switched off again when the keyboard may not be used.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(m_services.settings.autoPasteIsEnabled());
        refresh();
    });
    return section;
}

QWidget* KeyMacroEditorView::makeRecorder()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* recorder = new ShortcutView(ShortcutValidator::Mode::KeyMacro, row);
    recorder->setAccessibleName(tr("Key Combination"));
    recorder->setMaximumWidth(220);
    layout->addWidget(recorder);
    m_unknownCombination = new SecondaryLabel(tr("Unknown key combination"), row);
    layout->addWidget(m_unknownCombination);
    layout->addStretch();
    connect(recorder, &ShortcutView::valueChanged, this, [this](const std::optional<KeyboardShortcut>& value) {
        // The modifier flags are cast to signed here and back to unsigned in refresh. An emptied
        // recorder arrives as no value and is passed on as none.
        m_model->setRecordedCombination(
            value ? std::optional(KeyCombination{value->keyCode, qint64(value->modifierFlags)}) : std::nullopt);
    });
    // refresh uses this pointer and m_unknownCombination without a null check, so this method has
    // to run before the first refresh.
    m_recorder = recorder;
    return row;
}

void KeyMacroEditorView::refresh()
{
    m_autoPaste->setVisible(!m_services.settings.autoPasteIsEnabled());
    const bool combination = m_model->useKeyCombination();
    {
        // The blockers keep toggled from writing the mode back into the model. A checked button in
        // an exclusive group cannot be unchecked directly: when the mode goes from single key to
        // combination, setChecked(false) on m_single does nothing, and checking m_combination is
        // what unchecks it.
        const QSignalBlocker quietSingle(m_single);
        const QSignalBlocker quietCombination(m_combination);
        m_single->setChecked(!combination);
        m_combination->setChecked(combination);
    }
    auto* form = findChild<QFormLayout*>();
    form->setRowVisible(m_singleRow, !combination);
    form->setRowVisible(m_combinationRow, combination);

    const QSignalBlocker quiet(m_specialKey);
    // A key that names none of the special keys stays in the list while it is shown.
    const QString unknown = QStringLiteral("?unknown");
    // Takes out the entry left by an earlier refresh, so that it neither doubles nor outlives the
    // unknown key, and the special keys return to their usual rows.
    const int unknownIndex = m_specialKey->findData(unknown);
    if (unknownIndex >= 0)
        m_specialKey->removeItem(unknownIndex);
    if (const std::optional<SpecialKeyMacroValue> key = m_model->selectedSpecialKey()) {
        m_specialKey->setCurrentIndex(m_specialKey->findData(rawValue(*key)));
    } else if (!combination && !m_model->unknownValue().isEmpty()) {
        // At the top, this entry moves the special keys down by one: the first goes from row 0 to
        // row 1 until a later refresh removes it.
        m_specialKey->insertItem(0, tr("Unknown key (%1)").arg(m_model->unknownValue()), unknown);
        m_specialKey->setCurrentIndex(0);
    } else {
        // Reached without a special key when a combination is in use or the unknown value is
        // empty; -1 leaves the box blank.
        m_specialKey->setCurrentIndex(-1);
    }
    const std::optional<KeyCombination>& shownCombination = m_model->combination();
    m_recorder->setValue(shownCombination ? std::optional(KeyboardShortcut{shownCombination->code,
                                                                            quint64(shownCombination->modFlags)})
                                          : std::nullopt);
    m_unknownCombination->setVisible(m_model->combinationIsUnknown());
}

} // namespace Quillet
