#pragma once

#include "AbbreviationsSettingsView.h"
#include "AutoPasteSettingsView.h"
#include "SyncSettingsView.h"

#include <QDialog>

class QTabWidget;

namespace Platform {
class Defaults;
class LoginItem;
}

namespace Quillet {

class PersistenceController;
class SettingsController;
class SoundManager;
class SyncStatusSource;

// The settings window: the "General", "Abbreviations" and "Auto Paste" panes in tabs. Every
// control stores its preference at once; there is nothing to save or cancel. The window takes
// the size of the visible pane. A dialog without modality, as settings windows are; Escape or
// Ctrl+W closes it.
class AppSettingsView : public QDialog {
    Q_OBJECT
public:
    struct Services {
        SettingsController& settings;
        PersistenceController& persistence;
        Platform::LoginItem* loginItem = nullptr;
        SoundManager* sounds = nullptr;
        AbbreviationsSettingsView::ApplicationChooser chooseApplications = {};
        AutoPasteSettingsView::SoundFileChooser chooseSoundFile = {};
        // Where the snippet menu's shortcut is stored (the standard preferences).
        Platform::Defaults* shortcuts = nullptr;
        // The running mirror of the library, for the sync row; null: none.
        SyncStatusSource* sync = nullptr;
        SyncSettingsView::FolderChooser chooseSyncFolder = {};
    };
    // The width of each pane (the abbreviations pane also has a fixed height).
    static constexpr int generalWidth = 600;
    static constexpr int abbreviationsWidth = 550;
    static constexpr int abbreviationsHeight = 650;
    static constexpr int autoPasteWidth = 550;

    explicit AppSettingsView(Services services, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

protected:
    bool event(QEvent* event) override;

private:
    void fitToCurrentPane();

    QTabWidget* m_tabs = nullptr;
};

} // namespace Quillet
