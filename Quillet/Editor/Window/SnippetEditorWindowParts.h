#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace Platform {
class Defaults;
class Pasteboard;
} // namespace Platform

namespace Quillet {

class CategoryDropDelegate;
class JtSnippetMacroInterpreter;
class MacroEditorSheet;
class MacroTextAttachment;
struct MacroEditorServices;
class JtCategory;
class JtSnippet;
class MessageBoxSnippetActionPrompter;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SheetsModel;
class SnippetEditorMainView;
class SnippetListModel;
class SnippetListToolbar;
class SnippetSearchIndex;
class SnippetShare;
class SnippetsListView;
struct SnippetActionServices;

// Puts the editor's own views into its window: the folder sidebar, the snippet list of the
// selected entry with its drops and row menus, and the toolbar over them. Lives as long as
// the window. Main thread.
class SnippetEditorWindowParts : public QObject {
    Q_OBJECT
public:
    struct Services {
        PersistenceController& persistence;
        NavigationModel& navigation;
        SheetsModel& sheets;
        SnippetListModel& snippetList;
        SettingsController& settings;
        Platform::Defaults& defaults;
        // The snippet menu's search index, shared so that the list searches as fast.
        std::function<SnippetSearchIndex&()> index;
        // The program's own clipboard owner ("Copy as File").
        Platform::Pasteboard& pasteboard;
        std::function<void()> openSettingsWindow;
        // The macro language the macro editors work with; null: the shared one.
        JtSnippetMacroInterpreter* interpreter = nullptr;
    };

    SnippetEditorWindowParts(Services services, SnippetEditorMainView& window);
    ~SnippetEditorWindowParts() override;

    SnippetListToolbar& toolbar() const { return *m_toolbar; }
    // The list now shown; null while the content column shows none.
    SnippetsListView* list() const;
    // The macro editor over the snippet editor while a token is edited.
    MacroEditorSheet* macroEditorSheet() const;

private:
    SnippetsListView* makeList(JtCategory* category);
    void showRowMenu(SnippetsListView* list, JtSnippet* clicked, const QPoint& position);
    void setUpMacroEditors();
    void editMacro(const std::shared_ptr<MacroTextAttachment>& token);
    void presentMacroEditor();

    Services m_services;
    SnippetEditorMainView& m_window;
    std::unique_ptr<MessageBoxSnippetActionPrompter> m_prompter;
    std::unique_ptr<SnippetShare> m_share;
    std::unique_ptr<SnippetActionServices> m_actions;
    std::unique_ptr<CategoryDropDelegate> m_drops;
    SnippetListToolbar* m_toolbar = nullptr;
    QPointer<SnippetsListView> m_list;
    std::unique_ptr<MacroEditorServices> m_macroServices;
    QPointer<MacroEditorSheet> m_macroSheet;
};

} // namespace Quillet
