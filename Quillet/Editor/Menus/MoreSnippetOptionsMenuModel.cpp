/*
 * Turns the current selection into menu state and sheet requests. It stores no selection of its
 * own, and opening a sheet means handing the sheets model the object to edit.
 */
#include "MoreSnippetOptionsMenuModel.h"

#include "Quillet/Library/JtCategory.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"

namespace Quillet {

bool MoreSnippetOptionsMenuModel::snippetSettingsEnabled() const
{
    return m_navigation.firstSelectedSnippet();
}

void MoreSnippetOptionsMenuModel::openSnippetSettings()
{
    // With nothing selected this does nothing, even if the item is triggered.
    if (JtSnippet* snippet = m_navigation.firstSelectedSnippet())
        m_sheets.setSnippetBeingEdited(snippet);
}

bool MoreSnippetOptionsMenuModel::folderSettingsPresent() const
{
    JtCategory* category = m_navigation.selectedCategory();
    return category && category->type() == CategoryType::Folder;
}

void MoreSnippetOptionsMenuModel::openFolderSettings()
{
    if (folderSettingsPresent())
        m_sheets.setCategoryBeingEdited(m_navigation.selectedCategory());
}

} // namespace Quillet
