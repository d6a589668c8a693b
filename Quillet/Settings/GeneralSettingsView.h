#pragma once

#include "SyncSettingsView.h"
#include "Quillet/Preferences/SearchScopes.h"

#include <QWidget>

namespace Platform {
class Defaults;
class LoginItem;
}

namespace Quillet {

class SettingsController;
class SyncStatusSource;

// The "General" pane: launch at login, the tray icon, the defaults of the snippet editor, the
// snippet menu's shortcut and search scopes, the preview window, and the sync folder.
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    // `shortcuts`: the store of the snippet menu's shortcut; null leaves the row without a recorder.
    // `sync`: the running mirror, null when there is none.
    GeneralSettingsView(SettingsController& settings, Platform::LoginItem* loginItem, Platform::Defaults* shortcuts,
                        SyncStatusSource* sync = nullptr, SyncSettingsView::FolderChooser chooseSyncFolder = {},
                        QWidget* parent = nullptr);

    // The stored scopes with `scope` switched on or off; the others stay as they are.
    static SearchScopes toggledScopes(SearchScopes stored, SearchScopes scope, bool on);

private:
    QWidget* appSection(Platform::LoginItem* loginItem);
    QWidget* editorSection();
    QWidget* accessSection(Platform::Defaults* shortcuts);
    QWidget* previewSection();

    SettingsController& m_settings;
};

} // namespace Quillet
