#pragma once

#include "Platform/Store/ObjectID.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/SnippetMenuGroup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtSnippet;
class SettingsController;
class SnippetSearchIndex;

// The snippet menu without its widgets: what it lists for the search text and the folder
// filter, when a request to show it is taken, and what choosing an entry does.
class SnippetMenuModel : public QObject {
    Q_OBJECT
public:
    enum class State { browse, folder, results, noResults };
    enum class Choice { pasted, openedInEditor, ignored };

    struct Services {
        Platform::ManagedObjectContext* library = nullptr;
        // Made on first use: reading a large library must not hold up the launch.
        std::function<SnippetSearchIndex&()> index;
        SettingsController& settings;
        // Inserts into the application that was in front before the menu opened.
        std::function<void(PasteController::Request)> paste;
        // Whether the editor window is on screen: a choice then shows the snippet there.
        std::function<bool()> editorIsVisible;
    };
    explicit SnippetMenuModel(Services services, QObject* parent = nullptr);

    // A shortcut, a folder shortcut or a second start asks for the menu: ignored while the menu
    // is open and until 0.2 s after it closed. Otherwise `popUpRequested` follows 0.05 s later.
    bool requestShow(JtCategory* folder = nullptr);
    // The tray icon's click shows the menu whenever it comes.
    void requestShowFromStatusItem();
    // The main menu opened or closed (a submenu's close is no close of the menu).
    void menuOpened();
    void menuClosed();
    bool isGuarded() const { return m_guarded; }
    JtCategory* folderFilter() const { return m_folder.data(); }

    // An empty text is no search.
    void setSearchText(const std::optional<QString>& text);
    std::optional<QString> searchText() const { return m_search; }

    State state() const { return m_state; }
    const QList<SnippetMenuGroup>& groups() const { return m_groups; }
    // "Snippet Editor", "Settings" and "Quit Quillet" show only while browsing.
    bool fixedItemsVisible() const { return m_state == State::browse; }

    // Pastes the entry's snippet, or shows it in the editor when the editor is open or
    // `openInEditor` (Alt or Ctrl held). A snippet deleted or trashed meanwhile, or one
    // without text, does nothing.
    Choice choose(const Platform::ObjectID& entry, bool openInEditor);

    // The snippet's plain text with its macros by their titles in brackets, kept on the
    // snippet until its text changes. Empty: nothing to paste.
    static QString contentString(JtSnippet& snippet);

signals:
    void popUpRequested();
    void itemsChanged();
    // Show the snippet in the editor, opening its window first when `openWindow`.
    void openInEditorRequested(Quillet::JtSnippet* snippet, bool openWindow);

private:
    void update();
    void addContentStrings();

    Services m_services;
    std::optional<QString> m_search;
    QPointer<JtCategory> m_folder;
    bool m_guarded = false;
    quint64 m_closes = 0; // a reopen cancels the release of an earlier close
    State m_state = State::browse;
    QList<SnippetMenuGroup> m_groups;
};

} // namespace Quillet
