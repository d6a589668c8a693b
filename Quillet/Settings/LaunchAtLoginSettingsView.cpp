/*
 * Shows a check box and a caption that mirror a model owned by the view. A click goes to the
 * model, whose change signal comes back to update, which redraws the row. Show, hide and window
 * events decide when the model reads the entry periodically.
 */
#include "LaunchAtLoginSettingsView.h"

#include "LaunchAtLoginModel.h"
#include "SettingsBindings.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Quillet {

LaunchAtLoginSettingsView::LaunchAtLoginSettingsView(Platform::LoginItem* loginItem, QWidget* parent)
    : QWidget(parent), m_model(new LaunchAtLoginModel(loginItem, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_toggle = new QCheckBox(tr("Launch at login"), this);
    m_toggle->setObjectName(QStringLiteral("launchAtLogin"));
    m_toggle->setEnabled(m_model->isAvailable());
    layout->addWidget(m_toggle);
    m_caption = SettingsBindings::caption(QString(), this);
    layout->addWidget(m_caption);
    connect(m_toggle, &QCheckBox::toggled, m_model, &LaunchAtLoginModel::setEnabled);
    connect(m_model, &LaunchAtLoginModel::changed, this, &LaunchAtLoginSettingsView::update);
    update();
}

LaunchAtLoginSettingsView::~LaunchAtLoginSettingsView() = default;

void LaunchAtLoginSettingsView::update()
{
    // Without the blocker, setChecked would emit toggled, and a mere refresh would write the login
    // entry through setEnabled.
    const QSignalBlocker quiet(m_toggle);
    m_toggle->setChecked(m_model->isEnabled());
    m_caption->setText(m_model->caption());
    m_toggle->setToolTip(m_model->lastError());
}

void LaunchAtLoginSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The row may be shown in a different window than before, so the event filter moves along with
    // it; the old window may be gone by then, which leaves the pointer null.
    if (window() != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    // One read happens at every show, even in an inactive window; the periodic reads wait until
    // the window is active.
    m_model->refresh();
    if (m_window->isActiveWindow())
        m_model->startRefreshing();
}

void LaunchAtLoginSettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model->stopRefreshing();
}

bool LaunchAtLoginSettingsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // The window can become active while this row is hidden, and the reads must not start
        // then.
        if (event->type() == QEvent::WindowActivate && isVisible())
            m_model->startRefreshing();
        else if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Close)
            m_model->stopRefreshing();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Quillet
