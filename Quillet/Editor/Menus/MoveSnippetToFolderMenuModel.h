#pragma once

#include "Quillet/Library/JtSnippet.h"

#include <QList>
#include <QPointer>
#include <QSet>

namespace Quillet {

class JtCategory;

class PersistenceController;

// The "Move to" submenu of a snippet: All Snippets and every folder, in the sidebar's order.
// Moving restores snippets taken from the Trash. Main thread.
class MoveSnippetToFolderMenuModel {
public:
    MoveSnippetToFolderMenuModel(PersistenceController& persistence, const QSet<JtSnippet*>& snippets);

    // The folders (no fixed entries), read afresh at each call so the menu shows renames,
    // new and deleted folders.
    QList<JtCategory*> allFolders() const;
    // Out of any folder: into the All Snippets entry (made when the library has none).
    void moveToAllSnippets();
    void moveTo(JtCategory* folder);

private:
    QList<JtSnippet*> liveSnippets() const;

    PersistenceController& m_persistence;
    QList<QPointer<JtSnippet>> m_snippets;
};

} // namespace Quillet
