/*
 * Turns requests held as flags in the navigation model into visible windows. A flag that becomes
 * true reaches a slot here, which shows the window and sets the flag back to false. The window
 * manager reports in turn when the editor is shown, which restores the selection and, a second
 * later, adds the beta subtitle. Reopening the program goes through the same flag when it ends at
 * the editor.
 */
#include "QuilletApp.h"

#include "Platform/Dispatch.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "WindowsAndViewsManager.h"

namespace Quillet {

QuilletApp::QuilletApp(NavigationModel& navigation, WindowsAndViewsManager& windows, QObject* parent)
    : QObject(parent), m_navigation(navigation), m_windows(windows)
{
    connect(&navigation, &NavigationModel::openEditorWindowChanged, this, &QuilletApp::openEditorWindow);
    connect(&navigation, &NavigationModel::openWelcomeWindowChanged, this, &QuilletApp::openWelcomeWindow);
    connect(&windows, &WindowsAndViewsManager::editorWindowShown, this, &QuilletApp::editorWindowAppeared);
    // The exporter lives in the editor window: a request made while it is closed opens it, so
    // the request is served instead of waiting for the next opening.
    connect(&navigation, &NavigationModel::exportingSnippetsChanged, this, [this](bool exporting) {
        if (exporting && !m_windows.isVisible(WindowsAndViewsManager::Scene::Editor))
            m_navigation.setOpenEditorWindow(true);
    });
}

void QuilletApp::setShowStatistics(bool show)
{
    // Setting the same value emits nothing, so a control bound both ways cannot loop.
    if (m_showStatistics == show)
        return;
    m_showStatistics = show;
    emit showStatisticsChanged(show);
}

void QuilletApp::openEditorWindow(bool open)
{
    // The reset at the end of this method can bring the signal back with false; that call stops
    // here.
    if (!open)
        return;
    m_windows.closeTextReplacementWindow();
    m_windows.showWindow(WindowsAndViewsManager::Scene::Editor);
    // Back to false, so that the next request is a change to true again.
    m_navigation.setOpenEditorWindow(false);
}

void QuilletApp::openWelcomeWindow(bool open)
{
    if (!open)
        return;
    m_windows.showWindow(WindowsAndViewsManager::Scene::Welcome);
    m_navigation.setOpenWelcomeWindow(false);
}

void QuilletApp::editorWindowAppeared()
{
    m_navigation.restoreSelectionIfInitiating();
    Platform::Dispatch::mainAfter(1.0, this, [this] { showBetaBadge(); });
}

void QuilletApp::showBetaBadge()
{
    // The test ignores case. "2.1 Beta 3" gives the subtitle "Version 2.1 Beta 3"; a version
    // without the word leaves title and subtitle untouched.
    if (!m_version.toLower().contains(QStringLiteral("beta")))
        return;
    m_isBetaString = QStringLiteral("Version ") + m_version;
    // Without an editor window only the title is skipped; the subtitle is still stored and
    // announced.
    if (QWidget* editor = m_windows.appkitEditorWindow())
        editor->setWindowTitle(tr("Snippet Editor") + QStringLiteral(" — ") + m_isBetaString);
    emit isBetaStringChanged(m_isBetaString);
}

void QuilletApp::handleReopen()
{
    using Scene = WindowsAndViewsManager::Scene;
    if (m_windows.isVisible(Scene::Editor) || m_windows.isVisible(Scene::Settings))
        return;
    // The hidden icon is tested before the menu, so it wins even when a menu is installed. With no
    // icon callback set, the icon does not count as hidden.
    if (m_trayIconShown && !m_trayIconShown())
        showSettingsWindow();
    else if (m_showSnippetMenu)
        m_showSnippetMenu();
    else
        m_navigation.setOpenEditorWindow(true);
}

void QuilletApp::showSettingsWindow()
{
    m_windows.showWindow(WindowsAndViewsManager::Scene::Settings);
}

} // namespace Quillet
