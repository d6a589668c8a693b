/*
 * Supplies the labeled macros, grouped by type and filtered by a search term, and acts on the
 * entries chosen. m_sections keeps what the interpreter delivered, unfiltered, and sections()
 * applies the filter at each call, so a new term needs no reload. The selection is the macro
 * string being edited in the sheets model: select() writes it and isSelected() compares with it.
 * After follow(), a change of that string reloads the list and emits changed().
 */
#include "MacroListModel.h"

#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroSnippet.h"
#include "Quillet/Macros/MacroValueText.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "Quillet/Navigation/SnippetListModel.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>

namespace Quillet {

namespace {
constexpr double scrollDelay = 0.5;
}

MacroListModel::MacroListModel(MacroEditorServices services, QObject* parent)
    : QObject(parent), m_services(services)
{
}

void MacroListModel::follow()
{
    connect(&m_services.sheets, &SheetsModel2::macroStringBeingEditedChanged, this,
            &MacroListModel::reloadLabeledMacros);
    reloadLabeledMacros();
}

void MacroListModel::reloadLabeledMacros()
{
    m_sections.clear();
    // Fixes the order of the sections. A type without macros still gets its section, here and in
    // sections().
    for (const MacroType type : {MacroType::date, MacroType::textField, MacroType::options})
        m_sections.append({type, m_services.interpreter.labeledMacros(type)});
    emit changed();
}

void MacroListModel::setSearchTerm(const QString& term)
{
    if (term == m_searchTerm)
        return;
    m_searchTerm = term;
    emit changed();
}

bool MacroListModel::passes(const LabeledMacro& macro, const QString& searchTerm)
{
    // Both sides are lower-cased, so "NAME" finds "Name". The search covers the whole unescaped
    // macro string, not just the label.
    return searchTerm.isEmpty() ||
           MacroValueText::unescaped(macro.macroString).toLower().contains(searchTerm.toLower());
}

QList<MacroListModel::Section> MacroListModel::sections() const
{
    QList<Section> shown;
    for (const Section& section : m_sections) {
        Section filtered{section.type, {}};
        for (const LabeledMacro& macro : section.macros)
            if (passes(macro, m_searchTerm))
                filtered.macros.append(macro);
        shown.append(std::move(filtered));
    }
    return shown;
}

void MacroListModel::select(const LabeledMacro& macro)
{
    m_services.sheets.setMacroStringBeingEdited(macro.macroString);
}

bool MacroListModel::isSelected(const LabeledMacro& macro) const
{
    return m_services.sheets.macroStringBeingEdited() == macro.macroString;
}

QList<JtSnippet*> MacroListModel::snippetsByTitle(const LabeledMacro& macro)
{
    QList<JtSnippet*> snippets;
    // qobject_cast gives null for a missing record or one of another class; those and snippets no
    // longer alive are left out.
    for (MacroSnippet* snippet : macro.snippets)
        if (auto* record = qobject_cast<JtSnippet*>(snippet->record()); record && record->isAlive())
            snippets.append(record);
    // The sort is stable, so snippets with the same title keep the order they have in
    // macro.snippets.
    std::stable_sort(snippets.begin(), snippets.end(), [](JtSnippet* a, JtSnippet* b) { return a->title() < b->title(); });
    return snippets;
}

void MacroListModel::showIn(JtSnippet* snippet)
{
    if (!snippet || !snippet->isAlive())
        return;
    JtCategory* all = m_services.persistence.fetchOrCreateCategory(CategoryType::AllSnippets);
    if (!all) {
        Platform::Log::write(QStringLiteral("ERROR: #mLstAll - no All Snippets entry to show the snippet in"));
        return;
    }
    m_services.navigation.setSelectedCategory(all);
    m_services.navigation.setSelectedSnippets({snippet});
    QPointer<JtSnippet> shown(snippet);
    // The delayed call refers to the list object itself, not to this local name, so the list has
    // to outlive the delay. The snippet is held by a QPointer, which turns null if it is deleted.
    SnippetListModel& list = m_services.snippetList;
    // The list shows once the window has switched columns; a snippet deleted meanwhile is skipped.
    Platform::Dispatch::mainAfter(scrollDelay, Platform::Guard([shown] { return shown && shown->isAlive(); }),
                                  [shown, &list] { list.setScrollToNextSelection(shown); });
}

QString MacroListModel::countText(const LabeledMacro& macro, const QLocale& locale)
{
    // Counts below 2, zero included, show as 1. Larger ones follow the locale: 1234 reads 1,234 in
    // US English.
    return macro.numberOfMacrosWithSameLabel >= 2 ? locale.toString(macro.numberOfMacrosWithSameLabel)
                                                  : tr("1");
}

} // namespace Quillet
