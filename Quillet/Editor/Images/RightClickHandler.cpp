/*
 * Watches a widget's events through a filter that is also the widget's child, so Qt deletes the
 * two together.
 */
#include "RightClickHandler.h"

#include <QMouseEvent>
#include <QWidget>

namespace Quillet {

RightClickHandler* RightClickHandler::install(QWidget* widget, std::function<void()> handler)
{
    return new RightClickHandler(widget, std::move(handler));
}

RightClickHandler::RightClickHandler(QWidget* widget, std::function<void()> handler)
    : QObject(widget), m_handler(std::move(handler))
{
    widget->installEventFilter(this);
}

bool RightClickHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && m_handler)
        m_handler();
    // The base class returns false, so the press still reaches the widget after the handler has
    // run.
    return QObject::eventFilter(watched, event);
}

} // namespace Quillet
