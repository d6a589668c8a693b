/*
 * Carries the library's requests to the shell's models: selection goes to the navigation model,
 * category editing to the sheets model, scrolling to the snippet list and preview text to the
 * preview model. The object holds no selection of its own, so reads give what the navigation model
 * has at that moment. Import requests go to two installable callbacks instead, and without them
 * they do nothing.
 */
#include "AppLibraryViewModels.h"

#include "Quillet/Navigation/GlobalSubstitutionPreviewModel.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Navigation/SnippetListModel.h"

#include <QApplication>

namespace Quillet {

AppLibraryViewModels::AppLibraryViewModels(NavigationModel& navigation, SheetsModel& sheets,
                                           SnippetListModel& snippetList,
                                           GlobalSubstitutionPreviewModel& preview)
    : m_navigation(navigation), m_sheets(sheets), m_snippetList(snippetList), m_preview(preview)
{
}

JtCategory* AppLibraryViewModels::selectedCategory() const
{
    return m_navigation.selectedCategory();
}

void AppLibraryViewModels::setSelectedCategory(JtCategory* category)
{
    // The origin marks the change as made by code, so the navigation model can tell it from other
    // origins.
    m_navigation.setSelectedCategory(category, NavigationModel::SelectionOrigin::Program);
}

QSet<JtSnippet*> AppLibraryViewModels::selectedSnippets() const
{
    return m_navigation.selectedSnippets();
}

void AppLibraryViewModels::setSelectedSnippets(const QSet<JtSnippet*>& snippets)
{
    m_navigation.setSelectedSnippets(snippets);
}

void AppLibraryViewModels::scrollToNextSelection(JtSnippet* snippet)
{
    m_snippetList.setScrollToNextSelection(snippet);
}

void AppLibraryViewModels::editCategory(JtCategory* category, bool isNew)
{
    // The sheet reads the flag when it opens, so it is set first.
    if (isNew)
        m_sheets.setCategoryBeingEditedIsNew(true);
    m_sheets.setCategoryBeingEdited(category);
}

void AppLibraryViewModels::setSubstitutionPreview(const Platform::AttributedString& text)
{
    m_preview.setSnippetMacroReplacementString(text);
}

bool AppLibraryViewModels::showImportSheet(const QStringList& paths, bool importAsPlainText)
{
    // Without an installed sheet this returns false and nothing is shown.
    return m_importSheet && m_importSheet(paths, importAsPlainText);
}

void AppLibraryViewModels::reportImport(const SnippetImportReport& report)
{
    if (m_importReporter)
        m_importReporter(report);
}

void AppLibraryViewModels::beep()
{
    QApplication::beep();
}

} // namespace Quillet
