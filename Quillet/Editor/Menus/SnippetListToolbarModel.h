#pragma once

#include "Quillet/Macros/MacroType.h"

#include <optional>
#include "SnippetActionServices.h"
#include "SnippetDeletion.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace Quillet {

class JtSnippet;

// The snippet list's toolbar and its deletion. Everything acts on the selection of the
// navigation model, never on the row under the pointer. Main thread.
class SnippetListToolbarModel {
public:
    // Inserts a macro into the snippet editor's text view.
    // A macro string, or none for the type's template.
    using InsertMacro = std::function<void(MacroType, const std::optional<QString>&)>;

    SnippetListToolbarModel(SnippetActionServices& services, InsertMacro insertMacro);
    ~SnippetListToolbarModel();
    SnippetListToolbarModel(const SnippetListToolbarModel&) = delete;
    SnippetListToolbarModel& operator=(const SnippetListToolbarModel&) = delete;

    // Into the selected folder, or All Snippets for any other entry; selected and scrolled to,
    // then handed to `made`. While a start is still bringing back the last selection the snippet
    // is made once it is back: made before, it would miss the folder shown a moment later and
    // lose its selection to the one brought back. Presses while it waits make no more snippets.
    void newSnippet(std::function<void(JtSnippet*)> made);

    // Macros go into one text snippet only: never into an image or into several at once.
    bool insertMacroEnabled() const;
    void insertMacro(MacroType type, const std::optional<QString>& macroString = std::nullopt);

    bool previewToggleEnabled() const;
    bool previewToggleChecked() const;
    void setPreviewShown(bool shown);

    bool shareEnabled() const;
    // The selection, in the set's order.
    QList<JtSnippet*> selectedSnippets() const;

    // In the Trash the selection is deleted for good, elsewhere it moves to the trash.
    bool showsTrash() const;
    bool deleteEnabled() const;
    QString deleteTitle() const;
    // The Delete command on the whole selection.
    void deleteSelection();
    // The list's deletion of the given rows; they leave the selection first.
    void deleteRows(const QList<JtSnippet*>& rows);

private:
    SnippetActionServices& m_services;
    InsertMacro m_insertMacro;
    SnippetDeletion m_deletion;
    QMetaObject::Connection m_waitingNewSnippet;
};

} // namespace Quillet
