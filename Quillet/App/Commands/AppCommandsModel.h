#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace Quillet {

class CheckForUpdatesViewModel;
class JtCategory;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SheetsModel;

// What the menu bar shows and does, without widgets: which items are present and enabled for
// the selection, and the actions that set shared state or call the library. Main thread.
class AppCommandsModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        NavigationModel& navigation;
        SheetsModel& sheets;
        SettingsController& settings;
        PersistenceController& persistence;
        // The program's one update model; null when updates are not checked.
        CheckForUpdatesViewModel* updates = nullptr;
    };

    // Everything an item shows, computed anew on each read.
    struct State {
        bool snippetSettingsPresent = false;
        bool folderSettingsPresent = false;
        bool insertMacroOffered = false;
        bool formattingPresent = false;
        bool statisticsEnabled = false;
        bool checkForUpdatesEnabled = false;
        bool exportSelectedEnabled = false;
        QString exportSelectedTitle;
        bool debugModeOn = false;
    };

    explicit AppCommandsModel(Services services, QObject* parent = nullptr);

    State state() const;
    SettingsController& settings() const { return m_services.settings; }

    void addFolder();
    void duplicate();
    void openSnippetSettings();
    void openFolderSettings();
    void setShowStatistics(bool show);
    void setDebugMode(bool on);
    void exportSelectedSnippets();
    // False when the entry shows no snippets (the exporter is then not opened) or the fetch
    // failed.
    bool exportFolderSnippets(JtCategory* entry);
    // The Export submenu's two sections, in sidebar order; the last lists are kept when a
    // fetch fails.
    void loadExportMenuLists();
    const QList<JtCategory*>& exportCategories() const { return m_categories; }
    const QList<JtCategory*>& exportFolders() const { return m_folders; }

    void setShowStatisticsHandler(std::function<void(bool)> handler) { m_showStatistics = std::move(handler); }

signals:
    // Something an item shows may have changed.
    void changed();

private:
    bool userHasSavedTime() const;

    Services m_services;
    QList<JtCategory*> m_categories;
    QList<JtCategory*> m_folders;
    std::function<void(bool)> m_showStatistics;
};

} // namespace Quillet
