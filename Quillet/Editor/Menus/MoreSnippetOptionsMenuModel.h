#pragma once

namespace Quillet {

class NavigationModel;
class SheetsModel;

// The list's "Options" menu: settings of the selected snippet or folder. Read afresh each time
// the menu opens.
class MoreSnippetOptionsMenuModel {
public:
    MoreSnippetOptionsMenuModel(NavigationModel& navigation, SheetsModel& sheets)
        : m_navigation(navigation), m_sheets(sheets)
    {
    }

    bool snippetSettingsEnabled() const;
    // The sheet of the first selected snippet.
    void openSnippetSettings();
    // Only ordinary folders have folder settings.
    bool folderSettingsPresent() const;
    void openFolderSettings();

private:
    NavigationModel& m_navigation;
    SheetsModel& m_sheets;
};

} // namespace Quillet
