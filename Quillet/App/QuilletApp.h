#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace Quillet {

class NavigationModel;
class WindowsAndViewsManager;

// The program's windows as the shared state asks for them: a request for the editor or the
// welcome window opens or raises it and is then reset; the first showing of the editor
// restores the last selection. Closing windows never ends the program.
class QuilletApp : public QObject {
    Q_OBJECT
public:
    QuilletApp(NavigationModel& navigation, WindowsAndViewsManager& windows, QObject* parent = nullptr);

    // Opens the snippet menu at the pointer; installed by the tray. Without it a reopen shows
    // the editor window.
    void setShowSnippetMenu(std::function<void()> show) { m_showSnippetMenu = std::move(show); }
    // Whether the tray icon is shown; while it is hidden, a reopen opens the settings window,
    // the one place where it can be switched on again.
    void setTrayIconShown(std::function<bool()> shown) { m_trayIconShown = std::move(shown); }
    // The application's version, for the beta subtitle.
    void setVersion(QString version) { m_version = std::move(version); }

    bool showStatistics() const { return m_showStatistics; }
    void setShowStatistics(bool show);
    const QString& isBetaString() const { return m_isBetaString; }

    // Opening the running program again: nothing while the editor or the settings window is
    // visible, else the snippet menu, or the settings window while the tray icon is hidden.
    void handleReopen();
    // Opens the settings window, or brings it to the front: the one way every command
    // ("Preferences", the snippet menu's "Settings…", a reopen) takes.
    void showSettingsWindow();

signals:
    void showStatisticsChanged(bool show);
    void isBetaStringChanged(const QString& subtitle);

private:
    void openEditorWindow(bool open);
    void openWelcomeWindow(bool open);
    void editorWindowAppeared();
    void showBetaBadge();

    NavigationModel& m_navigation;
    WindowsAndViewsManager& m_windows;
    std::function<void()> m_showSnippetMenu;
    std::function<bool()> m_trayIconShown;
    QString m_version;
    bool m_showStatistics = false;
    QString m_isBetaString;
};

} // namespace Quillet
