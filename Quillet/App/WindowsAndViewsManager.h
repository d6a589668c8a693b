#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QWindow;

namespace Quillet {

class JtSnippetEditorTextPanel;
class SettingsController;

// Holds the program's windows. Each scene's window is made on first use and kept after it
// closes, so that opening it again shows the same window. Closing the editor window sends the
// program back to the tray. Main thread.
class WindowsAndViewsManager : public QObject {
    Q_OBJECT
public:
    enum class Scene { Editor, Settings, Welcome };
    static constexpr int sceneCount = 3;
    using WindowFactory = std::function<QWidget*()>;
    // Asks the window manager to activate a shown window; false when it could not be asked.
    using Activator = std::function<bool(QWindow*)>;

    explicit WindowsAndViewsManager(SettingsController& settings, QObject* parent = nullptr);
    ~WindowsAndViewsManager() override;
    static WindowsAndViewsManager& shared();

    // The windows' own issues install their contents here; until then a plain window stands in.
    void setWindowFactory(Scene scene, WindowFactory factory);
    void setActivator(Activator activator) { m_activator = std::move(activator); }
    // Closes the macro fill-in window, when one is installed.
    void setTextReplacementWindowCloser(std::function<void()> closer) { m_closeFillIn = std::move(closer); }

    QWidget* existingWindow(Scene scene) const { return m_windows[index(scene)]; }
    QWidget* appkitEditorWindow() const { return existingWindow(Scene::Editor); }
    QWidget* appkitSettingsWindow() const { return existingWindow(Scene::Settings); }
    bool isVisible(Scene scene) const;
    // Makes the window when needed; null for the welcome window while no factory is installed.
    QWidget* window(Scene scene);
    // Makes, shows and brings the window to the front; null when there is none to show.
    QWidget* showWindow(Scene scene);
    // Shows and raises the window and asks the window manager to activate it; when that
    // request fails, the window is activated directly, so it never stays behind others.
    void bringToFront(QWidget* window);
    void closeTextReplacementWindow();
    // The one text editor of snippet text (with its bars), made on first use and kept for the
    // run; every view that edits snippet text moves it into place.
    JtSnippetEditorTextPanel& snippetEditorTextPanel();
    // Closes the editor, settings and welcome windows without the editor's closing steps.
    void closeAllWindows();
    // Deletes the windows; the program calls it before the application object goes.
    void releaseWindows();

signals:
    void editorWindowShown();
    void editorWindowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int index(Scene scene) { return int(scene); }
    QWidget* makeDefaultWindow(Scene scene) const;
    void handleWindowWillClose(QWidget* window);

    SettingsController& m_settings;
    std::array<WindowFactory, sceneCount> m_factories;
    std::array<QPointer<QWidget>, sceneCount> m_windows;
    Activator m_activator;
    std::function<void()> m_closeFillIn;
    QPointer<JtSnippetEditorTextPanel> m_textPanel;
    bool m_closingAll = false;
};

} // namespace Quillet
