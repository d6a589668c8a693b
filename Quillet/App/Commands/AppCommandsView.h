#pragma once

#include "AppCommandsModel.h"

#include <QObject>
#include <QKeySequence>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace Quillet {

class SnippetEditorMainView;
class SnippetEditorWindowParts;

// The editor window's menu bar: File, Edit, Format, View, Window and Help, with items shown
// and enabled as the model says for the selection. Lives as long as the window. Main thread.
class AppCommandsView : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showAbout;
        std::function<void()> showPreferences;
        std::function<void()> showEditorWindow;
        std::function<void()> showImportPanel;
        std::function<void()> checkForUpdates;
        std::function<void()> deleteLocalData;
        std::function<void()> quit;
        // The first-start pages again; no item without it.
        std::function<void()> showWelcomeWindow = {};
    };

    AppCommandsView(AppCommandsModel& model, Actions actions, SnippetEditorMainView& window,
                    SnippetEditorWindowParts& parts);

    QMenuBar& menuBar() const;
    // The item of the menu bar with this text (menus by their titles); null when there is none.
    QAction* action(const QString& text) const;
    QMenu* exportMenu() const { return m_export; }

    // Brings every item up to date with the model.
    void refresh();

private:
    void addFileMenu();
    void addEditMenu();
    void addFormatMenu();
    void addViewMenu();
    void addWindowMenu();
    void addHelpMenu();
    void fillExportMenu();
    void exportEntry(JtCategory* entry);
    void focusSearchField();
    QAction* add(QMenu* menu, const QString& text, std::function<void()> run, const QKeySequence& shortcut = {});

    AppCommandsModel& m_model;
    Actions m_actions;
    SnippetEditorMainView& m_window;
    SnippetEditorWindowParts& m_parts;
    QMenu* m_export = nullptr;
    QAction* m_exportSelected = nullptr;
    QAction* m_snippetSettings = nullptr;
    QAction* m_folderSettings = nullptr;
    QAction* m_insertMacro = nullptr;
    QAction* m_insertMacroInert = nullptr;
    QList<QAction*> m_formatting;
    QAction* m_link = nullptr;
    QAction* m_statistics = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_debugMode = nullptr;
    QAction* m_deleteLocalData = nullptr;
};

} // namespace Quillet
