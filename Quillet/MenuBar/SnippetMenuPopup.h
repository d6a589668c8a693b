#pragma once

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;

namespace Platform {
class LoginItem;
}

namespace Quillet {

class SettingsController;
class SnippetMenuModel;
struct SnippetMenuEntry;

// The snippet menu on screen: a frameless popup at the pointer with the search field on top,
// the matches grouped by folder below it and, while browsing, the fixed entries. It only
// shows the model and hands the user's choices to it.
class SnippetMenuPopup : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showEditor;
        std::function<void()> quit;
        // The settings window; a desktop has no application menu to reach it otherwise.
        std::function<void()> showSettings = {};
    };
    SnippetMenuPopup(SnippetMenuModel& model, SettingsController& settings, Platform::LoginItem* loginItem,
                     Actions actions, QWidget* parent = nullptr);
    ~SnippetMenuPopup() override;

    // Opens with the top left corner at `point` (global), moved inside that point's screen.
    void popUpAt(const QPoint& point);
    // Where a popup of `size` opened at `point` goes on a screen of `available` geometry.
    static QPoint clampedPosition(const QPoint& point, const QSize& size, const QRect& available);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QMenu* settingsMenu() const { return m_settingsMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    // The height of the search field and every row, without scrolling.
    int contentHeight() const;
    void fitOnScreen();
    QListWidgetItem* addHeader(const QString& title);
    void addEntry(const SnippetMenuEntry& snippet);
    void activate(QListWidgetItem* item);
    void updateSwitches();
    void moveIntoList();

    SnippetMenuModel& m_model;
    SettingsController& m_settings;
    Platform::LoginItem* m_loginItem;
    Actions m_actions;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QAction* m_autoPaste = nullptr;
    QAction* m_abbreviations = nullptr;
    QAction* m_launchAtLogin = nullptr;
    QAction* m_showInMenuBar = nullptr;
    QAction* m_openSettings = nullptr;
    // Where the popup was opened, and the free area of that screen.
    QPoint m_anchor;
    QRect m_available;
};

} // namespace Quillet
