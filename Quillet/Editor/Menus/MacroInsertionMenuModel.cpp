/*
 * Builds the data for the macro menu from the library as it stands at the moment of the call.
 * entries() runs entry() for each macro type, and entry() picks the source of the items: macro
 * strings the interpreter finds, or snippets fetched through the persistence controller. Nothing
 * is kept between calls, so a later call sees later changes.
 */
#include "MacroInsertionMenuModel.h"

#include "Quillet/Library/JtSnippet.h"
#include "Quillet/MacroEditors/SnippetsWithAbbreviation.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <algorithm>

namespace Quillet {

MacroInsertionMenuModel::MacroInsertionMenuModel(JtSnippetMacroInterpreter& interpreter,
                                                 PersistenceController& persistence)
    : m_interpreter(interpreter), m_persistence(persistence)
{
}

QList<MacroInsertionMenuModel::Entry> MacroInsertionMenuModel::entries() const
{
    QList<Entry> all;
    for (const MacroType type : EnumCases<MacroType>::all)
        all.append(entry(type));
    return all;
}

MacroInsertionMenuModel::Entry MacroInsertionMenuModel::entry(MacroType type) const
{
    if (type == MacroType::cursor)
        return {type, false, {}};
    // A submenu even when no snippet is found; its item list is then empty.
    if (type == MacroType::snippet)
        return {type, true, snippetItems()};
    QList<Item> existing = existingMacros(type);
    // Read before the list is moved into the entry. A type with no macros yet becomes a plain
    // item.
    const bool submenu = !existing.isEmpty();
    return {type, submenu, std::move(existing)};
}

QList<MacroInsertionMenuModel::Item> MacroInsertionMenuModel::existingMacros(MacroType type) const
{
    QList<Item> items;
    for (const QString& macroString : m_interpreter.allMacroStrings(type, true, false))
        items.append({m_interpreter.previewValue(macroString, type), QString(), macroString});
    // Titles compare by character code, so "Zebra" comes before "apple"; equal titles keep the
    // interpreter's order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.title < b.title; });
    return items;
}

QList<MacroInsertionMenuModel::Item> MacroInsertionMenuModel::snippetItems() const
{
    QList<Item> items;
    // Each item's macro string is this one template with the snippet's own abbreviation set in it.
    const QString snippetTemplate = insertionTemplate(MacroType::snippet);
    for (JtSnippet* snippet : SnippetsWithAbbreviation::fetch(m_persistence))
        items.append({SnippetsWithAbbreviation::itemTitle(*snippet), SnippetsWithAbbreviation::itemToolTip(*snippet),
                      m_interpreter.settingAttributeValue(snippet->abbreviation(), QStringLiteral("abbreviation"),
                                                          snippetTemplate, true)});
    return items;
}

} // namespace Quillet
