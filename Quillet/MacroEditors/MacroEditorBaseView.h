#pragma once

#include "MacroEditorServices.h"
#include "Quillet/Macros/MacroType.h"

#include <QDialog>
#include <QWidget>
#include <optional>

class QStackedLayout;

namespace Quillet {

// The frame around the editor of one macro: a header naming the macro's type, a divider and
// the editor of that type, for the macro string being edited; a short explanation when there
// is none. A new macro of the same type stays with its editor, which reads it itself.
class MacroEditorBaseView : public QWidget {
    Q_OBJECT
public:
    explicit MacroEditorBaseView(MacroEditorServices services, QWidget* parent = nullptr);

    // The type shown; none while the explanation is.
    std::optional<MacroType> shownType() const { return m_shownType; }
    // The editor of the type shown; null for the cursor and while nothing is shown.
    QWidget* editor() const { return m_editor; }
    // The minimum height the type's editor asks for (none for most types).
    static int minimumEditorHeight(MacroType type);

private:
    void showMacro();
    QWidget* makeEditor(MacroType type);
    QWidget* makeColumn(MacroType type);
    QWidget* makePlaceholder();

    MacroEditorServices m_services;
    QStackedLayout* m_stack;
    QWidget* m_placeholder;
    QWidget* m_column = nullptr;
    QWidget* m_editor = nullptr;
    std::optional<MacroType> m_shownType;
};

// The frame as the sheet over the snippet editor, while a token is edited. Escape or closing
// it ends the editing of the token, as Cancel does.
class MacroEditorSheet : public QDialog {
    Q_OBJECT
public:
    MacroEditorSheet(MacroEditorServices services, QWidget* parent);
    MacroEditorBaseView* frame() const { return m_frame; }

private:
    MacroEditorBaseView* m_frame;
};

} // namespace Quillet
