#include "ExpansionEngine.h"

#include "Platform/Input/HotKeyRegistry.h"
#include "Quillet/Expansion/AbbreviationsMonitor.h"
#include "Quillet/Expansion/AccessibilityManager.h"
#include "Quillet/Expansion/ExpansionSideEffects.h"
#include "Quillet/Expansion/FillInPresenter.h"
#include "Quillet/Expansion/FolderShortcuts.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/Expansion/SoundManager.h"
#include "Quillet/Expansion/StoreExpansionLibrary.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Preferences/SettingsController.h"

namespace Quillet {

ExpansionEngine::ExpansionEngine(Platform::KeyboardService& keyboard, Platform::Pasteboard& pasteboard,
                                 Platform::Notifier& notifier, SettingsController& settings,
                                 Platform::ManagedObjectContext* library, AccessibilityAlertPresenter* alert,
                                 Platform::Pasteboard* primarySelection,
                                 std::unique_ptr<FillInPresenter> fillIn,
                                 Platform::PersistentContainer* container, Platform::SoundService* sounds)
    : m_keyboard(keyboard), m_settings(settings), m_container(container),
      m_library(std::make_unique<StoreExpansionLibrary>(library)),
      m_fillIn(fillIn ? std::move(fillIn) : std::make_unique<CancellingFillInPresenter>()),
      m_sounds(sounds ? std::make_unique<SoundManager>(*sounds, settings) : nullptr),
      m_paste(std::make_unique<PasteController>(keyboard, pasteboard, notifier, settings,
                                                JtSnippetMacroInterpreter::shared(), *m_fillIn,
                                                primarySelection)),
      // No settings pane on Linux desktops grants the permission; the alert explains instead.
      m_accessibility(std::make_unique<AccessibilityManager>(keyboard, settings, alert, nullptr)),
      m_hotKeys(std::make_unique<Platform::HotKeyRegistry>(keyboard)),
      m_folderShortcuts(std::make_unique<FolderShortcuts>(*m_hotKeys, library))
{
    m_paste->setExpansionSound(m_sounds.get());
    // The stored folder shortcuts are registered by the launch, which also settles clashes.
    CategoryShortcutsManager::install(m_folderShortcuts.get());
}

ExpansionEngine::~ExpansionEngine()
{
    CategoryShortcutsManager::install(nullptr);
    if (m_sideEffects)
        m_settings.setSideEffects(nullptr);
}

void ExpansionEngine::createKeyboardMonitor()
{
    if (m_monitor)
        return;
    if (m_container)
        m_library->prepareInBackground(m_container);
    else
        m_library->prepare();
    // No player at launch: its media back end keeps about 24 MB resident for the whole run,
    // so it is loaded by the first sound (a tenth of a second, once).
    m_monitor = std::make_unique<AbbreviationsMonitor>(m_keyboard, *m_library, *m_paste, m_settings,
                                                       *m_accessibility);
    m_sideEffects = std::make_unique<ExpansionSideEffects>(*m_monitor, *m_accessibility, m_sounds.get());
    m_settings.setSideEffects(m_sideEffects.get());
}

} // namespace Quillet
