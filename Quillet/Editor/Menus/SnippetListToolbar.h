#pragma once

#include "MacroInsertionMenuModel.h"
#include "SnippetListToolbarModel.h"

#include <QToolBar>
#include <functional>
#include <memory>

class QAction;

namespace Quillet {
class JtSnippet;
}

namespace Quillet {

// The toolbar over the snippet list: New Snippet, Insert Macro, the preview toggle, the
// Options menu, Share and deletion. Its enabled states follow the selection as it changes.
class SnippetListToolbar : public QToolBar {
    Q_OBJECT
public:
    SnippetListToolbar(SnippetActionServices& services, SnippetListToolbarModel::InsertMacro insertMacro,
                       std::function<void()> openSettingsWindow, QWidget* parent = nullptr);

    SnippetListToolbarModel& model() { return m_model; }
    // The Delete command; the list adds it to itself so the Delete key works while it has focus.
    QAction* deleteAction() const { return m_delete; }
    QAction* newSnippetAction() const { return m_newSnippet; }
    QAction* insertMacroAction() const { return m_insertMacro; }
    // What the Insert Macro menu lists; the shared interpreter's unless replaced.
    void setMacroEntries(std::unique_ptr<MacroInsertionMenuModel> entries) { m_macroEntries = std::move(entries); }
    QAction* previewAction() const { return m_preview; }
    QAction* shareAction() const { return m_share; }
    QAction* optionsAction() const { return m_options; }

    void refresh();

signals:
    // "New Snippet" made it; the window opens its title for typing.
    void snippetCreated(Quillet::JtSnippet* snippet);

private:
    SnippetListToolbarModel m_model;
    std::unique_ptr<MacroInsertionMenuModel> m_macroEntries;
    QAction* m_newSnippet = nullptr;
    QAction* m_insertMacro = nullptr;
    QAction* m_preview = nullptr;
    QAction* m_options = nullptr;
    QAction* m_share = nullptr;
    QAction* m_delete = nullptr;
};

} // namespace Quillet
