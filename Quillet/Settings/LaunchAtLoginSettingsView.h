#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace Platform {
class LoginItem;
}

namespace Quillet {

class LaunchAtLoginModel;

// The "Launch at login" switch with its caption. While its window is active the row reads
// the autostart entry again every 1.5 s; the refresh belongs to the row and ends with it.
class LaunchAtLoginSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit LaunchAtLoginSettingsView(Platform::LoginItem* loginItem, QWidget* parent = nullptr);
    ~LaunchAtLoginSettingsView() override;

    LaunchAtLoginModel& model() const { return *m_model; }
    QCheckBox* toggle() const { return m_toggle; }
    QLabel* captionLabel() const { return m_caption; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();

    LaunchAtLoginModel* m_model;
    QCheckBox* m_toggle;
    QLabel* m_caption;
    QPointer<QWidget> m_window;
};

} // namespace Quillet
