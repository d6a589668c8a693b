#pragma once

#include "Quillet/Expansion/FillInPresenter.h"

#include <memory>

namespace Platform {
class HotKeyRegistry;
class KeyboardService;
class ManagedObjectContext;
class Notifier;
class PersistentContainer;
class Pasteboard;
class SoundService;
} // namespace Platform

namespace Quillet {

class AbbreviationsMonitor;
class AccessibilityAlertPresenter;
class AccessibilityManager;
class ExpansionSideEffects;
class FolderShortcuts;
class StoreExpansionLibrary;
class PasteController;
class SettingsController;
class SoundManager;

// The expansion's objects for the life of the program, made over the desktop's services. The
// keyboard monitor is made by a launch step of its own.
class ExpansionEngine {
public:
    // `alert`, `primarySelection` (X11's, for terminals that paste it) and `sounds` may be null;
    // without `fillIn`, snippets that need answers are not inserted; with the library's
    // container, the abbreviations are read on a worker.
    ExpansionEngine(Platform::KeyboardService& keyboard, Platform::Pasteboard& pasteboard,
                    Platform::Notifier& notifier, SettingsController& settings,
                    Platform::ManagedObjectContext* library, AccessibilityAlertPresenter* alert,
                    Platform::Pasteboard* primarySelection = nullptr,
                    std::unique_ptr<FillInPresenter> fillIn = nullptr,
                    Platform::PersistentContainer* container = nullptr,
                    Platform::SoundService* sounds = nullptr);
    ~ExpansionEngine();

    // Starts reading the active abbreviations, then makes the keyboard monitor (it starts
    // watching 0.1 s later when abbreviations are on) and connects it and the accessibility
    // manager to the preferences. No key waits while they are read: until they are in, the
    // store answers each look-up.
    void createKeyboardMonitor();

    AccessibilityManager& accessibility() { return *m_accessibility; }
    PasteController& pasteController() { return *m_paste; }
    AbbreviationsMonitor* monitor() { return m_monitor.get(); }
    SoundManager* sounds() { return m_sounds.get(); }
    // The program's global hot keys, and the folder shortcuts among them (installed as the
    // library's folder-shortcut manager, every stored one registered).
    Platform::HotKeyRegistry& hotKeys() { return *m_hotKeys; }
    FolderShortcuts& folderShortcuts() { return *m_folderShortcuts; }

private:
    Platform::KeyboardService& m_keyboard;
    SettingsController& m_settings;
    Platform::PersistentContainer* m_container;
    std::unique_ptr<StoreExpansionLibrary> m_library;
    std::unique_ptr<FillInPresenter> m_fillIn;
    std::unique_ptr<SoundManager> m_sounds;
    std::unique_ptr<PasteController> m_paste;
    std::unique_ptr<AccessibilityManager> m_accessibility;
    std::unique_ptr<AbbreviationsMonitor> m_monitor;
    std::unique_ptr<ExpansionSideEffects> m_sideEffects;
    std::unique_ptr<Platform::HotKeyRegistry> m_hotKeys;
    std::unique_ptr<FolderShortcuts> m_folderShortcuts;
};

} // namespace Quillet
