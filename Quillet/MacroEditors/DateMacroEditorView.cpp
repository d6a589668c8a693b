/*
 * Builds the form for a date macro and keeps it in step with a DateMacroEditorModel. User actions
 * go from the widgets into the model's setters; the model's changed signal then runs refresh,
 * which copies the state back into the widgets. To keep that circle from feeding itself, the view
 * listens to signals that fire for user actions, or blocks signals while it sets a widget. Combo
 * boxes carry raw values as item data, so the translated titles never take part in the logic.
 */
#include "DateMacroEditorView.h"

#include "DateFormatTokenField.h"
#include "DateMacroEditorModel.h"
#include "LabeledMacroEditorLabelEditSectionView.h"
#include "MacroEditorCommandsView.h"
#include "MacroEditorStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quillet {

namespace {
// Finds the row by its stored raw value rather than by position, so the order of the items does
// not matter. Signals are blocked because this shows the model's state and is no choice by the
// user.
template <typename Enum> void select(QComboBox* picker, Enum value)
{
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(picker->findData(rawValue(value)));
}
} // namespace

// The model is created in the initialiser list because the label section, the commands and
// makeMathRow all need it while the form is built. As a child of the view it is deleted with it.
DateMacroEditorView::DateMacroEditorView(MacroEditorServices services, QWidget* parent)
    : QWidget(parent), m_services(services), m_model(new DateMacroEditorModel(services, this))
{
    setAccessibleName(tr("Date and time macro editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* formBox = new QWidget(this);
    m_form = new QFormLayout(formBox);
    m_form->setContentsMargins(11, 11, 11, 11);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addWidget(formBox);
    column->addStretch();

    m_labelSection = new LabeledMacroEditorLabelEditSectionView(*m_model, formBox);
    m_form->addRow(m_labelSection);
    m_date = makeFormatPicker(tr("Date Format"));
    m_form->addRow(tr("&Date Format"), m_date);
    // Both custom rows are always built and stay in the form; refresh shows or hides them as the
    // style changes, so the editors keep their contents while hidden.
    m_customDate = new DateFormatTokenEditor(services.interpreter, CustomFormatType::date, formBox);
    m_customDate->field()->setAccessibleName(tr("Custom Date Format"));
    m_form->addRow(tr("Custom Format"), m_customDate);
    m_time = makeFormatPicker(tr("Time Format"));
    m_form->addRow(tr("T&ime Format"), m_time);
    m_customTime = new DateFormatTokenEditor(services.interpreter, CustomFormatType::time, formBox);
    m_customTime->field()->setAccessibleName(tr("Custom Time Format"));
    m_form->addRow(tr("Custom Format"), m_customTime);
    m_emptyWarning = new SecondaryLabel(tr("The custom format is empty: add a token or some text to save."), formBox);
    m_emptyWarning->setWordWrap(true);
    m_form->addRow(m_emptyWarning);

    m_mathType = new QComboBox(formBox);
    for (const DateAndTimeMacroMathType type : EnumCases<DateAndTimeMacroMathType>::all)
        m_mathType->addItem(title(type), rawValue(type));
    // Starts without text: refresh names it "Add" or "Subtract" by the sign of the amount.
    m_mathTypeLabel = new QLabel(formBox);
    m_mathTypeLabel->setBuddy(m_mathType);
    m_form->addRow(m_mathTypeLabel, m_mathType);
    // Also sets m_mathValue, which refresh reads, so this has to come before the first refresh.
    m_mathRow = makeMathRow();
    m_form->addRow(tr("&Value"), m_mathRow);

    auto* pickerBox = new QWidget(formBox);
    auto* pickerLayout = new QVBoxLayout(pickerBox);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(5);
    m_showPicker = new QCheckBox(tr("Show Date &Picker"), pickerBox);
    m_showPicker->setAccessibleName(tr("Show Date Picker"));
    pickerLayout->addWidget(m_showPicker);
    m_showPickerHelp = new SecondaryLabel(QString(), pickerBox);
    pickerLayout->addWidget(m_showPickerHelp);
    m_form->addRow(pickerBox);

    column->addWidget(makeDivider(this));
    m_commands = new LabeledMacroEditorCommandsView(*m_model, this);
    column->addWidget(m_commands);

    // Reads the raw value stored with the row; a row without a valid one counts as none.
    const auto formatOf = [](QComboBox* picker, int index) {
        return dateFormatFromRawValue(picker->itemData(index).toString()).value_or(DateAndTimeMacroDateFormat::none);
    };
    // activated fires for a choice by the user and not for setCurrentIndex, so refresh cannot
    // write back into the model through these pickers.
    connect(m_date, &QComboBox::activated, this, [this, formatOf](int i) { m_model->setSelectedDateFormat(formatOf(m_date, i)); });
    connect(m_time, &QComboBox::activated, this, [this, formatOf](int i) { m_model->setSelectedTimeFormat(formatOf(m_time, i)); });
    // formatEdited reports user edits, while setFormat emits nothing, so a format pushed in by
    // refresh does not return as an edit.
    connect(&m_customDate->model(), &DateFormatTokenFieldModel::formatEdited, m_model, &DateMacroEditorModel::setCustomDateFormat);
    connect(&m_customTime->model(), &DateFormatTokenFieldModel::formatEdited, m_model, &DateMacroEditorModel::setCustomTimeFormat);
    connect(m_mathType, &QComboBox::activated, this, [this](int i) {
        m_model->setSelectedMathType(
            mathTypeFromRawValue(m_mathType->itemData(i).toString()).value_or(DateAndTimeMacroMathType::days));
    });
    // toggled, unlike activated, also fires when setChecked changes the box from code, which is
    // why refresh blocks signals around that call.
    connect(m_showPicker, &QCheckBox::toggled, m_model, &DateMacroEditorModel::setShowPicker);
    // Connected before follow so that a change it reports is already shown. The refresh at the end
    // fills the widgets in any case, since they have no values of their own yet.
    connect(m_model, &MacroEditorModel::changed, this, &DateMacroEditorView::refresh);
    m_model->follow();
    refresh();
}

// Shared by the date and the time part, which offer the same styles. The parent given here is
// provisional: adding the picker to the form moves it into the form's box.
QComboBox* DateMacroEditorView::makeFormatPicker(const QString& name)
{
    auto* picker = new QComboBox(this);
    picker->setAccessibleName(name);
    for (const DateAndTimeMacroDateFormat format : EnumCases<DateAndTimeMacroDateFormat>::all)
        picker->addItem(title(format), rawValue(format));
    return picker;
}

QWidget* DateMacroEditorView::makeMathRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_mathValue = new QLineEdit(row);
    m_mathValue->setAccessibleName(tr("Value"));
    m_mathValue->setAlignment(Qt::AlignRight);
    layout->addWidget(m_mathValue, 1);
    auto* down = new QToolButton(row);
    down->setArrowType(Qt::DownArrow);
    down->setAccessibleName(tr("Decrease value"));
    auto* up = new QToolButton(row);
    up->setArrowType(Qt::UpArrow);
    up->setAccessibleName(tr("Increase value"));
    layout->addWidget(down);
    layout->addWidget(up);
    // textEdited commits on each keystroke and editingFinished on Return or loss of focus. Neither
    // comes from setText, and committing an unchanged number ends at the model's equality check.
    connect(m_mathValue, &QLineEdit::editingFinished, this, &DateMacroEditorView::commitMathValue);
    connect(m_mathValue, &QLineEdit::textEdited, this, &DateMacroEditorView::commitMathValue);
    connect(up, &QToolButton::clicked, m_model, [this] { m_model->stepMathValue(1); });
    connect(down, &QToolButton::clicked, m_model, [this] { m_model->stepMathValue(-1); });
    return row;
}

// While "-5" is typed, the lone "-" does not parse and the model keeps its earlier amount; the
// next keystroke then sets -5.
void DateMacroEditorView::commitMathValue()
{
    // Read in the user's locale; text that is no whole number in range is not taken.
    bool ok = false;
    const qint64 value = locale().toLongLong(m_mathValue->text().trimmed(), &ok);
    if (ok)
        m_model->setMathValue(value);
}

// Copies the whole model state into the widgets, whichever field changed, so it must be harmless
// to run in the middle of an edit. Fields being typed in are therefore compared first and
// rewritten only when they differ.
void DateMacroEditorView::refresh()
{
    select(m_date, m_model->selectedDateFormat());
    select(m_time, m_model->selectedTimeFormat());
    m_form->setRowVisible(m_customDate, m_model->selectedDateFormat() == DateAndTimeMacroDateFormat::custom);
    m_form->setRowVisible(m_customTime, m_model->selectedTimeFormat() == DateAndTimeMacroDateFormat::custom);
    // Another macro read in is shown before the next keystroke can write into it.
    if (m_customDate->model().format() != m_model->customDateFormat())
        m_customDate->model().setFormat(m_model->customDateFormat());
    // When the edit came from this field the two formats already agree, and skipping setFormat
    // leaves its elements and insertion point untouched.
    if (m_customTime->model().format() != m_model->customTimeFormat())
        m_customTime->model().setFormat(m_model->customTimeFormat());
    m_form->setRowVisible(m_emptyWarning, m_model->customFormatIsEmpty());
    select(m_mathType, m_model->selectedMathType());
    // Only the wording follows the sign; the field still shows the signed number, so -3 reads
    // "Subtract" beside -3. Zero counts as "Add".
    m_mathTypeLabel->setText(m_model->mathValue() < 0 ? tr("Subtract") : tr("Add"));
    m_mathType->setAccessibleName(m_mathTypeLabel->text());
    bool ok = false;
    const qint64 shown = locale().toLongLong(m_mathValue->text().trimmed(), &ok);
    // Compares numbers, not text, so a typed "007" stays as it is while the model holds 7. Text
    // that does not parse, such as the empty field at the start, is replaced by the model's
    // amount.
    if (!ok || shown != m_model->mathValue())
        m_mathValue->setText(locale().toString(m_model->mathValue()));
    {
        const QSignalBlocker quiet(m_showPicker);
        m_showPicker->setChecked(m_model->showPicker());
    }
    // The sentence doubles as the checkbox's accessible description below, so it has to be set
    // first.
    m_showPickerHelp->setText(m_model->showPicker() ? tr("This macro will ask you for a date and time when being used.")
                                                    : tr("This macro is based on the current date and time."));
    m_showPicker->setAccessibleDescription(m_showPickerHelp->text());
}

} // namespace Quillet
