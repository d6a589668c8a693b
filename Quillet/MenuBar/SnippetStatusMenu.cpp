/*
 * Builds the parts of the snippet menu and wires them together. The tray icon, the global shortcut
 * and the folder shortcuts all ask the model to show the menu, and the model answers with a signal
 * that opens the popup at the pointer. A chosen snippet goes back out through the model, either to
 * the paste controller or to the editor route. Members are destroyed in reverse order of
 * declaration, so the popup goes before the model it refers to, and the model before the search
 * index.
 */
#include "SnippetStatusMenu.h"

#include "Platform/Defaults.h"
#include "Platform/Dispatch.h"
#include "Quillet/Expansion/ExpansionEngine.h"
#include "Quillet/Expansion/FolderShortcuts.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/Expansion/SoundManager.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetEditorRoute.h"
#include "SnippetMenuModel.h"
#include "SnippetMenuPopup.h"
#include "SnippetMenuShortcut.h"
#include "SnippetStatusItem.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace Quillet {

SnippetStatusMenu::SnippetStatusMenu(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // Taken from the member, since the parameter has already been moved from. The paste callback
    // below captures the engine itself through this reference, so the engine must outlive the
    // model.
    ExpansionEngine& expansion = m_services.expansion;
    m_model = std::make_unique<SnippetMenuModel>(
        SnippetMenuModel::Services{m_services.library,
                                   [this]() -> SnippetSearchIndex& {
                                       // A shared index is preferred. Otherwise one is built at
                                       // the first request and kept, so later requests get the
                                       // same object.
                                       if (m_services.index)
                                           return m_services.index();
                                       if (!m_index)
                                           m_index = std::make_unique<SnippetSearchIndex>(
                                                   m_services.library, m_services.persistence.persistentContainer());
                                       return *m_index;
                                   },
                                   m_services.settings,
                                   [&expansion](PasteController::Request request) {
                                       expansion.pasteController().paste(std::move(request));
                                   },
                                   [this] {
                                       // The window is looked up at each call because it may not
                                       // exist yet; a missing or hidden one counts as no editor.
                                       QWidget* editor = m_services.editorWindow();
                                       return editor && editor->isVisible();
                                   }});
    m_statusItem = std::make_unique<SnippetStatusItem>(m_services.settings);
    m_shortcut = std::make_unique<SnippetMenuShortcut>(Platform::Defaults::standard(), expansion.hotKeys(),
                                                       [this] { showSnippetMenu(); });

    connect(m_model.get(), &SnippetMenuModel::popUpRequested, this,
            [this] { popup().popUpAt(QCursor::pos()); });
    m_editorRoute = std::make_unique<SnippetEditorRoute>(SnippetEditorRoute::Services{
        m_services.library, m_services.navigation, m_services.persistence, SnippetListModel::shared()});
    connect(m_model.get(), &SnippetMenuModel::openInEditorRequested, m_editorRoute.get(),
            qOverload<JtSnippet*, bool>(&SnippetEditorRoute::show));
    // A click goes straight to the model and not through showSnippetMenu(), so this path does not
    // call closeAllWindows() here.
    connect(m_statusItem.get(), &SnippetStatusItem::clicked, m_model.get(),
            &SnippetMenuModel::requestShowFromStatusItem);
    connect(&expansion.folderShortcuts(), &FolderShortcuts::showSnippetMenuRequested, this,
            [this](JtCategory* folder) { showSnippetMenu(folder); });
    // The sound manager belongs to the engine and keeps this callback, so it holds a guarded
    // pointer that turns null once the status item is gone.
    if (SoundManager* sounds = expansion.sounds())
        sounds->setStatusItemFlash([item = QPointer<SnippetStatusItem>(m_statusItem.get())] {
            if (item)
                item->flashStatusItemIcon();
        });
    // The status item shows nothing by itself after construction; this call applies the preference
    // for the first time.
    m_statusItem->updateStatusItem();
}

SnippetStatusMenu::~SnippetStatusMenu()
{
    // An empty function replaces the flash callback, so the sound manager keeps nothing that
    // refers to this menu.
    if (SoundManager* sounds = m_services.expansion.sounds())
        sounds->setStatusItemFlash({});
}

SnippetMenuPopup& SnippetStatusMenu::popup()
{
    // Made when first shown, so that the launch never waits for its fonts and styles.
    if (!m_popup)
        m_popup = std::make_unique<SnippetMenuPopup>(
            *m_model, m_services.settings, m_services.loginItem,
            SnippetMenuPopup::Actions{[this] { m_services.navigation.setOpenEditorWindow(true); },
                                      m_services.quit, m_services.showSettings});
    return *m_popup;
}

void SnippetStatusMenu::showSnippetMenu(JtCategory* folder)
{
    // Windows are closed only when the model accepts the request; a refused one leaves them as
    // they are.
    if (m_model->requestShow(folder))
        m_services.closeAllWindows();
}

} // namespace Quillet
