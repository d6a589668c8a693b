#pragma once

#include <QWidget>

class QPushButton;
class QToolButton;

namespace Quillet {

class LabeledMacroEditorModel;
class MacroEditorModel;

// The bar under a labeled editor: "Replace with" another label, Cancel or Done while a
// token is edited, and the save, of the macro alone or of every macro carrying its label.
class LabeledMacroEditorCommandsView : public QWidget {
    Q_OBJECT
public:
    LabeledMacroEditorCommandsView(LabeledMacroEditorModel& editor, QWidget* parent = nullptr);

    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* replaceWithButton() const { return m_replaceWith; }

private:
    void refresh();
    void fillReplaceWithMenu();

    LabeledMacroEditorModel& m_editor;
    QToolButton* m_replaceWith;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

// The bar under the editors of macros without a label: Cancel or Done, and "Save this macro".
class UnlabeledMacroEditorCommandsView : public QWidget {
    Q_OBJECT
public:
    UnlabeledMacroEditorCommandsView(MacroEditorModel& editor, QWidget* parent = nullptr);

    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void refresh();

    MacroEditorModel& m_editor;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace Quillet
