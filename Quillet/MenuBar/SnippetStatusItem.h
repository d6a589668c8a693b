#pragma once

#include <QIcon>
#include <QObject>
#include <memory>

class QSystemTrayIcon;

namespace Quillet {

class SettingsController;

// The program's icon in the tray while "ShowQiInMenuBar" is on: a click opens the snippet
// menu, and the icon flashes with the expansion sound.
class SnippetStatusItem : public QObject {
    Q_OBJECT
public:
    explicit SnippetStatusItem(SettingsController& settings, QObject* parent = nullptr);
    ~SnippetStatusItem() override;

    // Shows or removes the icon after the preference; there is never more than one.
    void updateStatusItem();
    bool isShown() const { return m_tray != nullptr; }
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    // Callable from any thread.
    void flashStatusItemIcon();

    static QIcon icon(bool hollowed);

signals:
    void clicked();

private:
    SettingsController& m_settings;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

} // namespace Quillet
