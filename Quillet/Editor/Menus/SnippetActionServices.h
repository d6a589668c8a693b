#pragma once

namespace Quillet {

class NavigationModel;
class PersistenceController;
class SettingsController;
class SheetsModel;
class SnippetActionPrompter;
class SnippetListModel;
class SnippetShare;

// What the snippet menus and the toolbar act through; the window hands in the shared ones.
struct SnippetActionServices {
    PersistenceController& persistence;
    NavigationModel& navigation;
    SheetsModel& sheets;
    SnippetListModel& snippetList;
    SettingsController& settings;
    SnippetActionPrompter& prompter;
    SnippetShare& share;
};

} // namespace Quillet
