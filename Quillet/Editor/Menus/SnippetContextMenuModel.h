#pragma once

#include "MoveSnippetToFolderMenuModel.h"
#include "Quillet/Values/SnippetType.h"
#include "SnippetActionServices.h"
#include "SnippetDeletion.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

namespace Quillet {

// The menu of one row of the snippet list. Its actions touch the clicked selection: the whole
// selection when the clicked row belongs to it, else the clicked row alone, taken when the
// item is chosen. Main thread.
class SnippetContextMenuModel {
public:
    // What the row gives: opening its abbreviation field, and whether that field has focus.
    struct Hooks {
        std::function<void()> changeAbbreviation;
        std::function<bool()> abbreviationIsFocused;
    };

    SnippetContextMenuModel(SnippetActionServices& services, JtSnippet* clicked, Hooks hooks);

    static QSet<JtSnippet*> clickedSelection(JtSnippet* clicked, const QSet<JtSnippet*>& selected);
    // Empty once the clicked snippet is gone.
    QSet<JtSnippet*> clickedSelection() const;
    JtSnippet* clicked() const { return m_clicked; }

    // Share.
    void copyAsFile();
    void exportSnippets();
    void sendByEmail();

    void newFolderFromSelection();
    MoveSnippetToFolderMenuModel moveMenu() const;
    void duplicate();

    bool changeAbbreviationEnabled() const;
    void changeAbbreviation();

    // Plain text, formatted, image, code.
    static QList<SnippetType> types();
    // True when a change of `snippet` to `type` would drop its formatting or images.
    static bool changeLosesContent(JtSnippet& snippet, SnippetType type);
    // Asks first when any snippet would lose content; false when the user declined.
    bool changeType(SnippetType type);

    // The clicked snippet alone, also with several selected.
    void openSettings();

    // The last item follows the clicked snippet: in the trash it deletes for good.
    bool clickedIsTrashed() const;
    QString trashItemTitle() const;
    void trashOrDelete();

private:
    QList<JtSnippet*> clickedList() const;

    SnippetActionServices& m_services;
    QPointer<JtSnippet> m_clicked;
    Hooks m_hooks;
    SnippetDeletion m_deletion;
};

} // namespace Quillet
