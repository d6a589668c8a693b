#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace Quillet {

// Runs an action on every right mouse-button press inside a widget, before the widget's own
// handling (its context menu), which then goes on as if nothing had looked. The action is fixed
// when the handler is made and lives as long as the widget.
class RightClickHandler : public QObject {
    Q_OBJECT
public:
    static RightClickHandler* install(QWidget* widget, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RightClickHandler(QWidget* widget, std::function<void()> handler);

    std::function<void()> m_handler;
};

} // namespace Quillet
