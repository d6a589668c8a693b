/*
 * Declares an editor widget for each of four macro types. Each view creates its model as its own
 * child, hands it to the command bar it embeds, and keeps plain pointers to its parts, which Qt's
 * parent ownership deletes with the view. The accessors give out these live parts without passing
 * on ownership.
 */
#pragma once

#include "MacroEditorServices.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QRadioButton;

namespace Quillet {

class ClipboardMacroEditorModel;
class KeyMacroEditorModel;
class LabeledMacroEditorCommandsView;
class LabeledMacroEditorLabelEditSectionView;
class LabeledTextField;
class MacroEditorModel;
class SecondaryLabel;
class ShortcutView;
class SnippetMacroEditorModel;
class TextFieldMacroEditorModel;
class UnlabeledMacroEditorCommandsView;

// The editors of one macro type each: a form over their model, a divider and the command
// bar. Each takes up the macro string being edited when it is made and follows it.

class TextFieldMacroEditorView : public QWidget {
    Q_OBJECT
public:
    explicit TextFieldMacroEditorView(MacroEditorServices services, QWidget* parent = nullptr);
    TextFieldMacroEditorModel& model() const { return *m_model; }
    LabeledMacroEditorLabelEditSectionView* labelSection() const { return m_labelSection; }
    LabeledTextField* defaultTextField() const { return m_defaultText; }
    LabeledMacroEditorCommandsView* commands() const { return m_commands; }

private:
    // Set in the initialiser list, ahead of the other parts, because the constructor passes it on
    // to them.
    TextFieldMacroEditorModel* m_model;
    LabeledMacroEditorLabelEditSectionView* m_labelSection;
    LabeledTextField* m_defaultText;
    LabeledMacroEditorCommandsView* m_commands;
};

class ClipboardMacroEditorView : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardMacroEditorView(MacroEditorServices services, QWidget* parent = nullptr);
    ClipboardMacroEditorModel& model() const { return *m_model; }
    QCheckBox* pasteAsTextSwitch() const { return m_pasteAsText; }
    UnlabeledMacroEditorCommandsView* commands() const { return m_commands; }

private:
    ClipboardMacroEditorModel* m_model;
    QCheckBox* m_pasteAsText;
    UnlabeledMacroEditorCommandsView* m_commands;
};

class SnippetMacroEditorView : public QWidget {
    Q_OBJECT
public:
    explicit SnippetMacroEditorView(MacroEditorServices services, QWidget* parent = nullptr);
    SnippetMacroEditorModel& model() const { return *m_model; }
    QComboBox* picker() const { return m_picker; }
    UnlabeledMacroEditorCommandsView* commands() const { return m_commands; }

private:
    // Refills the picker from the model without writing to it; runs on the model's changed signal.
    void refresh();

    SnippetMacroEditorModel* m_model;
    QComboBox* m_picker;
    UnlabeledMacroEditorCommandsView* m_commands;
};

class KeyMacroEditorView : public QWidget {
    Q_OBJECT
public:
    explicit KeyMacroEditorView(MacroEditorServices services, QWidget* parent = nullptr);
    KeyMacroEditorModel& model() const { return *m_model; }
    QComboBox* specialKeyPicker() const { return m_specialKey; }
    QRadioButton* singleKeyMode() const { return m_single; }
    QRadioButton* combinationMode() const { return m_combination; }
    UnlabeledMacroEditorCommandsView* commands() const { return m_commands; }
    // The combination row's recorder.
    ShortcutView* recorder() const { return m_recorder; }

private:
    // Needs all the controls to exist, the recorder and its notice included, so it is first called
    // at the end of the constructor.
    void refresh();
    QWidget* makeAutoPasteSection();
    QWidget* makeRecorder();

    // A struct of references: this copy reaches the same shared objects, which have to outlive the
    // view. It is kept for the Auto-Paste setting, which the view reads and writes without going
    // through the model.
    MacroEditorServices m_services;
    KeyMacroEditorModel* m_model;
    QWidget* m_autoPaste;
    QRadioButton* m_single;
    QRadioButton* m_combination;
    // The same widget as m_specialKey, kept as the handle by which refresh shows or hides its form
    // row.
    QWidget* m_singleRow;
    QComboBox* m_specialKey;
    QWidget* m_combinationRow;
    // Filled in by makeRecorder, as is m_unknownCombination; null until then.
    ShortcutView* m_recorder = nullptr;
    SecondaryLabel* m_unknownCombination = nullptr;
    UnlabeledMacroEditorCommandsView* m_commands;
};

} // namespace Quillet
