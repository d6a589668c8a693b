#pragma once

#include "MacroEditorServices.h"

#include <QListWidget>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace Quillet {

class LabeledMacroEditorCommandsView;
class LabeledMacroEditorLabelEditSectionView;
class OptionsMacroEditorModel;

// The option rows: each a default mark and an editable text; rows are moved by dragging,
// and a drop moves the options in the model rather than the rows themselves.
class OptionsListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit OptionsListWidget(OptionsMacroEditorModel& model, QWidget* parent = nullptr);
    // Where dropped rows land: the row before which they are put (the count for the end).
    qsizetype dropDestination(const QPoint& position) const;
    // What a drop of the selected rows at a point of the viewport does.
    void dropSelectedRowsAt(const QPoint& position);

protected:
    void dropEvent(QDropEvent* event) override;

private:
    OptionsMacroEditorModel& m_model;
};

class OptionsMacroEditorView : public QWidget {
    Q_OBJECT
public:
    explicit OptionsMacroEditorView(MacroEditorServices services, QWidget* parent = nullptr);
    OptionsMacroEditorModel& model() const { return *m_model; }
    LabeledMacroEditorLabelEditSectionView* labelSection() const { return m_labelSection; }
    QCheckBox* multipleChoiceToggle() const { return m_multiple; }
    QComboBox* typePicker() const { return m_type; }
    QLineEdit* separatorField() const { return m_separator; }
    OptionsListWidget* optionList() const { return m_list; }
    QPlainTextEdit* selectedOptionEditor() const { return m_selectedText; }
    LabeledMacroEditorCommandsView* commands() const { return m_commands; }
    // The option commands for a row (none: the selected row), as the row menu offers them.
    QMenu* makeOptionMenu(std::optional<qsizetype> position, QWidget* parent);

private:
    QWidget* makeSeparatorRow();
    QWidget* makeOptionBar();
    void refresh();
    void refreshRows();
    void refreshBar();

    OptionsMacroEditorModel* m_model;
    LabeledMacroEditorLabelEditSectionView* m_labelSection;
    QCheckBox* m_multiple;
    QComboBox* m_type;
    QWidget* m_separatorRow;
    QLineEdit* m_separator = nullptr;
    OptionsListWidget* m_list;
    QPlainTextEdit* m_selectedText = nullptr;
    QToolButton* m_makeDefault = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QToolButton* m_remove = nullptr;
    LabeledMacroEditorCommandsView* m_commands;
    bool m_refreshing = false;
};

} // namespace Quillet
