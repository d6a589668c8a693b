/*
 * A form widget for editing a date macro, in which the model holds the values and the widgets
 * merely show them. Edits pass into the model, and refresh brings the widgets back in line with
 * it. The accessors hand out the live child widgets.
 */
#pragma once

#include "MacroEditorServices.h"

#include <QWidget>

// Forward declarations are enough for the classes held by pointer; MacroEditorServices is a value
// member and needs its full definition.
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace Quillet {

class DateFormatTokenEditor;
class DateMacroEditorModel;
class LabeledMacroEditorCommandsView;
class LabeledMacroEditorLabelEditSectionView;
class SecondaryLabel;

class DateMacroEditorView : public QWidget {
    Q_OBJECT
public:
    explicit DateMacroEditorView(MacroEditorServices services, QWidget* parent = nullptr);
    // Valid as long as the view lives, since the model is its child.
    DateMacroEditorModel& model() const { return *m_model; }
    LabeledMacroEditorLabelEditSectionView* labelSection() const { return m_labelSection; }
    QComboBox* datePicker() const { return m_date; }
    QComboBox* timePicker() const { return m_time; }
    DateFormatTokenEditor* customDateEditor() const { return m_customDate; }
    DateFormatTokenEditor* customTimeEditor() const { return m_customTime; }
    QComboBox* mathTypePicker() const { return m_mathType; }
    QLabel* mathTypeLabel() const { return m_mathTypeLabel; }
    QLineEdit* mathValueField() const { return m_mathValue; }
    QCheckBox* showPickerSwitch() const { return m_showPicker; }
    QLabel* emptyFormatWarning() const { return m_emptyWarning; }
    LabeledMacroEditorCommandsView* commands() const { return m_commands; }

private:
    QComboBox* makeFormatPicker(const QString& name);
    QWidget* makeMathRow();
    void commitMathValue();
    void refresh();

    MacroEditorServices m_services;
    // This and the widget pointers below belong to the Qt parent tree, so nothing here deletes
    // them.
    DateMacroEditorModel* m_model;
    QFormLayout* m_form;
    LabeledMacroEditorLabelEditSectionView* m_labelSection;
    QComboBox* m_date;
    DateFormatTokenEditor* m_customDate;
    QComboBox* m_time;
    DateFormatTokenEditor* m_customTime;
    QLabel* m_mathTypeLabel;
    QComboBox* m_mathType;
    QWidget* m_mathRow;
    QLineEdit* m_mathValue = nullptr;
    QCheckBox* m_showPicker;
    SecondaryLabel* m_showPickerHelp;
    // Created as a SecondaryLabel but held as a QLabel, so the inline accessor needs no definition
    // of the derived class.
    QLabel* m_emptyWarning;
    LabeledMacroEditorCommandsView* m_commands;
};

} // namespace Quillet
