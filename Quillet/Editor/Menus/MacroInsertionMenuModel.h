#pragma once

#include "Quillet/Macros/MacroType.h"

#include <QList>
#include <QString>

namespace Quillet {

class JtSnippetMacroInterpreter;
class PersistenceController;

// What the "Insert Macro" menu offers, worked out when it opens: per type a plain item, or a
// submenu of the macros of that type already in the library (snippets with an abbreviation
// for the snippet type).
class MacroInsertionMenuModel {
public:
    struct Item {
        QString title;
        QString toolTip;
        QString macroString;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Entry {
        MacroType type;
        bool submenu = false;
        QList<Item> items;
    };

    MacroInsertionMenuModel(JtSnippetMacroInterpreter& interpreter, PersistenceController& persistence);

    // Every type, in menu order.
    QList<Entry> entries() const;
    Entry entry(MacroType type) const;

private:
    QList<Item> existingMacros(MacroType type) const;
    QList<Item> snippetItems() const;

    JtSnippetMacroInterpreter& m_interpreter;
    PersistenceController& m_persistence;
};

} // namespace Quillet
