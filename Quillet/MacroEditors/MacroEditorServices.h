#pragma once

namespace Quillet {

class JtSnippetMacroInterpreter;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SheetsModel2;
class SnippetListModel;

// What the macro editors and the labeled-macro list work with. Main thread.
struct MacroEditorServices {
    SheetsModel2& sheets;
    NavigationModel& navigation;
    JtSnippetMacroInterpreter& interpreter;
    PersistenceController& persistence;
    SnippetListModel& snippetList;
    SettingsController& settings;
};

} // namespace Quillet
