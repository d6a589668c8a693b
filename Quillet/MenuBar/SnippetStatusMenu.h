#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QWidget;

namespace Platform {
class HotKeyRegistry;
class LoginItem;
class ManagedObjectContext;
} // namespace Platform

namespace Quillet {

class ExpansionEngine;
class JtCategory;
class JtSnippet;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SnippetEditorRoute;
class SnippetMenuModel;
class SnippetMenuPopup;
class SnippetMenuShortcut;
class SnippetSearchIndex;
class SnippetStatusItem;

// The snippet menu with everything that opens it: the tray icon, the global shortcut, the
// folder shortcuts and a second start of the program.
class SnippetStatusMenu : public QObject {
    Q_OBJECT
public:
    struct Services {
        Platform::ManagedObjectContext* library = nullptr;
        SettingsController& settings;
        PersistenceController& persistence;
        ExpansionEngine& expansion;
        NavigationModel& navigation;
        // The window manager's editor window (may be null) and its closing of every window.
        std::function<QWidget*()> editorWindow;
        std::function<void()> closeAllWindows;
        Platform::LoginItem* loginItem = nullptr;
        std::function<void()> quit;
        // The search index shared with the editor's snippet list; empty: one of its own.
        std::function<SnippetSearchIndex&()> index = {};
        // Opens the settings window; empty: the "Settings" submenu offers only its switches.
        std::function<void()> showSettings = {};
    };
    explicit SnippetStatusMenu(Services services, QObject* parent = nullptr);
    ~SnippetStatusMenu() override;

    // A shortcut or a second start: the menu at the pointer, limited to `folder` when given.
    void showSnippetMenu(JtCategory* folder = nullptr);

    SnippetMenuModel& model() { return *m_model; }
    SnippetMenuPopup& popup();
    SnippetStatusItem& statusItem() { return *m_statusItem; }

private:
    Services m_services;
    std::unique_ptr<SnippetSearchIndex> m_index;
    std::unique_ptr<SnippetEditorRoute> m_editorRoute;
    std::unique_ptr<SnippetMenuModel> m_model;
    std::unique_ptr<SnippetMenuPopup> m_popup;
    std::unique_ptr<SnippetStatusItem> m_statusItem;
    std::unique_ptr<SnippetMenuShortcut> m_shortcut;
};

} // namespace Quillet
