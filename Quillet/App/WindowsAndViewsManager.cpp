#include "WindowsAndViewsManager.h"

#include "Platform/Dispatch.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace Quillet {

namespace {

constexpr double activationCheckDelay = 0.2;

// A sheet open over the window (active or still being shown) takes the keyboard in its place;
// activating the window behind it would leave the sheet without keys.
bool hasOpenSheet(const QWidget* window)
{
    for (const QWidget* w = QApplication::activeModalWidget(); w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

// A late activation of a window behind its open sheet (the window manager answering an earlier
// request) would leave the sheet without keys: they go back to the sheet.
void giveTheKeyboardToItsSheet(QWidget* window)
{
    QWidget* sheet = QApplication::activeModalWidget();
    if (!window || !sheet || sheet == window || !sheet->isVisible() || !hasOpenSheet(window))
        return;
    Platform::Dispatch::mainAsync(sheet, [sheet] {
        if (sheet->isVisible() && !sheet->isActiveWindow())
            sheet->activateWindow();
    });
}

} // namespace

WindowsAndViewsManager::WindowsAndViewsManager(SettingsController& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
}

WindowsAndViewsManager::~WindowsAndViewsManager()
{
    releaseWindows();
}

void WindowsAndViewsManager::releaseWindows()
{
    for (QPointer<QWidget>& window : m_windows)
        delete window.data();
    delete m_textPanel.data();
}

JtSnippetEditorTextPanel& WindowsAndViewsManager::snippetEditorTextPanel()
{
    if (!m_textPanel)
        m_textPanel = new JtSnippetEditorTextPanel(*new JtSnippetEditorTextView);
    return *m_textPanel;
}

WindowsAndViewsManager& WindowsAndViewsManager::shared()
{
    static WindowsAndViewsManager manager(SettingsController::shared());
    return manager;
}

void WindowsAndViewsManager::setWindowFactory(Scene scene, WindowFactory factory)
{
    m_factories[index(scene)] = std::move(factory);
}

bool WindowsAndViewsManager::isVisible(Scene scene) const
{
    QWidget* window = existingWindow(scene);
    return window && window->isVisible();
}

QWidget* WindowsAndViewsManager::window(Scene scene)
{
    QPointer<QWidget>& slot = m_windows[index(scene)];
    if (!slot) {
        const WindowFactory& factory = m_factories[index(scene)];
        slot = factory ? factory() : makeDefaultWindow(scene);
        if (!slot)
            return nullptr;
        if (scene == Scene::Welcome) {
            // The welcome pages have a fixed size. The title bar stays: without it the window
            // could not be closed other than by finishing the pages.
            slot->setFixedSize(600, 620);
        }
        // Kept after closing: reopening shows the same window.
        slot->setAttribute(Qt::WA_DeleteOnClose, false);
        slot->installEventFilter(this);
    }
    return slot;
}

QWidget* WindowsAndViewsManager::makeDefaultWindow(Scene scene) const
{
    // The welcome pages come with their own issue; an empty frameless window could not even be
    // closed, so until then nothing opens.
    if (scene == Scene::Welcome)
        return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window);
    switch (scene) {
    case Scene::Editor:
        window->setWindowTitle(tr("Snippet Editor"));
        window->setObjectName(QStringLiteral("Snippet-Editor"));
        window->setMinimumSize(800, 400);
        break;
    case Scene::Settings:
        window->setWindowTitle(tr("Settings"));
        window->setObjectName(QStringLiteral("Settings"));
        break;
    case Scene::Welcome:
        break;
    }
    window->setAccessibleName(window->windowTitle());
    return window;
}

QWidget* WindowsAndViewsManager::showWindow(Scene scene)
{
    QWidget* shown = window(scene);
    if (!shown)
        return nullptr;
    if (scene != Scene::Editor && !shown->isVisible() && !shown->property("quilletPlaced").toBool()) {
        // The settings and welcome windows open centred the first time.
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            shown->move(screen->availableGeometry().center() - shown->rect().center());
        shown->setProperty("quilletPlaced", true);
    }
    bringToFront(shown);
    return shown;
}

void WindowsAndViewsManager::bringToFront(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    if (!m_activator || !m_activator(window->windowHandle())) {
        window->activateWindow();
        return;
    }
    // A window manager may still refuse the request; the window then comes forward directly.
    Platform::Dispatch::mainAfter(activationCheckDelay, window, [window] {
        if (window->isVisible() && !window->isActiveWindow() && !hasOpenSheet(window)) {
            window->raise();
            window->activateWindow();
        }
    });
}

void WindowsAndViewsManager::closeTextReplacementWindow()
{
    if (m_closeFillIn)
        m_closeFillIn();
}

void WindowsAndViewsManager::closeAllWindows()
{
    m_closingAll = true;
    for (const QPointer<QWidget>& window : m_windows)
        if (window)
            window->close();
    m_closingAll = false;
}

bool WindowsAndViewsManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == appkitEditorWindow()) {
        if (event->type() == QEvent::Close && !m_closingAll)
            handleWindowWillClose(appkitEditorWindow());
        else if (event->type() == QEvent::Show)
            emit editorWindowShown();
        else if (event->type() == QEvent::WindowActivate)
            giveTheKeyboardToItsSheet(appkitEditorWindow());
    }
    return QObject::eventFilter(watched, event);
}

void WindowsAndViewsManager::handleWindowWillClose(QWidget* window)
{
    if (window != appkitEditorWindow())
        return;
    // The program goes back to the tray: every other window of it closes too.
    closeAllWindows();
    m_settings.setNumberOfEditorCloses(m_settings.numberOfEditorCloses() + 1);
    emit editorWindowClosed();
}

} // namespace Quillet
