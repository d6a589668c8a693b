/*
 * Gives a window two ways to close from the keyboard: a window-wide action for the Close
 * shortcuts, and an event filter for a plain Escape that reaches the window itself.
 */
#include "WindowCloseKeys.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace Quillet {

namespace {

// Sees the key presses that every widget inside the window left unhandled.
class EscapeCloses final : public QObject {
public:
    explicit EscapeCloses(QWidget& window) : QObject(&window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape together with a modifier is left to the window's own handling.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        m_window.close();
        return true;
    }

private:
    QWidget& m_window;
};

} // namespace

void installCloseKeys(QWidget& window)
{
    auto* close = new QAction(QObject::tr("Close Window"), &window);
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    // Added only when the platform's bindings lack it, so the sequence is not listed twice.
    if (!keys.contains(ctrlW))
        keys.prepend(ctrlW);
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
    window.addAction(close);
    // The filter is a child of the window and is deleted with it.
    window.installEventFilter(new EscapeCloses(window));
}

} // namespace Quillet
