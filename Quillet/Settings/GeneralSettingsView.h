#pragma once

#include "Quillet/Preferences/SearchScopes.h"

#include <QWidget>

class QHBoxLayout;

namespace Platform {
class LoginItem;
}

namespace Quillet {

class SettingsController;

// The "General" pane: launch at login, the tray icon, the defaults of the snippet editor, the
// snippet menu's shortcut and search scopes, and the preview window.
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(SettingsController& settings, Platform::LoginItem* loginItem, QWidget* parent = nullptr);

    // The stored scopes with `scope` switched on or off; the others stay as they are.
    static SearchScopes toggledScopes(SearchScopes stored, SearchScopes scope, bool on);

private:
    QWidget* appSection(Platform::LoginItem* loginItem);
    QWidget* editorSection();
    QWidget* accessSection();
    QWidget* previewSection();

    SettingsController& m_settings;
    QHBoxLayout* m_shortcutRow = nullptr;
};

} // namespace Quillet
